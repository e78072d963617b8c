#pragma once

#include <memory>

#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class CCITTDecoder;

namespace Oxel {
class DataStreamInterface;
}

// The rows of a CALS raster: one T.6 coded stream after the 2048-byte
// header, first pixel in the most significant bit, 1 black. start goes back
// to the pixel data (when the stream can rewind), so every iterator of a
// frame reads the image from its first row; an error decoding the first row
// passes through start, a later one ends the rows (nextRow answers false).
class CalsRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  // The stream is not owned.
  CalsRowIterator(Oxel::DataStreamInterface* stream, int width, int height, int rowBytes);
  ~CalsRowIterator() override;
  CalsRowIterator(const CalsRowIterator&) = delete;
  CalsRowIterator& operator=(const CalsRowIterator&) = delete;

  int getRowBytes() override;
  // A buffer smaller than a row raises FormatCodecException "Invalid parameter" (6).
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  Oxel::DataStreamInterface* stream_;
  int width_;
  int height_;
  int rowBytes_;
  std::unique_ptr<std::uint8_t[]> row_;
  std::unique_ptr<CCITTDecoder> decoder_;
  int rowsDecoded_ = 0;
};
