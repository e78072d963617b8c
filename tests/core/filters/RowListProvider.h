#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace OxelTest {

// Delivers the given rows in order, each padded with zeros to the row bytes
// of its model, and optionally the runs of each row. Counts the rows read
// (also through a counter that outlives it) and writes exactly getRowBytes.
class RowListProvider : public Oxel::RowProviderInterface {
 public:
  using Row = std::vector<std::uint8_t>;
  using Runs = std::vector<std::pair<int, int>>;

  RowListProvider(const Oxel::DataModel& model, int width, std::vector<Row> rows,
                  int* readCounter = nullptr)
      : model_(model.clone()), width_(width), rows_(std::move(rows)), reads_(readCounter) {}
  ~RowListProvider() override {
    if (deletions) ++*deletions;
  }

  // Runs (start, length) of each row, in row order.
  void setRuns(std::vector<Runs> runs) { runs_ = std::move(runs); }

  void getNextRow(Oxel::DataBuffer& out) override {
    if (reads_) ++*reads_;
    if (next_ >= static_cast<int>(rows_.size())) return;
    const int bytes = getRowBytes();
    if (out.getSize() < bytes) out.resize(bytes);
    std::memset(out.getData(), 0, static_cast<std::size_t>(bytes));
    const Row& row = rows_[static_cast<std::size_t>(next_)];
    if (!row.empty())
      std::memcpy(out.getData(), row.data(), std::min<std::size_t>(row.size(), bytes));
    current_ = next_++;
    run_ = 0;
  }
  int getRowsRemaining() const override { return static_cast<int>(rows_.size()) - next_; }
  Size& getSize(Size& out) const override {
    out = Size{width_, static_cast<int>(rows_.size())};
    return out;
  }
  const Oxel::DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return !runs_.empty(); }
  bool getNextRun(int& start, int& length) override {
    const Runs& runs = currentRuns();
    if (run_ >= runs.size()) return false;
    start = runs[run_].first;
    length = runs[run_].second;
    ++run_;
    return true;
  }
  void resetRuns() override { run_ = 0; }
  int getRunCount() const override { return static_cast<int>(currentRuns().size()); }
  int getRowBytes() const override {
    return rowBytesForDataType(width_, model_->getDataType());
  }
  bool isValid() const override { return true; }

  // Counts the provider's deletion when set.
  int* deletions = nullptr;

 private:
  const Runs& currentRuns() const {
    static const Runs none;
    if (current_ < 0 || current_ >= static_cast<int>(runs_.size())) return none;
    return runs_[static_cast<std::size_t>(current_)];
  }

  std::unique_ptr<Oxel::DataModel> model_;
  int width_;
  std::vector<Row> rows_;
  std::vector<Runs> runs_;
  int* reads_;
  int next_ = 0;
  int current_ = -1;
  std::size_t run_ = 0;
};

// Pulls every remaining row of a provider, each as getRowBytes bytes (at
// most as many rows as its height, so a miscounting provider cannot hang).
inline std::vector<std::vector<std::uint8_t>> pullRows(Oxel::RowProviderInterface& rows) {
  std::vector<std::vector<std::uint8_t>> out;
  Oxel::DataBuffer buffer(rows.getRowBytes());
  Size size{};
  rows.getSize(size);
  for (int y = 0; y < size.height && rows.getRowsRemaining() > 0; ++y) {
    rows.getNextRow(buffer);
    out.emplace_back(buffer.getData(), buffer.getData() + rows.getRowBytes());
  }
  return out;
}

}  // namespace OxelTest
