/*
 * Checks that AlignToBox shows an input image through a box of a given size and offset, and that
 * BlankSource delivers rows of a single value. Each placement test feeds known rows in through a
 * RowListProvider, draws the result out with pullRows and compares the leading bytes of the rows,
 * since a row buffer can be longer than its pixels. A negative offset moves the input right or
 * down and leaves fill before it; a positive one cuts its left or top. Arguments that cannot
 * describe a box must give an invalid filter that has no input and no rows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataModel.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"
#include "transforms/AlignToBox.h"
#include "transforms/BlankSource.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;

// A width x height gray image with pixel (x, y) = 10 * y + x + 1 (never 0).
std::vector<RowListProvider::Row> grayImage(int width, int height) {
  // For the 6 x 4 input used below the values run from 1 to 36, so a fill of 0 can't be mistaken
  // for a pixel and a shifted row or column shows up as a different number.
  std::vector<RowListProvider::Row> rows;
  for (int y = 0; y < height; ++y) {
    RowListProvider::Row row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<std::uint8_t>(10 * y + x + 1));
    rows.push_back(row);
  }
  return rows;
}

PixelValue grayFill(int level) {
  PixelValue fill(PixelTypeGray);
  fill.value[0] = static_cast<std::uint8_t>(level);
  return fill;
}

// Output (x, y) shows input (x + offset.x, y + offset.y), else the fill.
TEST(AlignToBox, PlacesTheInputAtItsOffsetAndFillsTheRest) {
  struct Case {
    const char* name;
    Offset offset;
    Size box;
  };
  const Size in{6, 4};
  // Offset and box size are independent. With offset -3 and width 12, columns 0 to 2 are fill, 3
  // to 8 show the six input columns and 9 to 11 are fill again. With offset 2 and width 3 just
  // input columns 2 to 4 appear.
  const Case cases[] = {
      {"same box", {0, 0}, {6, 4}},
      {"3 left and 2 above", {-3, -2}, {9, 6}},
      {"margins on both sides", {-3, -1}, {12, 7}},
      {"cut on the left", {5, 0}, {6, 4}},
      {"cut on both sides", {2, 1}, {3, 2}},
      {"inside, margins right", {1, 2}, {9, 5}},
      {"below the input", {0, 4}, {6, 3}},
      {"far below", {0, 40}, {6, 2}},
      {"right of the input", {6, 0}, {4, 4}},
      {"left of the input", {-20, 0}, {8, 2}},
      {"wide box left margin only", {-1, 0}, {30, 4}},
      {"empty box", {0, 0}, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = grayImage(in.width, in.height);
    int reads = 0;
    // The provider counts its reads in this variable, which has to outlive the box.
    AlignToBox box(new RowListProvider(RgbGrayModel(), in.width, input, &reads), &c.offset, &c.box,
                   grayFill(0));
    ASSERT_TRUE(box.isValid());
    Size size{};
    EXPECT_EQ(box.getSize(size), c.box);
    EXPECT_EQ(box.getRowsRemaining(), c.box.height);
    const auto rows = pullRows(box);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.box.height));
    for (int y = 0; y < c.box.height; ++y) {
      Bytes expected;
      for (int x = 0; x < c.box.width; ++x) {
        const int ix = x + c.offset.x;
        const int iy = y + c.offset.y;
        expected.push_back(ix >= 0 && ix < in.width && iy >= 0 && iy < in.height
                               ? input[static_cast<std::size_t>(iy)][static_cast<std::size_t>(ix)]
                               : 0);
      }
      EXPECT_EQ(Bytes(rows[static_cast<std::size_t>(y)].begin(),
                      rows[static_cast<std::size_t>(y)].begin() + c.box.width),
                expected)
          << "row " << y;
    }
    // Rows above or below the input must come from the fill alone, so even the box far below may
    // not ask for more than the four rows there are.
    EXPECT_LE(reads, in.height);
    // The copied span has to end inside the input row and the three spans together inside the
    // output row, or the copy would touch memory beyond a buffer.
    EXPECT_LE(box.getCopyStartInput() + box.getCopyCount(), in.width);
    EXPECT_LE(box.getLeftFill() + box.getCopyCount() + box.getRightFillCount(), c.box.width);
  }
}

TEST(AlignToBox, WritesTheFillValueAndOneRunPerRow) {
  const Offset offset{-2, -1};
  const Size boxSize{5, 3};
  AlignToBox box(new RowListProvider(RgbGrayModel(), 2, grayImage(2, 2)), &offset, &boxSize,
                 grayFill(0xAB));
  const auto rows = pullRows(box);
  ASSERT_EQ(rows.size(), 3u);
  // Offset y = -1 puts box row 0 above the input, so it is all fill. Box row 1 shows input row 0
  // behind two fill columns, with one more fill column after it.
  EXPECT_EQ(Bytes(rows[0].begin(), rows[0].begin() + 5), (Bytes{0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(Bytes(rows[1].begin(), rows[1].begin() + 5), (Bytes{0xAB, 0xAB, 1, 2, 0xAB}));
  int start = -1;
  int length = -1;
  // Margins belong to the run as well: it spans all five columns, not just the two copied ones,
  // and the second call reports the end.
  EXPECT_TRUE(box.getNextRun(start, length));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 5);
  EXPECT_FALSE(box.getNextRun(start, length));
  DataBuffer after(8);
  after.getData()[0] = 0x5A;
  box.getNextRow(after);
  EXPECT_EQ(after.getData()[0], 0x5A) << "a pull after the last row writes nothing";
}

TEST(AlignToBox, PaletteInputWithAnRgbFillComesOutAsRgb) {
  const RgbaColor entries[2] = {RgbaColor(10, 20, 30, 255), RgbaColor(200, 100, 50, 255)};
  const RgbPaletteModel palette(2, entries);
  const Offset offset{-1, 0};
  const Size boxSize{3, 1};
  PixelValue fill(PixelTypeRgb);
  // The alpha of 0 differs from that of both palette entries, so the check on pixel 0 also proves
  // that the fill's fourth byte is kept.
  fill.setWord32(RgbaColor(1, 2, 3, 0).value);
  AlignToBox box(new RowListProvider(palette, 2, {Bytes{1, 0}}), &offset, &boxSize, fill);
  ASSERT_TRUE(box.isValid());
  const DataModel* model = box.getDataModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->getPixelType(), PixelTypeRgb);
  EXPECT_EQ(model->getDataType(), DataType32Bit);
  const auto rows = pullRows(box);
  ASSERT_EQ(rows.size(), 1u);
  std::uint32_t pixels[3];
  // Three 32-bit pixels are copied out of the byte row, which avoids reading it through a pointer
  // of another type. Indices 1 and 0 must arrive as colours, one column to the right.
  std::memcpy(pixels, rows[0].data(), sizeof pixels);
  EXPECT_EQ(RgbaColor(pixels[0]), RgbaColor(1, 2, 3, 0));
  EXPECT_EQ(RgbaColor(pixels[1]), entries[1]);
  EXPECT_EQ(RgbaColor(pixels[2]), entries[0]);

  // A palette fill keeps the palette input as it is.
  PixelValue index(PixelTypePalette);
  index.value[0] = 1;
  AlignToBox kept(new RowListProvider(palette, 2, {Bytes{0, 0}}), &offset, &boxSize, index);
  EXPECT_EQ(kept.getDataModel()->getPixelType(), PixelTypePalette);
  EXPECT_EQ(pullRows(kept)[0][0], 1);
}

TEST(AlignToBox, OneBitRowsKeepTheirBitPositions) {
  const Offset offset{-3, 0};
  const Size boxSize{16, 1};
  PixelValue one(PixelTypeBitonal);
  one.value[0] = 1;
  // Input 0b10110000 (4 pixels: 1011), placed at column 3 over a fill of 1.
  AlignToBox box(new RowListProvider(BitonalModel(), 4, {Bytes{0xB0}}), &offset, &boxSize, one);
  const auto rows = pullRows(box);
  ASSERT_EQ(rows.size(), 1u);
  // The leftmost pixel is the highest bit. Three fill bits, the input's 1011 and one fill bit make
  // 11110111, and the second byte lies wholly in the right margin.
  EXPECT_EQ(rows[0][0], 0xF7);  // 111 1011 1
  EXPECT_EQ(rows[0][1], 0xFF);
}

TEST(AlignToBox, RefusesMissingArguments) {
  const Offset offset{0, 0};
  const Size boxSize{2, 2};
  const Size negative{-1, 2};
  // This provider lives on the stack, so a box that refuses its arguments must neither delete it
  // nor keep it as input.
  RowListProvider input(RgbGrayModel(), 2, grayImage(2, 2));
  {
    AlignToBox box(&input, nullptr, &boxSize, grayFill(0));
    EXPECT_FALSE(box.isValid());
    EXPECT_EQ(box.getInputCount(), 0);
  }
  {
    AlignToBox box(&input, &offset, nullptr, grayFill(0));
    EXPECT_FALSE(box.isValid());
  }
  {
    AlignToBox box(&input, &offset, &negative, grayFill(0));
    EXPECT_FALSE(box.isValid());
    EXPECT_EQ(box.getRowsRemaining(), 0);
  }
  // None of the refused boxes may have pulled a row from the shared input.
  EXPECT_EQ(input.getRowsRemaining(), 2);
}

TEST(BlankSource, DeliversRowsOfOneValue) {
  PixelValue gray(PixelTypeGray);
  gray.value[0] = 128;
  const RgbGrayModel model;
  BlankSource blank(3, 2, gray, &model);
  EXPECT_TRUE(blank.isValid());
  Size size{};
  EXPECT_EQ(blank.getSize(size), (Size{3, 2}));
  // Three gray pixels need 3 bytes, but the row is padded to 8, which is why the row check below
  // stops after the third byte.
  EXPECT_EQ(blank.getRowBytes(), 8);
  // The source must hold a model object of its own, so the caller's may go away first.
  EXPECT_NE(blank.getDataModel(), &model);
  EXPECT_EQ(blank.getDataModel()->getPixelType(), PixelTypeGray);
  const auto rows = pullRows(blank);
  ASSERT_EQ(rows.size(), 2u);
  for (const Bytes& row : rows) EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), (Bytes{128, 128, 128}));
  EXPECT_EQ(blank.getRowsRemaining(), 0);

  PixelValue rgb(PixelTypeRgb);
  rgb.setWord32(0x11223344);
  const RgbModel rgbModel;
  BlankSource colour(2, 1, rgb, &rgbModel);
  const auto rgbRows = pullRows(colour);
  ASSERT_EQ(rgbRows.size(), 1u);
  // The word is stored lowest byte first, so 0x11223344 starts with 0x44, once for each of the two
  // pixels.
  EXPECT_EQ(Bytes(rgbRows[0].begin(), rgbRows[0].begin() + 8),
            (Bytes{0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11}));
  int start = -1;
  int length = -1;
  EXPECT_TRUE(colour.getNextRun(start, length));
  EXPECT_EQ(length, 2);
}

}  // namespace
