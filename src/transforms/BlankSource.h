#pragma once

#include <memory>

#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

class DataModel;
class PixelCopier;

// Rows of one value: width x height pixels of the model, every one value.
class BlankSource : public RowProviderInterface {
 public:
  // Not valid-checked: a size below 0 counts as 0. A null model is taken as
  // 8-bit plain data.
  BlankSource(int width, int height, PixelValue value, const DataModel* model);
  ~BlankSource() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  void resetRuns() override;
  int getRunCount() const override;
  int getRowBytes() const override;
  // Always true.
  bool isValid() const override;

 private:
  int width_ = 0;
  int rowsRemaining_ = 0;
  int rowBytes_ = 0;
  Size size_{};
  std::unique_ptr<DataModel> model_;
  std::unique_ptr<PixelCopier> copier_;
  PixelValue value_;
  bool runGiven_ = false;
};

}  // namespace Oxel
