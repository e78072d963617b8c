#pragma once

#include <memory>

#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class FlicFrameBuffer;

// The rows of a replayed FLIC frame, top row first, one palette index per
// pixel. It shares the frame's pixel buffer, so it may outlive the frame.
class FlicRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  explicit FlicRowIterator(std::shared_ptr<const FlicFrameBuffer> pixels);
  ~FlicRowIterator() override;

  int getRowBytes() override;
  // Copies the current row (as much as the buffer holds) while rows are left.
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  std::shared_ptr<const FlicFrameBuffer> pixels_;
  int height_;
  int width_;
  int counter_ = 0;
};
