/*
 * Compares the pixel helpers with tables of inputs and expected results: padded row sizes,
 * clearing by tag, and the decoding of packed, 16-bit, float and half pixels into RgbaColor. The
 * decoded word holds red in its lowest byte and alpha in its highest, and the pixel type passed to
 * a decoder says at which end of the source red lies. Scaled channels are cut to whole numbers,
 * not rounded.
 */
#include "oxel/PixelTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Rows are rounded up to a multiple of 8: 13 pixels of 32 bits take 52 bytes, so 56. A width of
// zero or less gives 0, and so does a size beyond an int, as 0x20000000 pixels of 4 bytes make
// 2^31.
TEST(PixelTypes, RowBytesArePaddedToEightBytes) {
  const struct {
    int width;
    DataType type;
    int bytes;
  } cases[] = {
      {1, DataType1Bit, 8},   {9, DataType1Bit, 8},    {65, DataType1Bit, 16},
      {3, DataType16Bit, 8},  {5, DataType64Bit, 40},  {10, DataType128Bit, 0},
      {13, DataType8Bit, 16}, {13, DataType32Bit, 56}, {0, DataType8Bit, 0},
      {-5, DataType8Bit, 0},  {0x20000000, DataType32Bit, 0}, {0x10000000, DataType64Bit, 0},
      {0x7FFFFFFF, DataType1Bit, 0x10000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rowBytesForDataType(c.width, c.type), c.bytes) << c.width << " " << c.type;
}

TEST(PixelTypes, BitsAndTileSides) {
  EXPECT_EQ(bitsPerPixelForDataType(DataType1Bit), 1);
  EXPECT_EQ(bitsPerPixelForDataType(DataType64Bit), 64);
  EXPECT_EQ(bitsPerPixelForDataType(DataType128Bit), 8);
  int w = -1, h = -1;
  tileSizeForCode(TileSize1024, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  tileSizeForCode(static_cast<TileSizeCode>(5), &w, &h);
  EXPECT_EQ(w, 1024);  // untouched
}

TEST(PixelTypes, ClearZeroesWhatTheTagUses) {
  const struct {
    PixelType tag;
    int cleared;
  } cases[] = {{PixelTypeData16, 2}, {PixelTypeRgb, 4},   {PixelTypeData64, 8},
               {PixelTypeData128, 16}, {PixelTypeGray, 1}, {PixelTypeBgr, 0}};
  for (const auto& c : cases) {
    PixelValue v(c.tag);
    // The fill shows which bytes clear() leaves alone: for PixelTypeRgb the first 4 become 0 and
    // the other 12 stay 0xAB.
    std::memset(v.value, 0xAB, sizeof v.value);
    v.clear();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v.value[i], i < c.cleared ? 0 : 0xAB) << c.tag;
  }
  EXPECT_EQ(PixelValue(PixelTypeRgb).getWord32(), 0u);
}

TEST(PixelTypes, RgbaColorPacksLowBytes) {
  // Each channel keeps its low byte, so 0x1FF becomes 0xFF and 0x104 becomes 4 without spilling
  // into a neighbour.
  RgbaColor c(0x1FF, 2, 3, 0x104);
  EXPECT_EQ(c.value, 0x040302FFu);
  EXPECT_EQ(c.red(), 255);
  EXPECT_EQ(c.alpha(), 4);
}

TEST(PixelTypes, Rgb5bDecoding) {
  const struct {
    std::uint16_t pixel;
    PixelType order;
    PackedLayout layout;
    std::uint32_t expected;
  } cases[] = {
      {0x7fff, PixelTypeBgr, PackedLayout555, 0xffffffff},  // opaque, bit 15 ignored
      {0xffff, PixelTypeBgr, PackedLayout565, 0xffffffff},
      {0x1234, PixelTypeRgb, PackedLayoutNone, 0xff000000},
      {0x7c00, PixelTypeBgr, PackedLayout555, 0xff0000ff},  // high bits are red in order 10
      {0x7c00, PixelTypeRgb, PackedLayout555, 0xffff0000},  // and blue in order 9
      {0x07e0, PixelTypeBgr, PackedLayout565, 0xff00ff00},
      {0x0010, PixelTypeRgb, PackedLayout555, 0xff000083},  // 16 * 255 / 31 = 131
      {0x0020, PixelTypeRgb, PackedLayout565, 0xff000400},  // 1 * 255 / 63 = 4
  };
  for (const auto& c : cases) {
    RgbaColor out;
    decodeRgb5bPixel(c.pixel, c.order, c.layout, &out);
    EXPECT_EQ(out.value, c.expected) << std::hex << c.pixel << " layout " << c.layout;
  }
}

TEST(PixelTypes, Rgb10A2AndRgba16Decoding) {
  const std::uint32_t alphas[] = {0, 85, 170, 255};
  for (std::uint32_t a = 0; a < 4; ++a) {
    RgbaColor out;
    // In Rgb order red is the low ten bits and blue the ten from bit 20. The two alpha bits spread
    // over 0 to 255 in steps of 85.
    decodeRgb10A2Pixel(a << 30 | 1023u << 20 | 512u, PixelTypeRgb, &out);
    EXPECT_EQ(out.alpha(), static_cast<int>(alphas[a]));
    EXPECT_EQ(out.red(), 127);  // 512 / 1023 * 255 = 127.6
    EXPECT_EQ(out.blue(), 255);
  }
  const std::uint16_t channels[4] = {65535, 32768, 0, 65535};
  RgbaColor out;
  // In Bgr order the first channel is blue, so the 0 in third place becomes red. 32768 / 65535 *
  // 255 is about 127.5, cut to 127.
  decodeRgba16Pixel(channels, PixelTypeBgr, &out);
  EXPECT_EQ(out.value, RgbaColor(0, 127, 255, 255).value);
}

TEST(PixelTypes, FloatDecodingTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN must give 0, and 2e30 times 255 is far beyond an int, so the clamping has to come before
  // the conversion to an integer.
  const struct {
    float in[4];
    RgbaColor expected;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f, 1.0f}, RgbaColor(255, 127, 0, 255)},
      {{1.01f, -0.5f, 2e30f, 0.999f}, RgbaColor(255, 0, 255, 254)},
      {{nan, inf, -inf, 1.0f}, RgbaColor(0, 255, 0, 255)},
  };
  for (const auto& c : cases) {
    RgbaColor out;
    decodeRgbaFloatPixel(c.in, PixelTypeRgb, &out);
    EXPECT_EQ(out.value, c.expected.value);
  }
  float record[4];
  // The setter takes bit patterns, not numbers. 0x7fc00000 is a quiet NaN, which in Bgr order
  // lands in red and decodes to 0.
  setRgbaFloatPixel(record, std::bit_cast<std::uint32_t>(1.0f), 0, 0x7fc00000u,
                    std::bit_cast<std::uint32_t>(0.5f));
  RgbaColor out;
  decodeRgbaFloatPixel(record, PixelTypeBgr, &out);
  EXPECT_EQ(out.value, RgbaColor(0, 0, 255, 127).value);
}

TEST(PixelTypes, HalfWideningIsExact) {
  // All 65536 half values are compared by their bits, since a float comparison would find NaN
  // unequal to itself and -0 equal to 0.
  for (std::uint32_t h = 0; h < 65536; ++h) {
    const auto half = static_cast<std::uint16_t>(h);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(halfToFloat(half));
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) {
      // NaN: the payload, signalling bit included, is the top of the mantissa.
      EXPECT_EQ(bits, (h & 0x8000u) << 16 | 0x7F800000u | (h & 0x3FFu) << 13) << h;
    } else {
      const _Float16 reference = std::bit_cast<_Float16>(half);
      EXPECT_EQ(bits, std::bit_cast<std::uint32_t>(static_cast<float>(reference))) << h;
    }
  }
  const std::uint16_t channels[4] = {0x3C00, 0x3800, 0x8000, 0x7E00};  // 1, 0.5, -0, NaN
  RgbaColor out;
  decodeRgbaHalfPixel(channels, PixelTypeRgb, &out);
  EXPECT_EQ(out.value, RgbaColor(255, 127, 0, 0).value);
}

}  // namespace
