/*
 * Checks where ReorientFilter puts each pixel for codes 0 to 7 and how it rejects other codes.
 * Small gray images whose pixel values encode their own coordinates go in through a
 * RowListProvider, and pullRows drains the filter, so a misplaced pixel shows up as a wrong value.
 * Validity and size are checked before the rows are pulled. Code 0 must work without a temporary
 * image, while codes 1 to 7 must have one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "core/session/SessionFixture.h"
#include "oxel/Exceptions.h"
#include "oxel/RgbGrayModel.h"
#include "transforms/ReorientFilter.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;

class ReorientFilterTest : public SessionTest {};

// A width x height gray image with pixel (x, y) = 16 * y + x.
std::vector<RowListProvider::Row> image(int width, int height) {
  // Values stay distinct only up to 16 columns and 16 rows: pixel (4, 2) is 36, but with 17
  // columns (16, 0) and (0, 1) would both be 16.
  std::vector<RowListProvider::Row> rows;
  for (int y = 0; y < height; ++y) {
    RowListProvider::Row row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<std::uint8_t>(16 * y + x));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ReorientFilterTest, CodeZeroPassesRowsThrough) {
  const auto rows = image(5, 3);
  ReorientFilter filter(new RowListProvider(RgbGrayModel(), 5, rows), 0);
  ASSERT_TRUE(filter.isValid());
  EXPECT_EQ(filter.getTemporaryImage(), nullptr);
  Size size{};
  EXPECT_EQ(filter.getSize(size), (Size{5, 3}));
  const auto out = pullRows(filter);
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t y = 0; y < 3; ++y) EXPECT_EQ(Bytes(out[y].begin(), out[y].begin() + 5), rows[y]);
}

TEST_F(ReorientFilterTest, CodesOutsideTheEightAreNotValid) {
  for (int code : {-1, 8, 100}) {
    SCOPED_TRACE(code);
    // Must outlive the input, which holds its address. The count is already 1 while the rejected
    // filter is in scope, so the input is freed without waiting for the filter's destructor.
    int deletions = 0;
    auto* input = new RowListProvider(RgbGrayModel(), 2, image(2, 2));
    input->deletions = &deletions;
    ReorientFilter filter(input, code);
    EXPECT_FALSE(filter.isValid());
    EXPECT_EQ(filter.getRowsRemaining(), 0);
    EXPECT_EQ(deletions, 1);
  }
}

// An oriented paste with code k puts input pixel (c, r) at the image pixel
// an oriented read with code k delivers at (c, r) of the whole W x H image.
TEST_F(ReorientFilterTest, EightCodesMatchTheReferenceLayouts) {
  const int w = 5;
  const int h = 3;
  const auto rows = image(w, h);
  for (int code = 1; code <= 7; ++code) {
    SCOPED_TRACE(code);
    std::unique_ptr<ReorientFilter> filter;
    try {
      filter = std::make_unique<ReorientFilter>(new RowListProvider(RgbGrayModel(), w, rows), code);
    } catch (OXELException* e) {
      // The exception arrives as a pointer, which owned takes over. Both GTEST_SKIP and FAIL
      // return from the whole test, so the remaining codes are not tried.
      CaughtException owned(e);
      const std::string message = static_cast<const char*>(e->getMessage().getData());
      if (message.find("not available in this build") != std::string::npos)
        GTEST_SKIP() << "the tiled image has no oriented paste yet: " << message;
      FAIL() << message;
    }
    ASSERT_TRUE(filter->isValid());
    EXPECT_NE(filter->getTemporaryImage(), nullptr);
    // Codes 4 to 7 exchange the axes, so the 5 x 3 input comes out 3 wide and 5 high.
    const int W = code >= 4 ? h : w;
    const int H = code >= 4 ? w : h;
    Size size{};
    EXPECT_EQ(filter->getSize(size), (Size{W, H}));
    std::vector<Bytes> expected(static_cast<std::size_t>(H), Bytes(static_cast<std::size_t>(W)));
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        // With code 5, input pixel (1, 0) goes to x = 3 - 1 - 0 = 2, y = 1: the top row becomes
        // the right column, read downwards.
        int x = c, y = r;
        switch (code) {
          case 1: x = W - 1 - c; break;
          case 2: y = H - 1 - r; break;
          case 3: x = W - 1 - c; y = H - 1 - r; break;
          case 4: x = r; y = c; break;
          case 5: x = W - 1 - r; y = c; break;
          case 6: x = r; y = H - 1 - c; break;
          case 7: x = W - 1 - r; y = H - 1 - c; break;
        }
        expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      }
    }
    const auto out = pullRows(*filter);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y)
      EXPECT_EQ(Bytes(out[static_cast<std::size_t>(y)].begin(), out[static_cast<std::size_t>(y)].begin() + W),
                expected[static_cast<std::size_t>(y)])
          << "row " << y;
  }
}

}  // namespace
