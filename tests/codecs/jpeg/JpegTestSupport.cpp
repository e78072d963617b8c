/*
 * Helpers that carry a JPEG test from a file to comparable samples and back. On the reading side,
 * openPath opens a codec, file and frame 0, and decodeFrame pulls the frame's rows into an Image;
 * djpeg and readPnm build the same Image type from a PNM, so results can be compared directly. On
 * the writing side, testImage makes an Image and ImageRows hands it out row by row. segments looks
 * at the stream itself without decoding it.
 */
#include "codecs/jpeg/JpegTestSupport.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace JpegTest {

namespace {

// Built on the first call and then shared by tempPath and writeTemp until the process ends.
const ScratchDirectory& scratch() {
  static const ScratchDirectory dir;
  return dir;
}

}  // namespace

std::string fixture(const std::string& name) {
  return (std::filesystem::path(OutsideTools::fixtureDir("jpeg")) / name).string();
}

Bytes readBytes(const std::string& path) { return OutsideTools::readFile(path); }

std::string tempPath(const std::string& name) { return scratch().file(name); }

std::string writeTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = tempPath(name);
  OutsideTools::writeFile(path, bytes);
  return path;
}

// Throws instead of returning a partial image when the row layout is not the expected one.
Image decodeFrame(Oxel::ReadImageFileFrameInterface& frame) {
  Image image;
  frame.getSize(image.height, image.width);
  const bool gray = frame.getDataModelType() == DataModelTypeGray;
  image.channels = gray ? 1 : 3;
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame.createRowIterator());
  if (!rows) throw std::runtime_error("no row iterator");
  // A gray row is one byte per pixel and a colour row four, with no padding: width 5 must give 5
  // or 20 bytes.
  if (rows->getRowBytes() != (gray ? 1 : 4) * image.width)
    throw std::runtime_error("unexpected row bytes");
  Oxel::DataBuffer buffer(rows->getRowBytes());
  rows->start();
  for (int r = 0; r < image.height; ++r) {
    rows->readRow(buffer);
    const std::uint8_t* p = buffer.getData();
    for (int x = 0; x < image.width; ++x) {
      if (gray) {
        image.samples.push_back(p[x]);
      } else {
        if (p[4 * x + 3] != 255) throw std::runtime_error("alpha byte not 255");
        image.samples.insert(image.samples.end(), p + 4 * x, p + 4 * x + 3);
      }
    }
    // The iterator already stands on row 0 after start(), so it moves only between rows and not
    // past the last one.
    if (r + 1 < image.height) rows->nextRow();
  }
  rows->finish();
  return image;
}

Image parsePnm(const std::string& text) {
  std::istringstream in(text);
  std::string magic;
  int maxValue = 0;
  Image image;
  in >> magic >> image.width >> image.height >> maxValue;
  // Takes the single whitespace byte after the maximum value; left in the stream, it would shift
  // every sample by one.
  in.get();
  if (!in || (magic != "P5" && magic != "P6") || maxValue != 255)
    throw std::runtime_error("not a PNM image");
  image.channels = magic == "P6" ? 3 : 1;
  image.samples.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.samples.data()),
          static_cast<std::streamsize>(image.samples.size()));
  if (!in) throw std::runtime_error("short PNM image");
  return image;
}

Image readPnm(const std::string& path) {
  const Bytes bytes = readBytes(path);
  return parsePnm(std::string(bytes.begin(), bytes.end()));
}

std::unique_ptr<Opened> openPath(const std::string& path) {
  auto opened = std::make_unique<Opened>();
  // Opened declares codec, file and frame in that order, so destruction runs frame, file, codec
  // and nothing outlives what it came from.
  opened->file.reset(opened->codec.openReadFileNoResolver(widePath(path)));
  opened->frame.reset(opened->file->openFrame(0));
  return opened;
}

// Keeps its own copy, so the caller's image may go away while a writer still reads rows.
ImageRows::ImageRows(const Image& image) : image_(image) {}

int ImageRows::getRowBytes() { return image_.channels == 1 ? image_.width : 4 * image_.width; }

void ImageRows::readRow(Oxel::DataBuffer& row) {
  std::uint8_t* out = row.getData();
  const std::uint8_t* in =
      image_.samples.data() + static_cast<std::size_t>(row_) * image_.width * image_.channels;
  for (int x = 0; x < image_.width; ++x) {
    if (image_.channels == 1) {
      out[x] = in[x];
    } else {
      std::memcpy(out + 4 * x, in + 3 * x, 3);
      out[4 * x + 3] = 255;
    }
  }
}

// Answers true even past the last row, and readRow does not check row_; the caller must stop after
// getNumRows() rows.
bool ImageRows::nextRow() {
  ++row_;
  return true;
}

int ImageRows::getNumRows() { return image_.height; }
int ImageRows::getNumColumns() { return image_.width; }

// Goes back to row 0, so one object can serve several passes; the public counters let a test check
// how often each end of a pass was called.
void ImageRows::start() {
  ++started;
  row_ = 0;
}

void ImageRows::finish() { ++finished; }

Image djpeg(const std::string& path) { return parsePnm(run("djpeg -dct fast -pnm '" + path + "'")); }

std::vector<Segment> segments(const Bytes& file) {
  std::vector<Segment> out;
  // Skips the two-byte start marker without checking it.
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    Segment segment;
    segment.marker = file[at + 1];
    // The big-endian length counts its own two bytes: 16 means 14 payload bytes and a step of 18
    // to the next marker.
    const std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
    // A length below 2 or past the end stops the walk; the segments found so far are still
    // returned.
    if (length < 2 || at + 2 + length > file.size()) break;
    segment.payload.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    out.push_back(segment);
    if (segment.marker == 0xDA) break;
    at += 2 + length;
  }
  return out;
}

Image testImage(int height, int width, int channels) {
  Image image{height, width, channels, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The divisor falls back to 1 for a single column or row, which avoids dividing by zero.
      // Both ramps run from 0 to 150, so gray ends at 190, red at 200, green at 210 and blue at
      // 105, all within a byte.
      const int across = 150 * x / (width > 1 ? width - 1 : 1);
      const int down = 150 * y / (height > 1 ? height - 1 : 1);
      if (channels == 1) {
        image.samples.push_back(static_cast<std::uint8_t>(40 + (across + down) / 2));
      } else {
        image.samples.push_back(static_cast<std::uint8_t>(50 + across));
        image.samples.push_back(static_cast<std::uint8_t>(60 + down));
        image.samples.push_back(static_cast<std::uint8_t>(180 - (across + down) / 4));
      }
    }
  return image;
}

}  // namespace JpegTest
