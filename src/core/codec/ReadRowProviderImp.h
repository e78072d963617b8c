#pragma once

#include <climits>

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

class DataModel;
class RowIteratorInterface;

// The rows of a codec row iterator as a row provider. Rows are padded to
// the row bytes of the model's DataType; an iterator whose own rows are
// longer (some codecs report the whole frame's row length for a region) is
// read through a scratch row and cut to the provider's row bytes.
class ReadRowProviderImp : public RowProviderInterface, public HeapOperators {
 public:
  // The most columns whose padded row bytes an int holds for every DataType.
  static constexpr int kMaxColumns = (INT_MAX - 7) / 8;

  // Takes both objects and starts the iterator; its rows and columns (0 when
  // negative, columns at most kMaxColumns) become the provider's size. When
  // start throws, both objects are deleted and the error passes on.
  ReadRowProviderImp(RowIteratorInterface* iterator, DataModel* model);
  ~ReadRowProviderImp() override;  // finishes the iterator, then deletes both
  ReadRowProviderImp(const ReadRowProviderImp&) = delete;
  ReadRowProviderImp& operator=(const ReadRowProviderImp&) = delete;

  // Nothing once no rows remain.
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  void resetRuns() override;
  int getRunCount() const override;
  int getRowBytes() const override;
  bool isValid() const override;

 private:
  RowIteratorInterface* iterator_;
  DataModel* model_;
  int width_ = 0;
  int height_ = 0;
  int rowBytes_ = 0;
  int rowsRemaining_ = 0;
  DataBuffer scratch_;
};

}  // namespace Oxel
