/*
 * Crops or pads an input, row by row, to a box at an offset. The constructor connects the input,
 * works out once how a row splits into left fill, copied part and right fill, and reads past the
 * input rows above the box. getNextRow then applies that split and keeps the input in step with
 * the count of delivered rows. valid_ is set late in the constructor, so an early return there
 * leaves a filter that delivers no rows.
 */
#include "transforms/AlignToBox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "oxel/DataModel.h"
#include "oxel/RgbModel.h"
#include "runtime/blit/BlitterFactory.h"
#include "transforms/RowBytes.h"

namespace Oxel {

// ---------------------------------------------------------------------------
// AlignToBox

AlignToBox::AlignToBox(RowProviderInterface* input, const Offset* offset, const Size* box,
                       PixelValue fill)
    : fill_(fill) {
  bool connected = false;
  RowProviderInterface* added = input;
  if (input && offset && box && box->width >= 0 && box->height >= 0) {
    const DataModel* model = input->getDataModel();
    if (model && fill.tag == PixelTypeRgb && model->getPixelType() == PixelTypePalette)
      connected = addInputAs(added, RgbModel(32));
    else
      connected = addInput(added);
  }
  if (!connected) {
    initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
    return;
  }
  input_ = added;
  offset_ = *offset;
  box_ = *box;
  init(box_);
  input_->getSize(inputSize_);
  const DataModel* model = input_->getDataModel();
  if (!model || inputSize_.width < 0 || inputSize_.height < 0) return;
  const DataType type = model->getDataType();

  // Columns. The copy never reaches past the input row nor the box.
  const long long l = offset_.x;
  const long long boxWidth = box_.width;
  const long long inWidth = inputSize_.width;
  // Offset -3, box 10 and input 5 give a left fill of 3, a copy of 5 pixels from input column 0
  // and a right fill of 2 from column 8. The 64-bit type lets -l hold for the lowest int too.
  const long long left = l < 0 ? std::min(-l, boxWidth) : 0;
  const long long inStart = l < 0 ? 0 : l;
  leftFill_ = static_cast<int>(left);
  copyStartOut_ = leftFill_;
  if (inStart < inWidth) {
    copyStartIn_ = static_cast<int>(inStart);
    long long count = inWidth - inStart;
    // When left already equals the box width, the copy count becomes 0 and getNextRow fills the
    // whole row.
    if (count >= boxWidth - left) {
      count = boxWidth - left;
      rightFillStart_ = static_cast<int>(boxWidth);
      rightFillCount_ = 0;
    } else {
      rightFillStart_ = static_cast<int>(left + count);
      rightFillCount_ = static_cast<int>(boxWidth - left - count);
    }
    copyCount_ = static_cast<int>(count);
  } else {
    // Nothing of the input shows: the whole row is fill.
    leftFill_ = 0;
    copyStartOut_ = 0;
    copyStartIn_ = 0;
    copyCount_ = 0;
    rightFillStart_ = 0;
    rightFillCount_ = box_.width;
  }

  inputRowBytes_ = std::max(input_->getRowBytes(), rowBytesOf(inputSize_.width, type));
  outputRowBytes_ = rowBytesOf(box_.width, type);
  copier_.reset(createPixelCopier(type, false, nullptr));
  if (!copier_) return;
  try {
    if (inputRowBytes_ > 0) {
      row_.resize(inputRowBytes_);
      std::memset(row_.getData(), 0, static_cast<std::size_t>(inputRowBytes_));
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  valid_ = true;

  // Rows above the box.
  const int drop = std::min(std::max(offset_.y, 0), inputSize_.height);
  // Input rows come in sequence, so the first offset_.y of them are used up here; the first
  // getNextRow then finds the row it needs.
  for (int i = 0; i < drop && input_->getRowsRemaining() > 0; ++i) input_->getNextRow(row_);
}

AlignToBox::~AlignToBox() = default;

void AlignToBox::getNextRow(DataBuffer& out) {
  if (!valid_ || delivered_ >= box_.height) return;
  if (out.getSize() < outputRowBytes_) out.resize(outputRowBytes_);
  std::uint8_t* dst = out.getData();
  const long long a = static_cast<long long>(offset_.y) + delivered_;
  ++delivered_;
  runGiven_ = false;
  if (box_.width <= 0) return;
  if (a < 0 || a >= inputSize_.height || copyCount_ <= 0 || input_->getRowsRemaining() <= 0) {
    copier_->fill(dst, 0, fill_, box_.width);
    // Nothing of this input row shows, for instance with a box wholly to one side, but it is still
    // read so that later calls stay in step with a.
    if (a >= 0 && a < inputSize_.height && input_->getRowsRemaining() > 0)
      input_->getNextRow(row_);
    return;
  }
  input_->getNextRow(row_);
  if (leftFill_ > 0) copier_->fill(dst, 0, fill_, leftFill_);
  copier_->copy(dst, copyStartOut_, row_.getData(), copyStartIn_, copyCount_);
  if (rightFillCount_ > 0) copier_->fill(dst, rightFillStart_, fill_, rightFillCount_);
}

int AlignToBox::getRowsRemaining() const { return valid_ ? box_.height - delivered_ : 0; }

bool AlignToBox::hasRuns() const { return false; }

bool AlignToBox::getNextRun(int& start, int& length) {
  // A second call for the same row returns false; getNextRow and resetRuns clear the flag.
  if (runGiven_) return false;
  runGiven_ = true;
  start = 0;
  length = box_.width;
  return true;
}

int AlignToBox::getRunCount() const { return 1; }

void AlignToBox::resetRuns() { runGiven_ = false; }

bool AlignToBox::isValid() const { return valid_ && ImageFilter::isValid(); }

}  // namespace Oxel
