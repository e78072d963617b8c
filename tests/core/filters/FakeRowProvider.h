/*
 * Supplies tests with a row source whose answers are fixed in advance, so that a filter forwarding
 * a call can be told from one answering by itself. Every row has the same bytes, and the count of
 * remaining rows falls with each delivery. What happened is written to a ProviderLog owned by the
 * test, which must stay alive until the provider is deleted.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace OxelTest {

// What a fake provider saw; it outlives the provider.
struct ProviderLog {
  int deletions = 0;
  int reads = 0;
  // Calls to getNextRow made when no rows were left; reads counts them too.
  int readsPastEnd = 0;
  int resets = 0;
};

// Delivers the same row bytes (exactly those, nothing more) height times,
// with a fixed model; counts reads and its own deletion.
class FakeRowProvider : public Oxel::RowProviderInterface {
 public:
  FakeRowProvider(const Oxel::DataModel& model, Size size, std::vector<std::uint8_t> row,
                  ProviderLog* log = nullptr)
      : model_(model.clone()),
        size_(size),
        row_(std::move(row)),
        remaining_(size.height),
        log_(log) {}
  FakeRowProvider(const Oxel::DataModel& model, int width, int height, ProviderLog* log)
      : FakeRowProvider(model, Size{width, height}, {}, log) {}
  ~FakeRowProvider() override {
    if (log_) ++log_->deletions;
  }

  void getNextRow(Oxel::DataBuffer& out) override {
    if (log_) ++log_->reads;
    if (remaining_ <= 0) {
      if (log_) ++log_->readsPastEnd;
      return;
    }
    // Copies the smaller of the two sizes: a 3-byte row put into an 8-byte buffer leaves the last
    // 5 bytes as they were.
    std::memcpy(out.getData(), row_.data(),
                std::min<std::size_t>(row_.size(), static_cast<std::size_t>(out.getSize())));
    --remaining_;
  }
  int getRowsRemaining() const override { return remaining_; }
  Size& getSize(Size& out) const override {
    out = size_;
    return out;
  }
  const Oxel::DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return true; }
  // Returns false yet sets a run, an odd pairing that is easy to recognise when a filter forwards
  // the call.
  bool getNextRun(int& start, int& length) override {
    start = 2;
    length = 3;
    return false;
  }
  void resetRuns() override {
    if (log_) ++log_->resets;
  }
  int getRunCount() const override { return 7; }
  int getRowBytes() const override {
    return rowBytesForDataType(size_.width, model_->getDataType());
  }
  bool isValid() const override { return valid; }

  // Public so that a test can turn the input invalid after a filter has taken it.
  bool valid = true;

 private:
  std::unique_ptr<Oxel::DataModel> model_;
  Size size_;
  std::vector<std::uint8_t> row_;
  int remaining_;
  ProviderLog* log_;
};

}  // namespace OxelTest
