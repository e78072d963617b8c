#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/HeapOperators.h"

// The pixels of a FLIC frame, one palette index per pixel, all 0 to start.
// A row takes memory only once something is drawn into it, so a frame whose
// header claims a huge size costs no more than the data actually drawn.
class FlicFrameBuffer : public Oxel::HeapOperators {
 public:
  FlicFrameBuffer(int width, int height);
  ~FlicFrameBuffer();
  FlicFrameBuffer(const FlicFrameBuffer&) = delete;
  FlicFrameBuffer& operator=(const FlicFrameBuffer&) = delete;

  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // Row y (0 <= y < height) for drawing: width bytes.
  std::uint8_t* row(int y);
  // Row y for reading; null while nothing was drawn into it (all 0).
  const std::uint8_t* peekRow(int y) const;
  // Every pixel back to 0.
  void clear();

 private:
  int width_;
  int height_;
  std::vector<std::unique_ptr<std::uint8_t[]>> rows_;
};
