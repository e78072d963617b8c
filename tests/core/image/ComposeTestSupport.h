/*
 * Makes rows of computed pixels for image tests and turns a provider's rows back into bytes they
 * can compare. A PatternSource asks its function for each pixel of the next row and packs the
 * result with setPixel; readAll drains a provider into one byte vector per row. A source moves
 * forward only, so a second pass over the same pixels needs a new one.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace composetest {

using Bytes = std::vector<std::uint8_t>;

inline Oxel::DataModel plainModel(DataType type) {
  return Oxel::DataModel(SampleFormatUnsigned, type, bitsPerPixelForDataType(type));
}

// One-bit pixels start at the high bit: x = 10 lies in byte 1, shifted right by 7 - 2 = 5. Types
// without a case read as 0.
inline std::uint32_t pixelAt(const std::uint8_t* row, int x, DataType type) {
  switch (type) {
    case DataType1Bit:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case DataType8Bit:
      return row[x];
    case DataType32Bit: {
      // Copied bytewise, as a row pointer need not be aligned for a 32-bit load.
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default:
      return 0;
  }
}

inline void setPixel(std::uint8_t* row, int x, DataType type, std::uint32_t v) {
  switch (type) {
    case DataType1Bit:
      if (v)
        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      else
        row[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
      return;
    case DataType8Bit:
      row[x] = static_cast<std::uint8_t>(v);
      return;
    case DataType32Bit:
      std::memcpy(row + 4 * x, &v, 4);
      return;
    default:
      return;
  }
}

// A source whose pixel (x, y) is f(x, y); it counts the live instances and
// may give every row the same runs.
class PatternSource : public Oxel::RowProviderInterface {
 public:
  using Pattern = std::function<std::uint32_t(int, int)>;
  PatternSource(const Oxel::DataModel& model, Size size, Pattern f,
                std::vector<std::pair<int, int>> runs = {})
      : model_(model.clone()), size_(size), f_(std::move(f)), runs_(std::move(runs)) {
    ++live;
  }
  ~PatternSource() override { --live; }
  void getNextRow(Oxel::DataBuffer& out) override {
    // Clears the padding too, so that whole rows can be compared, and gives the 1-bit case a known
    // start.
    std::memset(out.getData(), 0, static_cast<std::size_t>(getRowBytes()));
    for (int x = 0; x < size_.width; ++x)
      setPixel(out.getData(), x, model_->getDataType(), f_(x, row_));
    ++row_;
    nextRun_ = 0;
  }
  int getRowsRemaining() const override { return size_.height - row_; }
  Size& getSize(Size& out) const override { return out = size_; }
  const Oxel::DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return !runs_.empty(); }
  bool getNextRun(int& start, int& length) override {
    // Without runs this gives the full width on every call and does not return false, so a loop
    // that waits for false would not end.
    if (runs_.empty()) {
      start = 0;
      length = size_.width;
      return true;
    }
    if (nextRun_ >= static_cast<int>(runs_.size())) return false;
    start = runs_[nextRun_].first;
    length = runs_[nextRun_].second;
    ++nextRun_;
    return true;
  }
  void resetRuns() override { nextRun_ = 0; }
  int getRunCount() const override { return runs_.empty() ? 1 : static_cast<int>(runs_.size()); }
  int getRowBytes() const override { return rowBytesForDataType(size_.width, model_->getDataType()); }
  bool isValid() const override { return true; }

  // Shared by all instances: a test that checks for leaks compares it before and after.
  static inline int live = 0;

 private:
  std::unique_ptr<Oxel::DataModel> model_;
  Size size_;
  Pattern f_;
  std::vector<std::pair<int, int>> runs_;
  int row_ = 0;
  int nextRun_ = 0;
};

// Every row of a provider, which is deleted when owned.
inline std::vector<Bytes> readAll(Oxel::RowProviderInterface* provider, bool owned = true) {
  // Holds the provider from the start, so an owned one is deleted even if a read throws.
  std::unique_ptr<Oxel::RowProviderInterface> holder(owned ? provider : nullptr);
  std::vector<Bytes> rows;
  Oxel::DataBuffer row(provider->getRowBytes());
  while (provider->getRowsRemaining() > 0) {
    provider->getNextRow(row);
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
  }
  return rows;
}

// A 8-bit source of pixel 10 * y + x.
inline PatternSource* pattern8(Size size) {
  return new PatternSource(plainModel(DataType8Bit), size, [](int x, int y) { return 10 * y + x; });
}

}  // namespace composetest
