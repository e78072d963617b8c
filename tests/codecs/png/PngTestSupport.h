#pragma once

// Shared pieces of the PNG codec tests: fixture paths, PAM references,
// decoding a read frame's rows to RGBA, an in-memory stream with faults on
// request, a row iterator over rows in memory, and a reader of the chunks
// of a written file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/FileSpecifier.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/RowIteratorInterface.h"

namespace PngTest {

using Rgba = std::array<int, 4>;

// An image top row first; channels 0-255.
struct RgbaImage {
  int height = 0;
  int width = 0;
  std::vector<Rgba> pixels;
  const Rgba& at(int row, int column) const { return pixels[static_cast<std::size_t>(row * width + column)]; }
};

std::string fixtureDir();
std::string fixture(const std::string& name);
std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A PAM of pngtopam -alphapam, channels scaled to 0-255 (16-bit samples by
// their high byte); grey images have r = g = b.
RgbaImage readPam(const std::string& path);

// Every delivered row, getRowBytes bytes each.
using BmpTest::deliveredRows;
// The delivered rows as RGBA: palette entries looked up, bitonal 1 black;
// alpha 255 unless an RGB row carries it.
RgbaImage decodeFrame(Oxel::ReadImageFileFrameInterface& frame);

// A stream over bytes in memory. On request: reads deliver at most
// readPiece bytes at a time, reads throw a library exception, writes are
// refused after writeLimit bytes.
class MemoryStream : public Oxel::SeekableDataStreamInterface {
 public:
  explicit MemoryStream(std::vector<std::uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}
  ~MemoryStream() override = default;

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  int readPiece = 0;       // 0: whole requests
  bool throwOnRead = false;
  long long writeLimit = -1;  // -1: no limit
  int closes = 0;
  int rewinds = 0;

  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  int seek(int offset, int whence) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Rows held in memory, handed out as a writer asks for them.
class MemoryRows : public Oxel::RowIteratorInterface {
 public:
  MemoryRows(int rowBytes, std::vector<std::vector<std::uint8_t>> rows, int columns)
      : rowBytes_(rowBytes), rows_(std::move(rows)), columns_(columns) {}
  int getRowBytes() override { return rowBytes_; }
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override { return static_cast<int>(rows_.size()); }
  int getNumColumns() override { return columns_; }
  void start() override { current_ = 0; }
  void finish() override { finished_ = true; }
  bool finished() const { return finished_; }

 private:
  int rowBytes_;
  std::vector<std::vector<std::uint8_t>> rows_;
  int columns_;
  std::size_t current_ = 0;
  bool finished_ = false;
};

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};
// The chunks of a PNG file (empty when the signature is missing).
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file);
// The first chunk of that type, or null.
const Chunk* findChunk(const std::vector<Chunk>& chunks, const std::string& type);
std::uint32_t be32(const std::uint8_t* p);

}  // namespace PngTest
