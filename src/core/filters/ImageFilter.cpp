/*
 * Keeps a list of input row providers together with the size and data model that a filter presents
 * to its own reader. Inputs are added first, with a converter put in front where the models
 * differ, and then init or initWithModel sets size and model once. Until then the getters for
 * size, model and row bytes throw. Run queries go to the input only while it is the sole one and
 * has the filter's size.
 */
#include "oxel/ImageFilter.h"

#include <algorithm>
#include <memory>

#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"

namespace Oxel {

namespace {

[[noreturn]] void raiseNotInitialised() {
  raise<ImageFilterException>("Init has not been called", 0);
}

[[noreturn]] void raiseNoValidInputs() { raise<ImageFilterException>("No valid inputs", 1); }

}  // namespace

ImageFilter::ImageFilter() : inputs_(inlineInputs_) {}

ImageFilter::~ImageFilter() {
  // Added providers belong to the filter, converters included.
  for (int i = 0; i < inputCount_; ++i) delete inputs_[i];
  if (inputs_ != inlineInputs_) delete[] inputs_;
  delete model_;
}

Size& ImageFilter::getSize(Size& out) const {
  if (!model_) raiseNotInitialised();
  out = size_;
  return out;
}

const DataModel* ImageFilter::getDataModel() const {
  if (!model_) raiseNotInitialised();
  return model_;
}

int ImageFilter::getRowBytes() const {
  if (!model_) raiseNotInitialised();
  return rowBytesForDataType(size_.width, model_->getDataType());
}

bool ImageFilter::isValid() const {
  if (inputCount_ == 0 || !model_) return false;
  for (int i = 0; i < inputCount_; ++i)
    if (!inputs_[i]->isValid()) return false;
  return true;
}

// Runs are pixel positions within a row, so they hold for this filter only when the dimensions
// agree. A 200 by 50 filter over a 100 by 50 input gets null here, and getNextRun then reports one
// run of 200 pixels.
RowProviderInterface* ImageFilter::singleInputOfSameSize() const {
  if (inputCount_ != 1) return nullptr;
  Size inputSize{};
  inputs_[0]->getSize(inputSize);
  if (inputSize.width != size_.width || inputSize.height != size_.height) return nullptr;
  return inputs_[0];
}

bool ImageFilter::hasRuns() const {
  RowProviderInterface* input = singleInputOfSameSize();
  return input ? input->hasRuns() : false;
}

bool ImageFilter::getNextRun(int& start, int& length) {
  if (RowProviderInterface* input = singleInputOfSameSize())
    return input->getNextRun(start, length);
  start = 0;
  length = size_.width;
  return true;
}

int ImageFilter::getRunCount() const {
  RowProviderInterface* input = singleInputOfSameSize();
  return input ? input->getRunCount() : 1;
}

void ImageFilter::resetRuns() {
  if (inputCount_ == 1) inputs_[0]->resetRuns();
}

// The base changes nothing itself: it hands the value to the first input that is an ImageFilter
// and stops there.
void ImageFilter::convertPixelValue(PixelValue& value) {
  for (int i = 0; i < inputCount_; ++i) {
    if (auto* filter = dynamic_cast<ImageFilter*>(inputs_[i])) {
      filter->convertPixelValue(value);
      return;
    }
  }
}

void ImageFilter::reserveSlot() {
  if (inputCount_ < capacity_) return;
  // Allocated before any member changes, so a throw leaves the list as it was.
  auto grown = std::make_unique<RowProviderInterface*[]>(static_cast<std::size_t>(capacity_) + 5);
  std::copy(inputs_, inputs_ + inputCount_, grown.get());
  if (inputs_ == inlineInputs_) {
    // The inline array is part of the object and is only cleared, while an earlier heap array must
    // be deleted.
    std::fill(inlineInputs_, inlineInputs_ + 5, nullptr);
  } else {
    delete[] inputs_;
  }
  inputs_ = grown.release();
  capacity_ += 5;
}

bool ImageFilter::addInput(RowProviderInterface*& input) {
  if (!input) return false;
  const DataModel* own = input->getDataModel();
  if (!own) {
    // Nothing to compare: the input is added as it is.
    reserveSlot();
    inputs_[inputCount_++] = input;
    return true;
  }
  return addInputAs(input, *own);
}

bool ImageFilter::addInputAs(RowProviderInterface*& input, const DataModel& wanted) {
  if (!input) return false;
  // Reserved before a converter is made, so that no allocation for the list can fail once the
  // converter needs an owner.
  reserveSlot();
  const DataModel* own = input->getDataModel();
  if (!own) return false;
  RowProviderInterface* added = input;
  if (wanted != *own) {
    const auto* wantedSide = dynamic_cast<const ColorModelInterface*>(&wanted);
    const auto* ownSide = dynamic_cast<const ColorModelInterface*>(own);
    if (!wantedSide || !ownSide) return false;
    // The input's own model is asked first, the wanted model only if that one cannot convert. When
    // neither can, the input stays with the caller.
    if (ownSide->canConvertTo(wantedSide)) {
      added = ownSide->createConverterTo(wantedSide, input);
    } else if (wantedSide->canConvertFrom(ownSide)) {
      added = wantedSide->createConverterFrom(ownSide, input);
    } else {
      return false;
    }
    // The models of this library always answer; a foreign one that answers
    // null has taken the input, which is then gone either way.
    if (!added) {
      input = nullptr;
      return false;
    }
  }
  inputs_[inputCount_++] = added;
  // The caller's pointer now names what is in the list, which is the converter if one was made.
  // The filter owns it.
  input = added;
  return true;
}

// Takes the model from the input, so there must be exactly one and it must have a model. The size
// is the filter's own and may differ from the input's.
void ImageFilter::init(const Size& size) {
  if (model_) raise<ImageFilterException>("Init has already been called", 4);
  if (inputCount_ > 1) raise<ImageFilterException>("Too many connected inputs", 3);
  if (inputCount_ == 0) raiseNoValidInputs();
  const DataModel* inputModel = inputs_[0]->getDataModel();
  if (!inputModel) raiseNoValidInputs();
  model_ = inputModel->clone();
  size_ = size;
}

// The model is given, so the number of inputs is not checked here.
void ImageFilter::initWithModel(const Size& size, const DataModel& model) {
  if (model_) raise<ImageFilterException>("Init has already been called", 4);
  model_ = model.clone();
  size_ = size;
}

RowProviderInterface* ImageFilter::getInput(int index) const {
  if (index < 0 || index >= inputCount_) raiseNoValidInputs();
  return inputs_[index];
}

}  // namespace Oxel
