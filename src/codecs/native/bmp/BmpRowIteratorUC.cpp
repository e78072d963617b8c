/*
 * Reads a region of uncompressed BMP rows from a seekable stream and delivers pixels in the
 * caller's buffer. The base class keeps the region and current row, locates and reads that row's
 * bytes, and passes them to the virtual transform, which a depth overrides when stored and
 * delivered pixels differ. Set the region, call start, then alternate readRow and nextRow. The
 * transforms work in place, so the direction they run in can matter.
 */
#include "codecs/native/bmp/BmpRowIteratorUC.h"

#include <climits>
#include <cstring>

#include "codecs/native/bmp/BmpHeader.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

namespace {

// For a size of 10, -3 becomes 0 and 12 becomes 9.
int clampInto(int value, int size) {
  if (value < 0) return 0;
  return value > size - 1 ? size - 1 : value;
}

// The RgbaColor word of one pixel: red in the low byte, alpha 255.
void storeRgba(std::uint8_t* out, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  // Blue 0x10, green 0x20 and red 0x30 give 0xFF102030. The colours arrive by value, so out may
  // overlap the bytes they came from.
  const std::uint32_t word = 0xFF000000u | std::uint32_t{blue} << 16 |
                             std::uint32_t{green} << 8 | red;
  std::memcpy(out, &word, sizeof word);
}

}  // namespace

// stride_ must stay declared before lastRowStart_: members are initialised in declaration order
// and the second uses the first. The stream is not owned.
BmpRowIteratorUC::BmpRowIteratorUC(Oxel::SeekableDataStreamInterface* stream, int height,
                                   int width, int bitCount, int rowBytes,
                                   std::int64_t endOfPixelData)
    : stream_(stream),
      height_(height),
      width_(width),
      bitCount_(bitCount),
      rowBytes_(rowBytes),
      stride_(BmpHeader::paddedRowBytes(bitCount, width)),
      lastRowStart_(endOfPixelData - stride_) {
  setFullRegion();
}

BmpRowIteratorUC::~BmpRowIteratorUC() = default;

int BmpRowIteratorUC::getRowBytes() { return rowBytes_; }

// The buffer must hold the larger of the stored and delivered bytes, since both forms occupy it in
// turn. A failed seek raises nothing; the row is then transformed from zeros.
void BmpRowIteratorUC::readRow(Oxel::DataBuffer& row) {
  const int columns = lastColumn_ - firstColumn_ + 1;
  const std::int64_t stored = bytesRead(firstColumn_, lastColumn_);
  const std::int64_t delivered = bytesDelivered(columns);
  const std::int64_t needed = stored > delivered ? stored : delivered;
  // A region that ends before it starts holds no pixels to read.
  if (columns < 1 || row.getSize() < needed || !row.getData())
    Oxel::raise<Oxel::FormatCodecException>("Invalid parameter", 6);
  std::uint8_t* data = row.getData();
  // Bytes that do not arrive read as zeros.
  std::memset(data, 0, static_cast<std::size_t>(needed));
  // With pixel data ending at 1000 and a stride of 32, row 0 starts at 968 and row 2 at 904;
  // column 5 at 24 bits adds 15, giving 919.
  const std::int64_t offset = lastRowStart_ - stride_ * row_ + firstByte(firstColumn_);
  // seek takes an int, so a larger offset must be stopped before the cast.
  if (offset >= 0 && offset <= INT_MAX &&
      stream_->seek(static_cast<int>(offset), Oxel::DataStreamSeekBegin) == offset) {
    int got = 0;
    stream_->read(static_cast<int>(stored), data, &got);
  }
  transform(data, columns, stored);
}

std::int64_t BmpRowIteratorUC::firstByte(int column) const {
  return std::int64_t{column} * bitCount_ / 8;
}

// Columns 3 to 6 at 4 bits cover bits 12 to 27, so bytes 1 to 3 are read.
std::int64_t BmpRowIteratorUC::bytesRead(int c0, int c1) const {
  return ((std::int64_t{c1} + 1) * bitCount_ - 1) / 8 - firstByte(c0) + 1;
}

std::int64_t BmpRowIteratorUC::bytesDelivered(int columns) const {
  return (std::int64_t{columns} * BmpHeader::outputBitsPerPixel(bitCount_) + 7) / 8;
}

void BmpRowIteratorUC::transform(std::uint8_t*, int, std::int64_t) const {}

// Does not compare row_ with lastRow_, so the caller has to count rows with getNumRows.
bool BmpRowIteratorUC::nextRow() {
  ++row_;
  return true;
}

int BmpRowIteratorUC::getNumRows() { return lastRow_ - firstRow_ + 1; }

int BmpRowIteratorUC::getNumColumns() { return lastColumn_ - firstColumn_ + 1; }

// The region setters leave row_ alone, so call this after them and before readRow.
void BmpRowIteratorUC::start() { row_ = firstRow_; }

void BmpRowIteratorUC::finish() {}

void BmpRowIteratorUC::setFullRegion() {
  firstRow_ = 0;
  firstColumn_ = 0;
  lastRow_ = height_ - 1;
  lastColumn_ = width_ - 1;
}

// Start and end are clamped separately and not compared; readRow rejects columns that end before
// they start.
void BmpRowIteratorUC::setRegionStart(int row, int column) {
  firstRow_ = clampInto(row, height_);
  firstColumn_ = clampInto(column, width_);
}

void BmpRowIteratorUC::getRegionStart(int& row, int& column) {
  row = firstRow_;
  column = firstColumn_;
}

void BmpRowIteratorUC::setRegionEnd(int row, int column) {
  lastRow_ = clampInto(row, height_);
  lastColumn_ = clampInto(column, width_);
}

void BmpRowIteratorUC::getRegionEnd(int& row, int& column) {
  row = lastRow_;
  column = lastColumn_;
}

// 1 bit.

BmpRowIterator_1_1::BmpRowIterator_1_1(Oxel::SeekableDataStreamInterface* stream, int height,
                                       int width, int rowBytes, std::int64_t endOfPixelData,
                                       bool inverted)
    : BmpRowIteratorUC(stream, height, width, 1, rowBytes, endOfPixelData), inverted_(inverted) {}

BmpRowIterator_1_1::~BmpRowIterator_1_1() = default;

void BmpRowIterator_1_1::transform(std::uint8_t* data, int, std::int64_t stored) const {
  // Inverting comes first, so the zero bits shifted into the end of the last byte stay zero.
  if (inverted_)
    for (std::int64_t i = 0; i < stored; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
  // The bytes begin at the one that holds the first column: move that column
  // to the first bit.
  const int shift = firstColumn_ % 8;
  if (shift == 0) return;
  // Going forwards, data[i + 1] is still unshifted when its top bits are needed. For first column
  // 3, those are its top 3 bits.
  for (std::int64_t i = 0; i < stored; ++i) {
    const std::uint8_t next = i + 1 < stored ? data[i + 1] : 0;
    data[i] = static_cast<std::uint8_t>(data[i] << shift | next >> (8 - shift));
  }
}

// 4 bits.

BmpRowIterator_4_8::BmpRowIterator_4_8(Oxel::SeekableDataStreamInterface* stream, int height,
                                       int width, int rowBytes, std::int64_t endOfPixelData,
                                       const std::uint8_t table[16])
    : BmpRowIteratorUC(stream, height, width, 4, rowBytes, endOfPixelData) {
  std::memcpy(table_, table, sizeof table_);
}

BmpRowIterator_4_8::~BmpRowIterator_4_8() = default;

void BmpRowIterator_4_8::transform(std::uint8_t* data, int columns, std::int64_t) const {
  // From the end, so that no byte is overwritten before its nibbles are used.
  // The bytes begin at the one that holds the first column, so an odd first
  // column is the low nibble of the first byte.
  const int skip = firstColumn_ & 1;
  // For first column 3 and 4 columns, skip is 1: pixel 3 takes the high nibble of byte 2, pixel 0
  // the low nibble of byte 0.
  for (int i = columns - 1; i >= 0; --i) {
    const int nibble = i + skip;
    const std::uint8_t packed = data[nibble / 2];
    data[i] = table_[(nibble & 1) ? packed & 0x0F : packed >> 4];
  }
}

// 8 bits.

BmpRowIterator_8_8::BmpRowIterator_8_8(Oxel::SeekableDataStreamInterface* stream, int height,
                                       int width, int rowBytes, std::int64_t endOfPixelData)
    : BmpRowIteratorUC(stream, height, width, 8, rowBytes, endOfPixelData) {}

BmpRowIterator_8_8::~BmpRowIterator_8_8() = default;

// 16 bits.

BmpRowIterator_16_16::BmpRowIterator_16_16(Oxel::SeekableDataStreamInterface* stream, int height,
                                           int width, int rowBytes, std::int64_t endOfPixelData)
    : BmpRowIteratorUC(stream, height, width, 16, rowBytes, endOfPixelData) {}

BmpRowIterator_16_16::~BmpRowIterator_16_16() = default;

// 24 bits.

BmpRowIterator_24_32::BmpRowIterator_24_32(Oxel::SeekableDataStreamInterface* stream, int height,
                                           int width, int rowBytes, std::int64_t endOfPixelData)
    : BmpRowIteratorUC(stream, height, width, 24, rowBytes, endOfPixelData) {}

BmpRowIterator_24_32::~BmpRowIterator_24_32() = default;

// Runs from the last pixel because the output outgrows the input: pixel 1 is written to bytes 4 to
// 7, which would destroy the blue and green of pixel 2 at 6 and 7.
void BmpRowIterator_24_32::transform(std::uint8_t* data, int columns, std::int64_t) const {
  for (std::int64_t i = columns - 1; i >= 0; --i) {
    const std::uint8_t* in = data + 3 * i;
    storeRgba(data + 4 * i, in[0], in[1], in[2]);
  }
}

// 32 bits.

BmpRowIterator_32_32::BmpRowIterator_32_32(Oxel::SeekableDataStreamInterface* stream, int height,
                                           int width, int rowBytes, std::int64_t endOfPixelData)
    : BmpRowIteratorUC(stream, height, width, 32, rowBytes, endOfPixelData) {}

BmpRowIterator_32_32::~BmpRowIterator_32_32() = default;

// Input and output of a pixel share the same four bytes, so either direction would do.
void BmpRowIterator_32_32::transform(std::uint8_t* data, int columns, std::int64_t) const {
  for (std::int64_t i = 0; i < columns; ++i) {
    std::uint8_t* word = data + 4 * i;
    storeRgba(word, word[0], word[1], word[2]);
  }
}
