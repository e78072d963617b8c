/*
 * Exercises the helpers that prepare a source for pasting: a bounds test, a transparency test on
 * data models, a filter that crops rows to the image, and a mapper that replaces alpha with one
 * key colour. The filter and the mapper each wrap a row provider and are read as providers
 * themselves, so the tests compare the rows that come out with the pattern that went in. The
 * mapper must also convert single pixel values by the same rule as its rows.
 */
#include "core/image/PasteHelpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/image/ComposeTestSupport.h"
#include "core/session/SessionFixture.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"

namespace {

using namespace composetest;

class PasteHelpersTest : public SessionTest {};

// The region has to fit as a whole; partial overlap counts as outside. At (0, 7) with height 2,
// the last row would be 8, one past the image's last row 7.
TEST(ClipRegionToImage, NeedsBothCornersInside) {
  struct Case {
    Offset at;
    Size size;
    bool inside;
  };
  const Case cases[] = {{{0, 0}, {8, 8}, true},   {{7, 7}, {1, 1}, true},  {{1, 0}, {8, 8}, false},
                        {{-1, 0}, {2, 2}, false}, {{0, 7}, {1, 2}, false}};
  for (const Case& c : cases) EXPECT_EQ(Oxel::clipRegionToImage(Size{8, 8}, c.size, c.at), c.inside);
}

TEST_F(PasteHelpersTest, TransparencyOfModels) {
  Oxel::RgbPaletteModel palette(16);
  Oxel::RgbGrayModel gray;
  EXPECT_TRUE(Oxel::modelHasTransparency(Oxel::RgbModel()));
  EXPECT_FALSE(Oxel::modelHasTransparency(Oxel::RgbModel(24)));
  EXPECT_FALSE(Oxel::modelHasTransparency(palette));
  EXPECT_FALSE(Oxel::modelHasTransparency(gray));
  EXPECT_FALSE(Oxel::modelHasTransparency(plainModel(DataType32Bit)));
  // The same two models reported no transparency above; a single entry with alpha 0 is enough to
  // change the answer.
  palette.setEntryAlpha(9, 0);
  gray.setAlpha(200, 0);
  EXPECT_TRUE(Oxel::modelHasTransparency(palette));
  EXPECT_TRUE(Oxel::modelHasTransparency(gray));
}

TEST_F(PasteHelpersTest, InputClipCropsToTheImage) {
  const Box image(Offset{0, 0}, Size{8, 8});
  // The filter's constructor shrinks this box in place. Columns -3 to 6 become 0 to 6, and rows 5
  // to 14 become 5 to 7, leaving 7 by 3.
  Box region(Offset{-3, 5}, Size{10, 10});
  Oxel::InputClipFilter clip(image, pattern8(Size{10, 10}), region);
  ASSERT_TRUE(clip.isValid());
  EXPECT_EQ(region.min, (Offset{0, 5}));
  EXPECT_EQ(region.getSize(), (Size{7, 3}));
  Size size;
  clip.getSize(size);
  EXPECT_EQ(size, (Size{7, 3}));
  const auto rows = readAll(&clip, false);
  ASSERT_EQ(rows.size(), 3u);
  // Three source columns fall left of the image, so output column x comes from source column x +
  // 3, while no rows are skipped at the top. The last row therefore starts at 10 * 2 + 0 + 3 = 23.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(rows[2][x], 10 * 2 + x + 3);
}

TEST_F(PasteHelpersTest, InputClipValidity) {
  struct Case {
    Offset at;
    bool valid;
  };
  // Entirely to the right; one shared column; one shared row; above.
  const Case cases[] = {{{8, 0}, false}, {{7, 2}, true}, {{-9, -9}, true}, {{0, -10}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    Box region(c.at, Size{10, 10});
    Oxel::InputClipFilter clip(Box(Offset{0, 0}, Size{8, 8}), pattern8(Size{10, 10}), region);
    EXPECT_EQ(clip.isValid(), c.valid);
    if (c.valid) {
      // The remaining rows follow the cropped box: 6 for the region at (7, 2), rows 2 to 7, and 1
      // for the one at (-9, -9), which overlaps the image only in pixel (0, 0).
      EXPECT_EQ(clip.getRowsRemaining(), region.getSize().height);
    }
  }
}

// Entries 5 and 9 are both transparent. The lower index becomes the key and 9 is rewritten to it,
// so one index stands for transparency; the other indices pass through.
TEST_F(PasteHelpersTest, KeyMapperFoldsTransparentPaletteEntriesIntoTheFirst) {
  Oxel::RgbPaletteModel palette(16);
  palette.setEntryAlpha(5, 0);
  palette.setEntryAlpha(9, 0);
  Oxel::KeyColorMapper mapper(new PatternSource(palette, Size{16, 1}, [](int x, int) { return x; }));
  EXPECT_EQ(mapper.getKeyColor().value[0], 5);
  const auto rows = readAll(&mapper, false);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(rows[0][x], x == 9 ? 5 : x);
  PixelValue v(PixelTypePalette);
  v.value[0] = 9;
  mapper.convertPixelValue(v);
  EXPECT_EQ(v.value[0], 5);
}

TEST_F(PasteHelpersTest, KeyMapperFoldsAlphaOfRgbPixels) {
  struct Case {
    std::uint32_t in, out;
  };
  // Zero alpha becomes the key 0x00000100 whatever the colour, and any other alpha becomes 0xFF. A
  // visible pixel with the key's own colour bits, such as 0x7F000100, moves to 0xFF000000, so the
  // key's colour stays reserved for transparent pixels.
  const Case cases[] = {{0x80123456, 0xFF123456}, {0x00ABCDEF, 0x00000100}, {0x00000100, 0x00000100},
                        {0x7F000100, 0xFF000000}, {0xFF000100, 0xFF000000}};
  const Oxel::RgbModel rgba;
  const int n = static_cast<int>(std::size(cases));
  Oxel::KeyColorMapper mapper(new PatternSource(rgba, Size{n, 1}, [&](int x, int) { return cases[x].in; }));
  EXPECT_EQ(mapper.getKeyColor().getWord32(), 0x00000100u);
  const auto rows = readAll(&mapper, false);
  for (int i = 0; i < n; ++i) EXPECT_EQ(pixelAt(rows[0].data(), i, DataType32Bit), cases[i].out) << i;
  PixelValue v(PixelTypeRgb);
  v.setWord32(0x00FF0000);
  mapper.convertPixelValue(v);
  EXPECT_EQ(v.getWord32(), 0x00000100u);
  v.setWord32(0xFF000100);
  mapper.convertPixelValue(v);
  EXPECT_EQ(v.getWord32(), 0xFF000000u);
  // 24-bit RGB has no alpha: nothing changes.
  Oxel::KeyColorMapper opaque(new PatternSource(Oxel::RgbModel(24), Size{1, 1}, [](int, int) { return 0x000000u; }));
  EXPECT_FALSE(opaque.isActive());
}

}  // namespace
