#pragma once

#include "oxel/Export.h"
#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

class DataModel;

// Base of every row filter. It owns its inputs (and so the chain below it),
// inserts a model converter when an input is wanted in another model, and
// holds the output model and size. Subclasses implement getNextRow and
// getRowsRemaining.
class OXEL_API ImageFilter : public RowProviderInterface {
 public:
  ImageFilter();
  ImageFilter(const ImageFilter&) = delete;
  ImageFilter& operator=(const ImageFilter&) = delete;
  // Deletes every input and the output model.
  ~ImageFilter() override;

  // Before init these three throw ImageFilterException code 0.
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  int getRowBytes() const override;
  // At least one input, an output model, and every input valid.
  bool isValid() const override;
  // Forwarded when there is exactly one input of the filter's size; otherwise
  // no runs: each row is one run (0, width), and getNextRun answers so every time.
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  int getRunCount() const override;
  void resetRuns() override;

  // Translates a pixel value from the first source's terms into this
  // filter's output terms: passed to the first input that is a filter.
  virtual void convertPixelValue(PixelValue& value);

  // Adds the input in its own model. See addInputAs.
  bool addInput(RowProviderInterface*& input);
  // Adds the input, converted into the wanted model when its model differs.
  // On true the filter owns it, and input points at what was added (the
  // converter, when one was inserted). On false nothing is added and the
  // caller keeps the input.
  bool addInputAs(RowProviderInterface*& input, const DataModel& wanted);
  // Single-input initialisation: a clone of the input's model, the given size.
  void init(const Size& size);
  void initWithModel(const Size& size, const DataModel& model);
  // Throws ImageFilterException code 1 for an index outside 0..count-1.
  RowProviderInterface* getInput(int index) const;
  int getInputCount() const { return inputCount_; }

 private:
  RowProviderInterface* singleInputOfSameSize() const;
  // Makes room for one more input: the slots grow by 5.
  void reserveSlot();

  RowProviderInterface* inlineInputs_[5] = {};
  RowProviderInterface** inputs_;
  int capacity_ = 5;
  int inputCount_ = 0;
  DataModel* model_ = nullptr;
  Size size_{};
};

}  // namespace Oxel
