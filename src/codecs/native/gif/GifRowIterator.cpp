/*
 * Holds one decoded row of palette indices in row_: start() and nextRow() fill it through the
 * iterator's own decoder, and readRow() only copies it out. Before start() the row is all zeros.
 */
#include "codecs/native/gif/GifRowIterator.h"

#include <cstring>

GifRowIterator::GifRowIterator(const Oxel::FileSpecifier& image) {
  decoder_.open(image);
  height_ = decoder_.getHeight();
  width_ = decoder_.getWidth();
  row_.resize(width_);
  std::memset(row_.getData(), 0, static_cast<std::size_t>(width_));
}

GifRowIterator::~GifRowIterator() = default;

int GifRowIterator::getRowBytes() { return width_; }

void GifRowIterator::readRow(Oxel::DataBuffer& row) {
  int n = row.getSize();
  if (n > width_) n = width_;
  if (n > 0) std::memcpy(row.getData(), row_.getData(), static_cast<std::size_t>(n));
}

// Past the last row the counter still advances and row_ keeps its contents, so callers must bound
// their loop with getNumRows().
bool GifRowIterator::nextRow() {
  ++counter_;
  if (counter_ < height_) decoder_.decodeRow(counter_, row_.getData());
  return true;
}

int GifRowIterator::getNumRows() { return height_; }

int GifRowIterator::getNumColumns() { return width_; }

void GifRowIterator::start() {
  counter_ = 0;
  std::memset(row_.getData(), 0, static_cast<std::size_t>(width_));
  decoder_.rewind();
  decoder_.decodeRow(0, row_.getData());
}

void GifRowIterator::finish() { decoder_.releaseImage(); }
