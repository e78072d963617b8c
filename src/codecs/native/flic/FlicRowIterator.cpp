/*
 * Walks a shared frame buffer with a row counter: readRow copies the current row without moving
 * on, nextRow advances and start goes back to the top. nextRow returns true even past the last
 * row, so the caller must count against getNumRows.
 */
#include "codecs/native/flic/FlicRowIterator.h"

#include <cstring>
#include <utility>

#include "codecs/native/flic/FlicFrameBuffer.h"
#include "oxel/DataBuffer.h"

// The sizes are read through pixels_ because the move has emptied the parameter. This relies on
// pixels_ being declared before them.
FlicRowIterator::FlicRowIterator(std::shared_ptr<const FlicFrameBuffer> pixels)
    : pixels_(std::move(pixels)), height_(pixels_->getHeight()), width_(pixels_->getWidth()) {}

FlicRowIterator::~FlicRowIterator() = default;

int FlicRowIterator::getRowBytes() { return width_; }

void FlicRowIterator::readRow(Oxel::DataBuffer& row) {
  // Past the last row the caller's buffer keeps its old contents.
  if (counter_ < 0 || counter_ >= height_) return;
  int n = row.getSize();
  if (n > width_) n = width_;
  if (n <= 0) return;
  const std::uint8_t* pixels = pixels_->peekRow(counter_);
  if (pixels)
    std::memcpy(row.getData(), pixels, static_cast<std::size_t>(n));
  else
    std::memset(row.getData(), 0, static_cast<std::size_t>(n));
}

bool FlicRowIterator::nextRow() {
  ++counter_;
  return true;
}

int FlicRowIterator::getNumRows() { return height_; }

int FlicRowIterator::getNumColumns() { return width_; }

void FlicRowIterator::start() { counter_ = 0; }

void FlicRowIterator::finish() {}
