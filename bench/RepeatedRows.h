/*
 * Feeds benchmarks with image rows at little more than the cost of a memcpy. The constructor
 * builds one row, and getNextRow copies it out until the height is used up. The count is not
 * reset, so an object serves a single pass.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace BenchRows {

using namespace Oxel;

// The same patterned row, height times.
class RepeatedRows : public RowProviderInterface {
 public:
  // The model is cloned, so callers may pass a temporary. The model and width must be set before
  // getRowBytes is called in the body.
  RepeatedRows(const DataModel& model, int width, int height)
      : model_(model.clone()), width_(width), height_(height), remaining_(height) {
    row_.resize(static_cast<std::size_t>(getRowBytes()));
    for (std::size_t i = 0; i < row_.size(); ++i) row_[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Arbitrary bytes could form NaN or huge floats, so float rows get 0 to 96 repeating instead;
    // sample 100 is 3.
    if (model.getSampleFormat() == SampleFormatFloat) {
      auto* samples = reinterpret_cast<float*>(row_.data());
      for (int i = 0; i < width; ++i) samples[i] = static_cast<float>(i % 97);
    }
  }
  void getNextRow(DataBuffer& out) override {
    // Past the last row the caller's buffer is left as it was.
    if (remaining_ <= 0) return;
    std::memcpy(out.getData(), row_.data(), row_.size());
    --remaining_;
  }
  int getRowsRemaining() const override { return remaining_; }
  Size& getSize(Size& out) const override {
    out = Size{width_, height_};
    return out;
  }
  const DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return false; }
  bool getNextRun(int&, int&) override { return false; }
  void resetRuns() override {}
  int getRunCount() const override { return 1; }
  int getRowBytes() const override { return rowBytesForDataType(width_, model_->getDataType()); }
  bool isValid() const override { return true; }

 private:
  std::unique_ptr<DataModel> model_;
  int width_, height_, remaining_;
  std::vector<std::uint8_t> row_;
};

}  // namespace BenchRows
