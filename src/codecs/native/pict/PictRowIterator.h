#pragma once

#include <memory>

#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class PictReader;

// The rows of a picture, top row first: palette indexes, or R, G, B, 255 per
// pixel. It shares the frame's reader, so it may outlive the frame; the
// first row read draws the picture.
class PictRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  explicit PictRowIterator(std::shared_ptr<PictReader> reader);
  ~PictRowIterator() override;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  std::shared_ptr<PictReader> reader_;
  int rows_;
  int columns_;
  int rowBytes_;
  int counter_ = 0;
};
