/*
 * Turns stored pixel samples into 8-bit RgbaColor values and answers size questions about rows,
 * tiles and data types. Each decoder extracts its channels, scales them to 0..255 by truncation
 * and passes them to inOrder, which decides which outer channel is red. Half floats are first
 * widened through a lookup table built on first use, the one piece of state the functions share.
 * PixelValue is separate from that path: it keeps a small tagged byte buffer that is read and
 * written as little-endian words.
 */
#include "oxel/PixelTypes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/LittleEndian.h"

namespace {

// Channel of a floating sample scaled to 0..255; out-of-range values clamp
// and NaN gives 0, so no float is ever converted to an integer out of range.
int scaledChannel(double c) {
  const double scaled = c * 255.0;
  if (!(scaled > 0.0)) return 0;  // also NaN
  if (scaled >= 255.0) return 255;
  // Truncates instead of rounding, so 0.5 becomes 127.5 and then 127.
  return static_cast<int>(scaled);
}

// Any order other than PixelTypeRgb swaps the outer channels; green and alpha keep their places.
RgbaColor inOrder(int first, int green, int third, int alpha, PixelType order) {
  return order == PixelTypeRgb ? RgbaColor(first, green, third, alpha)
                               : RgbaColor(third, green, first, alpha);
}

std::uint32_t widenHalf(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000) << 16;
  const std::uint32_t exponent = h >> 10 & 0x1F;
  std::uint32_t mantissa = h & 0x3FF;
  if (exponent == 0x1F) return sign | 0x7F800000 | mantissa << 13;  // infinity, NaN payload kept
  // Rebiases the exponent from 15 to 127 (hence 112) and widens the mantissa from 10 to 23 bits.
  // 0x3C00 has exponent 15, which becomes 127 and gives 0x3F800000, or 1.0f.
  if (exponent != 0) return sign | (exponent + 112) << 23 | mantissa << 13;
  if (mantissa == 0) return sign;  // signed zero
  // Subnormal half: normalise into a single-precision normal.
  int e = 113;
  // Ends because the mantissa is not zero here. For 0x0200 one shift reaches 0x400 and e becomes
  // 112, which is 2^-15, the value of that half.
  while (!(mantissa & 0x400)) {
    mantissa <<= 1;
    --e;
  }
  // The mask drops the leading 1, which a normal float implies and does not store.
  return sign | static_cast<std::uint32_t>(e) << 23 | (mantissa & 0x3FF) << 13;
}

// The function-local static is filled once, even when several threads make the first call.
const std::array<std::uint32_t, 65536>& halfTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 65536> t{};
    for (std::uint32_t i = 0; i < 65536; ++i) t[i] = widenHalf(static_cast<std::uint16_t>(i));
    return t;
  }();
  return table;
}

}  // namespace

PixelValue::PixelValue(PixelType type) : tag(type) {}

// Zeroes just the bytes that the tag's type uses; later bytes of the buffer keep their content,
// and an unlisted tag changes nothing.
void PixelValue::clear() {
  std::size_t n;
  switch (tag) {
    case PixelTypeData16: n = 2; break;
    case PixelTypeData32:
    case PixelTypeRgb: n = 4; break;
    case PixelTypeData64: n = 8; break;
    case PixelTypeData128: n = 16; break;
    case PixelTypeData1:
    case PixelTypeData8:
    case PixelTypeBitonal:
    case PixelTypeGray:
    case PixelTypePalette: n = 1; break;
    default: return;
  }
  std::memset(value, 0, n);
}

// The word accessors do not look at the tag, so the caller must pick the width that matches it.
std::uint32_t PixelValue::getWord32() const { return LittleEndian::loadU32(value); }

void PixelValue::setWord32(std::uint32_t word) { LittleEndian::storeU32(value, word); }

std::uint16_t PixelValue::getWord16() const { return LittleEndian::loadU16(value); }

void PixelValue::setWord16(std::uint16_t word) { LittleEndian::storeU16(value, word); }

std::uint64_t PixelValue::getWord64() const { return LittleEndian::loadU64(value); }

void PixelValue::setWord64(std::uint64_t word) { LittleEndian::storeU64(value, word); }

// Rows are padded to a multiple of 8 bytes. A width of 10 takes 8 bytes at 1 bit (2 used), 16 at 8
// bits and 40 at 32 bits.
int rowBytesForDataType(int width, DataType type) {
  if (width <= 0) return 0;
  // Widened first, so that 8 * w cannot overflow before the range check at the end.
  const std::int64_t w = width;
  std::int64_t bytes;
  switch (type) {
    case DataType1Bit: bytes = ((w + 7) / 8 + 7) & ~std::int64_t{7}; break;
    case DataType8Bit: bytes = (w + 7) & ~std::int64_t{7}; break;
    case DataType16Bit: bytes = (2 * w + 7) & ~std::int64_t{7}; break;
    case DataType32Bit: bytes = (4 * w + 7) & ~std::int64_t{7}; break;
    case DataType64Bit: bytes = 8 * w; break;
    default: return 0;
  }
  // A row that does not fit the int range has no valid size.
  return bytes > std::numeric_limits<int>::max() ? 0 : static_cast<int>(bytes);
}

int bitsPerPixelForDataType(DataType type) {
  switch (type) {
    case DataType1Bit: return 1;
    case DataType8Bit: return 8;
    case DataType16Bit: return 16;
    case DataType32Bit: return 32;
    case DataType64Bit: return 64;
    default: return 8;
  }
}

void tileSizeForCode(TileSizeCode code, int* width, int* height) {
  // An unknown code leaves both outputs untouched, so callers must set them beforehand if they
  // rely on a value.
  if (code < TileSize64 || code > TileSize1024) return;
  const int side = 64 << code;
  if (width) *width = side;
  if (height) *height = side;
}

// Scales with integer arithmetic: a 5-bit 16 gives 16 * 255 / 31 = 131, and a 6-bit 32 gives 129.
// Full scale reaches exactly 255.
void decodeRgb5bPixel(std::uint16_t pixel, PixelType order, PackedLayout layout, RgbaColor* out) {
  int high, green, low;
  if (layout == PackedLayout555) {
    high = (pixel >> 10 & 0x1F) * 255 / 31;
    green = (pixel >> 5 & 0x1F) * 255 / 31;
  } else if (layout == PackedLayout565) {
    high = (pixel >> 11 & 0x1F) * 255 / 31;
    green = (pixel >> 5 & 0x3F) * 255 / 63;
  } else {
    *out = RgbaColor(0xff000000u);
    return;
  }
  low = (pixel & 0x1F) * 255 / 31;
  // Both layouts are opaque: bit 15 of a 5-5-5 pixel carries no alpha.
  *out = inOrder(low, green, high, 255, order);
}

void decodeRgb10A2Pixel(std::uint32_t pixel, PixelType order, RgbaColor* out) {
  const auto ten = [](std::uint32_t c) {
    return static_cast<int>(static_cast<double>(c & 0x3FF) / 1023.0 * 255.0);
  };
  // The two top bits give alpha 0, 85, 170 or 255.
  const int alpha = static_cast<int>(static_cast<double>(pixel >> 30) / 3.0 * 255.0);
  *out = inOrder(ten(pixel), ten(pixel >> 10), ten(pixel >> 20), alpha, order);
}

void decodeRgba16Pixel(const std::uint16_t channels[4], PixelType order, RgbaColor* out) {
  const auto c = [&](int i) {
    return static_cast<int>(static_cast<double>(channels[i]) / 65535.0 * 255.0);
  };
  *out = inOrder(c(0), c(1), c(2), c(3), order);
}

void decodeRgbaHalfPixel(const std::uint16_t channels[4], PixelType order, RgbaColor* out) {
  const auto c = [&](int i) { return scaledChannel(halfToFloat(channels[i])); };
  *out = inOrder(c(0), c(1), c(2), c(3), order);
}

void decodeRgbaFloatPixel(const float channels[4], PixelType order, RgbaColor* out) {
  const auto c = [&](int i) { return scaledChannel(channels[i]); };
  *out = inOrder(c(0), c(1), c(2), c(3), order);
}

// The arguments are the bit patterns of floats, not numbers to convert: 0x3F800000 stores 1.0f.
void setRgbaFloatPixel(float channels[4], std::uint32_t red, std::uint32_t green,
                       std::uint32_t blue, std::uint32_t alpha) {
  channels[0] = std::bit_cast<float>(red);
  channels[1] = std::bit_cast<float>(green);
  channels[2] = std::bit_cast<float>(blue);
  channels[3] = std::bit_cast<float>(alpha);
}

// Needs no bounds check, since the table has an entry for each 16-bit pattern.
float halfToFloat(std::uint16_t half) { return std::bit_cast<float>(halfTable()[half]); }
