#pragma once

// File helpers of the bitonal codec tests: whole-file reads and writes, and
// binary PBM references (rows of packed bits, 1 black).

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/OutsideTools.h"

namespace RasterTest {

using Bytes = std::vector<std::uint8_t>;

using OutsideTools::readFile;
using OutsideTools::writeFile;

struct Pbm {
  int width = 0, height = 0;
  std::vector<Bytes> rows;
};

// A "P4" file without comments.
inline Pbm readPbm(const std::string& path) {
  const Bytes bytes = readFile(path);
  Pbm p;
  std::istringstream in(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32)));
  std::string magic;
  in >> magic >> p.width >> p.height;
  const std::size_t stride = static_cast<std::size_t>((p.width + 7) / 8);
  const std::size_t start = bytes.size() - stride * static_cast<std::size_t>(p.height);
  for (int y = 0; y < p.height; ++y)
    p.rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start + y * stride),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + (y + 1) * stride));
  return p;
}

}  // namespace RasterTest
