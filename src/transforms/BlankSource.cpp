/*
 * Produces a given number of rows holding one pixel value, without an input: the constructor fixes
 * the model, row size and copier, and getNextRow writes a row and counts down until none remain.
 */
#include "transforms/BlankSource.h"

#include <algorithm>
#include <new>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "runtime/blit/BlitterFactory.h"
#include "transforms/RowBytes.h"

namespace Oxel {

BlankSource::BlankSource(int width, int height, PixelValue value, const DataModel* model)
    : width_(std::max(width, 0)), rowsRemaining_(std::max(height, 0)), value_(value) {
  // The caller's model is cloned, so it need not outlive this object.
  model_.reset(model ? model->clone() : new DataModel(SampleFormatUnsigned, DataType8Bit, 8));
  const DataType type = model_->getDataType();
  rowBytes_ = rowBytesOf(width_, type);
  // Taken before rowsRemaining_ counts down, so getSize keeps giving the full height.
  size_ = Size{width_, rowsRemaining_};
  copier_.reset(createPixelCopier(type, false, nullptr));
  // isValid is fixed at true, so a missing copier is reported by an exception.
  if (!copier_) throw std::bad_alloc();
}

BlankSource::~BlankSource() = default;

void BlankSource::getNextRow(DataBuffer& out) {
  if (rowsRemaining_ <= 0) return;
  // Grows a small buffer but keeps a larger one.
  if (out.getSize() < rowBytes_) out.resize(rowBytes_);
  if (width_ > 0) copier_->fill(out.getData(), 0, value_, width_);
  --rowsRemaining_;
  runGiven_ = false;
}

int BlankSource::getRowsRemaining() const { return rowsRemaining_; }

Size& BlankSource::getSize(Size& out) const {
  out = size_;
  return out;
}

const DataModel* BlankSource::getDataModel() const { return model_.get(); }

bool BlankSource::hasRuns() const { return false; }

bool BlankSource::getNextRun(int& start, int& length) {
  if (runGiven_) return false;
  runGiven_ = true;
  start = 0;
  length = width_;
  return true;
}

void BlankSource::resetRuns() { runGiven_ = false; }

int BlankSource::getRunCount() const { return 1; }

int BlankSource::getRowBytes() const { return rowBytes_; }

bool BlankSource::isValid() const { return true; }

}  // namespace Oxel
