/*
 * Checks the 32-bit blitters that treat alpha specially: transparent copiers and stitchers, and
 * blenders that mix by opacity. Transparent variants leave the destination alone where the source
 * alpha is 0, while blenders change the colour channels and keep the destination's alpha. The
 * blend splitters combine both rules with mirroring.
 */
#include "runtime/blit/RgbaBlitters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/blit/BlitterFactory.h"

namespace {

using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t rgba(int r, int g, int b, int a) { return RgbaColor(r, g, b, a).value; }

const PixelValue rgbKey(PixelTypeRgb);

TEST(RgbaBlitters, TransparentCopierAndStitchersSkipAlphaZero) {
  // The middle pixel has a colour but alpha 0 and is skipped; the last has alpha 1 and is copied
  // whole, so alpha only decides and does not mix.
  const Words src = {rgba(1, 2, 3, 255), rgba(9, 9, 9, 0), rgba(4, 5, 6, 1)};
  const std::uint32_t background = rgba(7, 7, 7, 7);

  std::unique_ptr<Oxel::PixelCopier> copier(createPixelCopier(DataType32Bit, true, &rgbKey));
  Words dst(3, background);
  copier->copy(dst.data(), 0, src.data(), 0, 3);
  EXPECT_EQ(dst, (Words{src[0], background, src[2]}));

  std::unique_ptr<Oxel::RowStitcher> mirrored(createRowStitcher(DataType32Bit, 1, true, &rgbKey));
  Words row(3, background);
  mirrored->setSourceLine(0, 0);
  mirrored->setDestination(row.data(), 0, 3);
  mirrored->stitch(src.data(), 0, 3);
  EXPECT_EQ(row, (Words{src[2], background, src[0]}));

  // A tile of 3 lines of 2 pixels, column 1.
  const Words tile = {0, src[0], 0, src[1], 0, src[2]};
  std::unique_ptr<Oxel::RowStitcher> column(createRowStitcher(DataType32Bit, 2, true, &rgbKey));
  row.assign(3, background);
  // A line is two 4-byte pixels, so the length is 8 bytes, while column 1 is counted in pixels.
  column->setSourceLine(2 * 4, 1);
  column->setDestination(row.data(), 0, 3);
  column->stitch(tile.data(), 0, 3);
  EXPECT_EQ(row, (Words{src[0], background, src[2]}));
}

struct BlendCase {
  int opacity;
  std::uint32_t src, dst, expected;
};

TEST(RgbaBlitters, BlenderMixesColourAndKeepsAlpha) {
  // Each product is truncated before the sum. At opacity 128, red is trunc(128 * 200 / 255) = 100
  // plus trunc(127 * 100 / 255) = 49, giving 149. Opacities outside 0 to 255 act like the nearer
  // end, so 300 copies the colour and -5 leaves the target.
  const BlendCase cases[] = {
      {255, rgba(200, 10, 0, 30), rgba(100, 50, 255, 77), rgba(200, 10, 0, 77)},
      {0, rgba(200, 10, 0, 30), rgba(100, 50, 255, 77), rgba(100, 50, 255, 77)},
      // A = trunc(128 i / 255), B = trunc(127 i / 255).
      {128, rgba(200, 255, 1, 30), rgba(100, 255, 254, 77), rgba(100 + 49, 128 + 127, 0 + 126, 77)},
      {300, rgba(200, 10, 0, 30), rgba(100, 50, 255, 77), rgba(200, 10, 0, 77)},
      {-5, rgba(200, 10, 0, 30), rgba(100, 50, 255, 77), rgba(100, 50, 255, 77)},
  };
  for (const BlendCase& c : cases) {
    std::unique_ptr<Oxel::PixelCopier> blender(createBlender(c.opacity, false, nullptr));
    std::uint32_t dst = c.dst;
    blender->copy(&dst, 0, &c.src, 0, 1);
    EXPECT_EQ(dst, c.expected) << "opacity " << c.opacity;
    dst = c.dst;
    PixelValue value(PixelTypeRgb);
    value.setWord32(c.src);
    // A fill with one value must blend exactly like a copy of that pixel.
    blender->fill(&dst, 0, value, 1);
    EXPECT_EQ(dst, c.expected) << "fill, opacity " << c.opacity;
  }
}

TEST(RgbaBlitters, TransparentBlenderSkipsAlphaZero) {
  std::unique_ptr<Oxel::PixelCopier> blender(createBlender(255, true, &rgbKey));
  const Words src = {rgba(1, 2, 3, 0), rgba(4, 5, 6, 9)};
  Words dst(2, rgba(7, 7, 7, 7));
  blender->copy(dst.data(), 0, src.data(), 0, 2);
  // Even at full opacity the second pixel keeps the destination's alpha 7, not its own 9.
  EXPECT_EQ(dst, (Words{rgba(7, 7, 7, 7), rgba(4, 5, 6, 7)}));
}

TEST(RgbaBlitters, BlendSplittersInOrderAndMirrored) {
  const Words source = {rgba(1, 1, 1, 1), rgba(2, 2, 2, 0), rgba(3, 3, 3, 1), rgba(4, 4, 4, 1)};
  struct Case {
    int direction;
    bool transparent;
    Words expected;
  };
  const std::uint32_t bg = rgba(9, 9, 9, 50);
  // From index 1, two pixels in order are 1 and 2; mirrored across width 4 they are 4 - 1 - 1 = 2,
  // then 1. Pixel 1 has alpha 0, so in the transparent cases its place keeps the background.
  const Case cases[] = {
      {0, false, {bg, rgba(2, 2, 2, 50), rgba(3, 3, 3, 50)}},
      {1, false, {bg, rgba(3, 3, 3, 50), rgba(2, 2, 2, 50)}},
      {0, true, {bg, bg, rgba(3, 3, 3, 50)}},
      {1, true, {bg, rgba(3, 3, 3, 50), bg}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowSplitter> splitter(
        createBlendRowSplitter(c.direction, 255, c.transparent, &rgbKey));
    Words line(3, bg);
    splitter->setSourceRow(source.data(), 4);
    splitter->split(line.data(), 1, 1, 2);
    EXPECT_EQ(line, c.expected) << "direction " << c.direction << " transparent " << c.transparent;
  }
}

}  // namespace
