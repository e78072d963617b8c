/*
 * Brings the codec's output and the reference images into one form, 8-bit RGBA pixels in row
 * order, so that tests can compare them value by value. readPam builds that form from a reference
 * file, and decodeFrame builds it from the delivered rows and the palette of a frame. The
 * in-memory stream and row source feed the codec without files; the stream can cut reads short,
 * throw or limit writes, and it counts rewinds and closes. The chunk helpers split raw PNG bytes
 * without going through the codec.
 */
#include "codecs/png/PngTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "platform/OutsideTools.h"

namespace PngTest {

std::string fixtureDir() {
  return OutsideTools::fixtureDir("png");
}

std::string fixture(const std::string& name) { return fixtureDir() + "/" + name; }

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the bytes as they are, whereas istream_iterator would skip those
  // that look like whitespace.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OutsideTools::writeFile(path, bytes);
}

RgbaImage readPam(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t end = text.find("ENDHDR\n");
  if (text.rfind("P7\n", 0) != 0 || end == std::string::npos) throw std::runtime_error("not a PAM");
  // The header fields lie between the 3 bytes of "P7\n" and the ENDHDR line.
  std::istringstream header(text.substr(3, end - 3));
  int width = 0, height = 0, depth = 0, maxval = 0;
  std::string key;
  while (header >> key) {
    if (key == "WIDTH") header >> width;
    else if (key == "HEIGHT") header >> height;
    else if (key == "DEPTH") header >> depth;
    else if (key == "MAXVAL") header >> maxval;
    else if (key == "TUPLTYPE") header >> key;
  }
  // PAM samples take two bytes, high byte first, once maxval exceeds 255.
  const int sampleBytes = maxval > 255 ? 2 : 1;
  // 7 is the length of "ENDHDR\n"; the samples follow it directly.
  const std::uint8_t* p = bytes.data() + end + 7;
  RgbaImage image;
  image.height = height;
  image.width = width;
  for (int i = 0; i < width * height; ++i) {
    int s[4] = {0, 0, 0, maxval};
    for (int c = 0; c < depth; ++c) {
      const int v = sampleBytes == 2 ? (p[0] << 8 | p[1]) : p[0];
      p += sampleBytes;
      s[c] = v;
    }
    // 16-bit samples keep their high byte, so 0x1234 becomes 0x12. Smaller ranges are stretched to
    // 255: with maxval 15 a 7 becomes 7 * 255 / 15 = 119.
    auto scale = [&](int v) { return maxval > 255 ? v >> 8 : v * 255 / maxval; };
    // Depth 1 is gray and depth 2 gray with alpha; a missing alpha sample counts as opaque.
    if (depth <= 2)
      image.pixels.push_back({scale(s[0]), scale(s[0]), scale(s[0]), scale(depth == 2 ? s[1] : maxval)});
    else
      image.pixels.push_back({scale(s[0]), scale(s[1]), scale(s[2]), scale(depth == 4 ? s[3] : maxval)});
  }
  return image;
}

RgbaImage decodeFrame(Oxel::ReadImageFileFrameInterface& frame) {
  RgbaImage image;
  frame.getSize(image.height, image.width);
  // Three bytes per entry; empty for frames without a palette, which are then not asked for one.
  std::vector<std::uint8_t> palette(3 * static_cast<std::size_t>(frame.getPaletteSize()));
  if (!palette.empty()) frame.getPalette(frame.getPaletteSize(), palette.data());
  const int kind = frame.getDataModelType();
  for (const auto& row : deliveredRows(frame)) {
    for (int x = 0; x < image.width; ++x) {
      switch (kind) {
        case DataModelTypeRgb:
          image.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
          break;
        case DataModelTypePalette: {
          const std::size_t i = 3 * static_cast<std::size_t>(row[x]);
          // Throws rather than reading past the palette, so a bad index shows up as a test error.
          if (i + 2 >= palette.size()) throw std::runtime_error("index outside the palette");
          image.pixels.push_back({palette[i], palette[i + 1], palette[i + 2], 255});
          break;
        }
        case DataModelTypeGray:
          image.pixels.push_back({row[x], row[x], row[x], 255});
          break;
        default: {
          // The leftmost pixel is the highest bit and a set bit is black. Pixel 10 is in byte 1,
          // shifted right by 7 - 2 = 5.
          const int black = row[x / 8] >> (7 - x % 8) & 1;
          const int v = black ? 0 : 255;
          image.pixels.push_back({v, v, v, 255});
          break;
        }
      }
    }
  }
  return image;
}

void MemoryStream::read(int bytes, void* destination, int* delivered) {
  if (throwOnRead) Oxel::raise<Oxel::FileIOException>("Read Error", 5);
  std::size_t n = bytes < 0 ? 0 : static_cast<std::size_t>(bytes);
  if (readPiece > 0 && n > static_cast<std::size_t>(readPiece)) n = static_cast<std::size_t>(readPiece);
  // A seek may have left the position behind the end, so this test must come before the
  // subtraction, which would wrap around. The end of the data shows as 0 bytes delivered.
  if (position_ >= bytes_.size()) n = 0;
  else if (n > bytes_.size() - position_) n = bytes_.size() - position_;
  if (n) std::memcpy(destination, bytes_.data() + position_, n);
  position_ += n;
  if (delivered) *delivered = static_cast<int>(n);
}

bool MemoryStream::write(int bytes, const void* source) {
  if (bytes < 0) return false;
  // A write that would pass the limit is refused whole; nothing of it is stored. A negative limit
  // means none.
  if (writeLimit >= 0 && static_cast<long long>(bytes_.size()) + bytes > writeLimit) return false;
  const auto* p = static_cast<const std::uint8_t*>(source);
  // Appends at the end whatever the read position is.
  bytes_.insert(bytes_.end(), p, p + bytes);
  return true;
}

bool MemoryStream::open(int) {
  position_ = 0;
  return true;
}

bool MemoryStream::rewind() {
  ++rewinds;
  position_ = 0;
  return true;
}

void MemoryStream::close() { ++closes; }

int MemoryStream::seek(int offset, int whence) {
  long long target = whence == Oxel::DataStreamSeekBegin ? offset
                     : whence == Oxel::DataStreamSeekEnd ? static_cast<long long>(bytes_.size()) + offset
                                                         : static_cast<long long>(position_) + offset;
  // A target before the start gives -1 and leaves the position alone; one behind the end is
  // accepted.
  if (target < 0) return -1;
  position_ = static_cast<std::size_t>(target);
  return static_cast<int>(target);
}

void MemoryRows::readRow(Oxel::DataBuffer& row) {
  const std::vector<std::uint8_t>& source = rows_.at(current_);
  // Copies no more than the smaller of the two sizes, so a longer buffer keeps its old bytes at
  // the end.
  const std::size_t n = std::min(source.size(), static_cast<std::size_t>(row.getSize()));
  std::memcpy(row.getData(), source.data(), n);
}

bool MemoryRows::nextRow() {
  // Stays on the last row when there is no next one, so readRow() remains valid.
  if (current_ + 1 >= rows_.size()) return false;
  ++current_;
  return true;
}

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = be32(&file[at]);
    // A chunk that claims more than the file holds ends the walk; the chunks before it are still
    // returned.
    if (at + 12 + length > file.size()) break;
    Chunk c;
    c.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    c.data.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
    chunks.push_back(std::move(c));
    at += 12 + length;
  }
  return chunks;
}

// Returns the first match as a pointer into the given vector, so the vector must outlive its use.
const Chunk* findChunk(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks)
    if (c.type == type) return &c;
  return nullptr;
}

}  // namespace PngTest
