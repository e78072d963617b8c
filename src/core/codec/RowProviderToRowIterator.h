#pragma once

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class ProgressCallback;

namespace Oxel {

class RowProviderInterface;

// A row provider seen by a codec's writer as a row iterator. Rows are pulled
// from the provider only while it has rows left; past its last row the
// current row reads as zeros. While the session has a progress callback,
// every interval rows (1 below 101 rows, else height / 100) the callback is
// told the rows done; its false answer is what nextRow answers from then on,
// until the next report.
class RowProviderToRowIterator : public RowIteratorInterface, public HeapOperators {
 public:
  // Takes the provider (null gives an iterator of no rows).
  explicit RowProviderToRowIterator(RowProviderInterface* provider);
  // Deletes the provider unless finish already did.
  ~RowProviderToRowIterator() override;
  RowProviderToRowIterator(const RowProviderToRowIterator&) = delete;
  RowProviderToRowIterator& operator=(const RowProviderToRowIterator&) = delete;

  int getRowBytes() override;
  // Copies the current row; at most the buffer's size.
  void readRow(DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  // Deletes the provider.
  void finish() override;

 private:
  void pullRow();

  RowProviderInterface* provider_;
  DataBuffer rowBuffer_;
  int rowBytes_ = 0;
  int height_ = 0;
  int width_ = 0;
  int rowsRead_ = 0;
  ProgressCallback* progress_ = nullptr;
  int reportInterval_ = 1;
  int rowsSinceReport_ = 0;
  bool continue_ = true;
};

}  // namespace Oxel
