/*
 * Feeds rows from a codec's iterator to code that expects a row provider, and owns both the
 * iterator and its data model. Construction starts the iterator and fixes the size; each
 * getNextRow then reads one row and moves ahead, and destruction finishes the iterator. Every row
 * counts as a single run across the full width.
 */
#include "core/codec/ReadRowProviderImp.h"

#include <algorithm>
#include <cstring>

#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowIteratorInterface.h"

namespace Oxel {

ReadRowProviderImp::ReadRowProviderImp(RowIteratorInterface* iterator, DataModel* model)
    : iterator_(iterator), model_(model) {
  // Without an iterator the size stays 0 and isValid returns false; the destructor still deletes
  // the model.
  if (!iterator_) return;
  // Both objects are this provider's already: a start that fails (damaged
  // data) must not leave them behind.
  try {
    iterator_->start();
  } catch (...) {
    delete iterator_;
    delete model_;
    throw;
  }
  // The width is limited before the row bytes are computed from it, so that the result fits an
  // int.
  width_ = std::clamp(iterator_->getNumColumns(), 0, kMaxColumns);
  height_ = std::max(iterator_->getNumRows(), 0);
  rowsRemaining_ = height_;
  rowBytes_ = model_ ? rowBytesForDataType(width_, model_->getDataType()) : 0;
}

ReadRowProviderImp::~ReadRowProviderImp() {
  if (iterator_) {
    // A destructor cannot pass the codec's error on, whatever its type.
    try {
      iterator_->finish();
    } catch (OXELException* e) {
      // The exception arrives as a pointer, so the handler has to delete it.
      delete e;
    } catch (...) {
    }
    delete iterator_;
  }
  delete model_;
}

void ReadRowProviderImp::getNextRow(DataBuffer& out) {
  if (!iterator_ || rowsRemaining_ <= 0) return;
  const int iteratorBytes = iterator_->getRowBytes();
  const int wanted = std::min(rowBytes_, out.getSize());
  // readRow may write a full iterator row, more than out can take. With 1200 iterator bytes and
  // 300 wanted, the row goes to scratch_ and its first 300 bytes are copied.
  if (iteratorBytes > wanted) {
    if (scratch_.getSize() < iteratorBytes) scratch_.resize(iteratorBytes);
    iterator_->readRow(scratch_);
    if (wanted > 0) std::memcpy(out.getData(), scratch_.getData(), static_cast<std::size_t>(wanted));
  } else {
    iterator_->readRow(out);
  }
  // The iterator moves only if another row is due, so three rows cause two nextRow calls and it is
  // not pushed past the end.
  if (--rowsRemaining_ > 0) iterator_->nextRow();
}

int ReadRowProviderImp::getRowsRemaining() const { return rowsRemaining_; }

Size& ReadRowProviderImp::getSize(Size& out) const {
  out.width = width_;
  out.height = height_;
  return out;
}

const DataModel* ReadRowProviderImp::getDataModel() const { return model_; }

bool ReadRowProviderImp::hasRuns() const { return false; }

// No position is kept between runs, so each call reports the same full-width run and resetRuns has
// nothing to do.
bool ReadRowProviderImp::getNextRun(int& start, int& length) {
  start = 0;
  length = width_;
  return true;
}

void ReadRowProviderImp::resetRuns() {}

int ReadRowProviderImp::getRunCount() const { return 1; }

int ReadRowProviderImp::getRowBytes() const { return rowBytes_; }

bool ReadRowProviderImp::isValid() const { return iterator_ != nullptr; }

}  // namespace Oxel
