#pragma once

// A row provider over rows held in memory, for tests that write images.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowProviderInterface.h"

namespace TestCodecs {

using Row = std::vector<std::uint8_t>;

// Delivers the given rows top first, each as given and zero-padded to the
// model's row bytes.
class ImageRowsProvider : public Oxel::RowProviderInterface {
 public:
  ImageRowsProvider(const Oxel::DataModel& model, int width, std::vector<Row> rows)
      : model_(model.clone()), width_(width), rows_(std::move(rows)) {}

  void getNextRow(Oxel::DataBuffer& out) override {
    if (next_ >= rows_.size()) return;
    const Row& row = rows_[next_++];
    std::memset(out.getData(), 0, static_cast<std::size_t>(out.getSize()));
    std::memcpy(out.getData(), row.data(),
                std::min(row.size(), static_cast<std::size_t>(out.getSize())));
  }
  int getRowsRemaining() const override { return static_cast<int>(rows_.size() - next_); }
  Size& getSize(Size& out) const override {
    out.width = width_;
    out.height = static_cast<int>(rows_.size());
    return out;
  }
  const Oxel::DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return false; }
  bool getNextRun(int& start, int& length) override {
    start = 0;
    length = width_;
    return true;
  }
  void resetRuns() override {}
  int getRunCount() const override { return 1; }
  int getRowBytes() const override { return rowBytesForDataType(width_, model_->getDataType()); }
  bool isValid() const override { return true; }

 private:
  std::unique_ptr<Oxel::DataModel> model_;
  int width_;
  std::vector<Row> rows_;
  std::size_t next_ = 0;
};

// RgbaColor words (red in the low byte) of the given red, green, blue triples.
inline Row rgbaRow(const std::vector<std::uint8_t>& triples) {
  Row row;
  for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
    row.insert(row.end(), {triples[i], triples[i + 1], triples[i + 2], 0xFF});
  }
  return row;
}

}  // namespace TestCodecs
