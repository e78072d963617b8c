#pragma once

// Rows of RLE8 and RLE4 compressed BMP files, decoded one at a time in file
// order. Every row starts cleared: pixels the data leave out (after an end of
// line, an end of bitmap or a delta) are 0. Runs are cut at the row's end:
// what a row holds past its width, up to its end of line, is dropped. Data
// that end while rows still need pixels raise FormatCodecException "Corrupt
// image file" (code 8).

#include <cstdint>

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

namespace Oxel {
class SeekableDataStreamInterface;
}

class BmpRLERowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kInputBytes = 16384;

  // RLE8 data for bit count 8, RLE4 for 4, starting at file offset
  // dataOffset; RLE4 pixels go through table (the frame's 4-bit table).
  // Raises "Corrupt image file" for other bit counts and for widths the
  // decoder does not take.
  BmpRLERowIterator(Oxel::SeekableDataStreamInterface* stream, int height, int width,
                    int bitCount, int rowBytes, std::uint32_t dataOffset,
                    const std::uint8_t table[16]);
  ~BmpRLERowIterator() override;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  // At least n bytes buffered, refilling from the stream when needed; false
  // when the data hold fewer.
  bool ensure(int n);
  void consume(int n);
  void decodeRow();
  // Consumes an absolute run's bytes and its pad.
  void skipAbsolute(int pixels);
  // Reads up to the end of line (or bitmap) of a row that filled up, dropping
  // the pixels past its end; false when a delta moved down instead.
  bool finishLine();
  void fillRun(int& x, int count, std::uint8_t value);

  Oxel::SeekableDataStreamInterface* stream_;
  int height_;
  int width_;
  int rowBytes_;
  bool rle8_ = true;
  std::uint32_t dataOffset_;
  std::uint8_t table_[16];

  Oxel::DataBuffer input_;
  Oxel::DataBuffer row_;
  int inputStart_ = 0;     // first unconsumed byte of input_
  int inputCount_ = 0;     // unconsumed bytes from inputStart_ on
  std::int64_t remaining_ = 0;  // bytes of the stream not read yet
  std::int64_t position_ = 0;   // stream offset of the next refill
  int rowsDone_ = 0;
  bool endOfBitmap_ = false;
  bool needLineEnd_ = false;  // the previous row filled up before its end of line
  int deltaRows_ = 0;    // rows a delta moves down
  int deltaColumn_ = 0;  // where decoding goes on after it
};
