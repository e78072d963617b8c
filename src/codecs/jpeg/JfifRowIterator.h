#pragma once

#include "codecs/jpeg/JfifErrorManager.h"
#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

// The rows of a JPEG frame: decoded in batches of 4 lines (CMYK files one
// line at a time), RGB delivered as 32-bit words red | green << 8 | blue << 16
// | 255 << 24, CMYK (taken as Adobe's inverted form) converted to such RGB,
// gray as bytes. Library errors raise FormatCodecException "Corrupt image
// file" (8). The iterator uses its frame's error manager, so it must not
// outlive the frame.
class JfifRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  // decompressor: owned, its header read; rows and columns from that header.
  JfifRowIterator(JfifDecompressor* decompressor, JfifErrorManager& errors, int height,
                  int width);
  ~JfifRowIterator() override;
  JfifRowIterator(const JfifRowIterator&) = delete;
  JfifRowIterator& operator=(const JfifRowIterator&) = delete;

  int getRowBytes() override;
  // Past the last row the row is filled with zeros.
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  // Decodes the rows not yet read, then ends the decompression.
  void finish() override;

  // Lines of the batch decoded last.
  int batchLines() const { return batchRows_; }

 private:
  void fillBatch();
  void convertBatch(int lines);
  [[noreturn]] void fail();

  int width_;
  int height_;
  int rowBytes_;   // delivered bytes of a row
  int stride_;     // bytes of a decoded scanline
  int batchRows_ = 0;
  Oxel::DataBuffer batch_;
  JfifDecompressor* decompressor_;
  bool oneLineAtATime_ = false;
  int delivered_ = 0;
  int position_ = 0;
  int outputComponents_ = 1;
  JfifErrorManager& errors_;
  bool started_ = false;
  bool finished_ = false;
  bool failed_ = false;
};
