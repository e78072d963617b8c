#pragma once

// Shared pieces of the JPEG codec tests: fixtures, frames decoded to plain
// samples, an in-memory row source for the writer, outside tools and a short
// marker parser.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/OutsideTools.h"

namespace JpegTest {

using Bytes = std::vector<std::uint8_t>;

std::string fixture(const std::string& name);
Bytes readBytes(const std::string& path);
// Writes bytes to a fresh file in the tests' scratch folder.
std::string writeTemp(const std::string& name, const Bytes& bytes);
// A fresh path in the scratch folder (no file made).
std::string tempPath(const std::string& name);

// Samples top row first: 1 per pixel for gray, 3 (red, green, blue) otherwise.
struct Image {
  int height = 0;
  int width = 0;
  int channels = 0;
  Bytes samples;
  bool operator==(const Image&) const = default;
};

// The frame's rows through one row iterator: RGB words become 3 samples,
// gray bytes 1. Checks the row layout (words end in 255).
Image decodeFrame(Oxel::ReadImageFileFrameInterface& frame);
// A binary P5 or P6 file of maximum value 255.
Image parsePnm(const std::string& text);
Image readPnm(const std::string& path);

// A codec, a read file over a path and its frame 0.
struct Opened {
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame;
};
std::unique_ptr<Opened> openPath(const std::string& path);

// Rows for a writer: gray bytes or RGB words (R, G, B, 255) of an image.
class ImageRows : public Oxel::RowIteratorInterface {
 public:
  explicit ImageRows(const Image& image);
  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

  int started = 0;
  int finished = 0;

 private:
  Image image_;
  int row_ = 0;
};

// Standard output of a shell command (its standard error dropped).
using OutsideTools::run;
// djpeg -dct fast -pnm of a file.
Image djpeg(const std::string& path);

// The segments of a JPEG stream up to the first SOS: marker code and payload.
struct Segment {
  int marker = 0;
  Bytes payload;
};
std::vector<Segment> segments(const Bytes& file);

// A smooth image of gradients (a JPEG keeps it closely at high quality).
Image testImage(int height, int width, int channels);

}  // namespace JpegTest
