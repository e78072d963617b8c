#pragma once

// Images in memory for the shear and rotation tests.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowProviderInterface.h"

namespace ShearTest {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

// Rows of width pixels of bytesPerPixel bytes; pixel(x, y, bytes) writes one.
inline Rows makeRows(int width, int height, int bytesPerPixel,
                     const std::function<void(int, int, std::uint8_t*)>& pixel) {
  Rows rows(static_cast<std::size_t>(height),
            Bytes(static_cast<std::size_t>(width) * bytesPerPixel));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixel(x, y, rows[static_cast<std::size_t>(y)].data() + static_cast<std::size_t>(x) * bytesPerPixel);
  return rows;
}

// An RGBA word per pixel.
inline Rows rgbRows(int width, int height,
                    const std::function<std::uint32_t(int, int)>& color) {
  return makeRows(width, height, 4, [&](int x, int y, std::uint8_t* p) {
    const std::uint32_t word = color(x, y);
    std::memcpy(p, &word, 4);
  });
}

inline Rows grayRows(int width, int height, const std::function<int(int, int)>& level) {
  return makeRows(width, height, 1, [&](int x, int y, std::uint8_t* p) {
    *p = static_cast<std::uint8_t>(level(x, y));
  });
}

// A provider over the rows that counts its deletion.
inline OxelTest::RowListProvider* provider(const Oxel::DataModel& model, int width, Rows rows,
                                           int* deletions = nullptr) {
  auto* p = new OxelTest::RowListProvider(model, width, std::move(rows));
  p->deletions = deletions;
  return p;
}

// Every row of the provider, cut to width * bytesPerPixel bytes.
inline Rows pullAll(Oxel::RowProviderInterface& rows, int bytesPerPixel) {
  Size size{};
  rows.getSize(size);
  const auto pulled = OxelTest::pullRows(rows);
  Rows out;
  for (const auto& row : pulled)
    out.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(size.width) * bytesPerPixel);
  return out;
}

// Claims a size and a model but holds no rows: for size checks that must
// refuse before any row is read or any window allocated.
class ClaimedSizeProvider : public Oxel::RowProviderInterface {
 public:
  ClaimedSizeProvider(const Oxel::DataModel& model, Size size, int* deletions)
      : model_(model.clone()), size_(size), deletions_(deletions) {}
  ~ClaimedSizeProvider() override {
    if (deletions_) ++*deletions_;
  }
  void getNextRow(Oxel::DataBuffer&) override { ++reads; }
  int getRowsRemaining() const override { return size_.height; }
  Size& getSize(Size& out) const override {
    out = size_;
    return out;
  }
  const Oxel::DataModel* getDataModel() const override { return model_.get(); }
  bool hasRuns() const override { return false; }
  bool getNextRun(int&, int&) override { return false; }
  void resetRuns() override {}
  int getRunCount() const override { return 1; }
  int getRowBytes() const override { return rowBytesForDataType(size_.width, model_->getDataType()); }
  bool isValid() const override { return true; }

  int reads = 0;

 private:
  std::unique_ptr<Oxel::DataModel> model_;
  Size size_;
  int* deletions_;
};

inline PixelValue grayValue(int level) {
  PixelValue v(PixelTypeGray);
  v.value[0] = static_cast<std::uint8_t>(level);
  return v;
}

inline PixelValue rgbValue(std::uint32_t word) {
  PixelValue v(PixelTypeRgb);
  v.setWord32(word);
  return v;
}

}  // namespace ShearTest
