#pragma once

// Running the Debian tools that cross-check the codecs (ImageMagick, netpbm,
// Pillow) through the shared run and have, and the fixture listings and
// raster reads of the codec tests.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/OutsideTools.h"

namespace OutsideTools {

// Pillow's decoding of the image as RGB bytes, top row first; empty when it
// cannot read the file.
inline std::string pillowRgb(const std::string& path) {
  return run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
             "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
             path + "'");
}

// The names (without extension) of the format's fixtures of that extension, sorted.
inline std::vector<std::string> fixtureStems(const std::string& format,
                                             const std::string& extension) {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(fixtureDir(format)))
    if (entry.path().extension() == extension) stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

// The raster of a binary P6 file with maximum value 255; empty for anything else.
inline std::string ppmRgb(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return {};
  in.get();
  std::string raster(static_cast<std::size_t>(width) * height * 3, '\0');
  in.read(raster.data(), static_cast<std::streamsize>(raster.size()));
  return raster;
}

}  // namespace OutsideTools
