#pragma once

#include "codecs/native/gif/GifDecoder.h"
#include "oxel/DataBuffer.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

// The rows of a GIF image, top row first, one byte (a palette index) per
// pixel. It decodes with a decoder of its own on the file, opened when the
// iterator is made.
class GifRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  explicit GifRowIterator(const Oxel::FileSpecifier& image);
  ~GifRowIterator() override;

  int getRowBytes() override;
  // Copies the current row (as much of it as the buffer holds).
  void readRow(Oxel::DataBuffer& row) override;
  // Decodes the next row while there is one; always true.
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  // Rewinds the decoder and decodes row 0.
  void start() override;
  // Frees the whole image of an interlaced file.
  void finish() override;

 private:
  GifDecoder decoder_;
  int height_ = 0;
  int width_ = 0;
  Oxel::DataBuffer row_;
  int counter_ = 0;
};
