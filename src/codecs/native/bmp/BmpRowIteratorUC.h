#pragma once

// Row iterators over uncompressed BMP pixel data. Rows are numbered from the
// last stored row (row 0) upwards, so a bottom-up file comes out in image
// order and a top-down file reversed. Each row of the region is read with one
// seek and one read into the caller's buffer and then widened in place.

#include <cstdint>

#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

namespace Oxel {
class SeekableDataStreamInterface;
}

class BmpRowIteratorUC : public Oxel::SubRegionRowIteratorInterface, public Oxel::HeapOperators {
 public:
  // endOfPixelData: file offset just past the last stored row.
  BmpRowIteratorUC(Oxel::SeekableDataStreamInterface* stream, int height, int width, int bitCount,
                   int rowBytes, std::int64_t endOfPixelData);
  ~BmpRowIteratorUC() override;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;
  void setFullRegion() override;
  void setRegionStart(int row, int column) override;
  void getRegionStart(int& row, int& column) override;
  void setRegionEnd(int row, int column) override;
  void getRegionEnd(int& row, int& column) override;

 protected:
  // The stored byte that holds the first bit of column c.
  std::int64_t firstByte(int column) const;
  // Stored bytes read for the columns c0 to c1: from the byte that holds the
  // first bit of c0 to the one that holds the last bit of c1.
  std::int64_t bytesRead(int c0, int c1) const;
  // Delivered bytes for that many columns.
  std::int64_t bytesDelivered(int columns) const;
  // Turns the stored bytes at the start of data into delivered pixels; rows
  // are delivered as stored unless a depth overrides it.
  virtual void transform(std::uint8_t* data, int columns, std::int64_t stored) const;

  Oxel::SeekableDataStreamInterface* stream_;
  int height_;
  int width_;
  int bitCount_;
  int rowBytes_;
  std::int64_t stride_;
  std::int64_t lastRowStart_;
  int firstRow_ = 0;
  int firstColumn_ = 0;
  int lastRow_ = 0;
  int lastColumn_ = 0;
  int row_ = 0;
};

// 1-bit rows as packed bits, inverted when the palette is not white, black.
// A region's row starts with its first column in the first bit.
class BmpRowIterator_1_1 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_1_1(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                     int rowBytes, std::int64_t endOfPixelData, bool inverted);
  ~BmpRowIterator_1_1() override;

 protected:
  void transform(std::uint8_t* data, int columns, std::int64_t stored) const override;

 private:
  bool inverted_;
};

// 4-bit rows widened to one byte per pixel through a 16-entry table, from the
// region's first column on.
class BmpRowIterator_4_8 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_4_8(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                     int rowBytes, std::int64_t endOfPixelData, const std::uint8_t table[16]);
  ~BmpRowIterator_4_8() override;

 protected:
  void transform(std::uint8_t* data, int columns, std::int64_t stored) const override;

 private:
  std::uint8_t table_[16];
};

// 8-bit rows as stored.
class BmpRowIterator_8_8 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_8_8(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                     int rowBytes, std::int64_t endOfPixelData);
  ~BmpRowIterator_8_8() override;
};

// 16-bit rows as stored (little-endian words).
class BmpRowIterator_16_16 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_16_16(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                       int rowBytes, std::int64_t endOfPixelData);
  ~BmpRowIterator_16_16() override;
};

// 24-bit blue, green, red triples widened to RgbaColor words with alpha 255.
class BmpRowIterator_24_32 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_24_32(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                       int rowBytes, std::int64_t endOfPixelData);
  ~BmpRowIterator_24_32() override;

 protected:
  void transform(std::uint8_t* data, int columns, std::int64_t stored) const override;
};

// 32-bit words rebuilt from their blue, green and red bytes, alpha 255.
class BmpRowIterator_32_32 : public BmpRowIteratorUC {
 public:
  BmpRowIterator_32_32(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                       int rowBytes, std::int64_t endOfPixelData);
  ~BmpRowIterator_32_32() override;

 protected:
  void transform(std::uint8_t* data, int columns, std::int64_t stored) const override;
};
