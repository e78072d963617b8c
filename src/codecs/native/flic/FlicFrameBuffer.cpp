/*
 * Stores each row as its own allocation, made by the first call of row; peekRow never allocates.
 */
#include "codecs/native/flic/FlicFrameBuffer.h"

FlicFrameBuffer::FlicFrameBuffer(int width, int height)
    : width_(width), height_(height), rows_(static_cast<std::size_t>(height)) {}

FlicFrameBuffer::~FlicFrameBuffer() = default;

std::uint8_t* FlicFrameBuffer::row(int y) {
  std::unique_ptr<std::uint8_t[]>& r = rows_[static_cast<std::size_t>(y)];
  // The trailing () zeroes the new row, so pixels that no chunk draws read as index 0.
  if (!r) r.reset(new std::uint8_t[static_cast<std::size_t>(width_)]());
  return r.get();
}

const std::uint8_t* FlicFrameBuffer::peekRow(int y) const {
  return rows_[static_cast<std::size_t>(y)].get();
}

void FlicFrameBuffer::clear() {
  for (auto& r : rows_) r.reset();
}
