#pragma once

// Shared pieces of the TIFF codec tests: fixture paths, opening a fixture's
// read file and frames, and running the libtiff tools.

#include <tiffio.h>

#include <memory>
#include <string>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "oxel/FileSpecifier.h"
#include "oxel/ReadImageFileInterface.h"

namespace TiffTest {

std::string fixture(const std::string& name);
Oxel::FileSpecifier fixtureSpec(const std::string& name);

// A fixture opened with a codec of a mode; frame may be null.
struct Opened {
  explicit Opened(int mode = 2) : codec(mode) {}
  TiffFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<TiffReadFileFrame> frame;
};
std::unique_ptr<Opened> open(const std::string& name, int frame = 0, int mode = 2);

// Standard output of a command; the test fails when it exits non-zero.
std::string run(const std::string& command);

// The bytes of a file.
std::string readBytes(const std::string& path);

}  // namespace TiffTest
