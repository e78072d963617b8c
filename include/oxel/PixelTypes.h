#pragma once

#include <cstdint>

#include "oxel/Export.h"

// Storage class of one pixel.
enum DataType : std::int32_t {
  DataType1Bit = 0,  // eight pixels per byte, first pixel in the most significant bit
  DataType8Bit = 1,
  DataType16Bit = 2,
  DataType32Bit = 3,
  DataType64Bit = 4,
  DataType128Bit = 5,  // blitters, contexts and scalers only
};

// Type tag of a pixel value.
enum PixelType : std::int32_t {
  PixelTypeData1 = 0,
  PixelTypeData8 = 1,
  PixelTypeData16 = 2,
  PixelTypeData32 = 3,
  PixelTypeData64 = 4,
  PixelTypeData128 = 5,
  PixelTypeBitonal = 6,
  PixelTypeGray = 7,
  PixelTypePalette = 8,
  PixelTypeRgb = 9,     // an RgbaColor, red in the lowest bits
  PixelTypeBgr = 10,    // RGB with blue in the lowest bits (16-bit RGB models of files)
};

enum SampleFormat : std::int32_t {
  SampleFormatUnsigned = 3,
  SampleFormatSigned = 4,
  SampleFormatFloat = 6,
  SampleFormatPacked5Bit = 7,
};

// Bit layout of 16-bit RGB pixels.
enum PackedLayout : std::int32_t {
  PackedLayoutNone = 0,
  PackedLayout555 = 1,  // bits 14-10, 9-5, 4-0; bit 15 not read
  PackedLayout565 = 2,  // bits 15-11, 10-5, 4-0
};

// Side of a square tile: 64 << code pixels.
enum TileSizeCode : std::int32_t {
  TileSize64 = 0,
  TileSize128 = 1,
  TileSize256 = 2,
  TileSize512 = 3,
  TileSize1024 = 4,
};

// Given to a tiled image (5, as is 6), lets it choose the tile size for its
// size and model.
constexpr TileSizeCode kAutomaticTileSize = static_cast<TileSizeCode>(5);

// A colour word: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (255 opaque).
struct OXEL_API RgbaColor {
  std::uint32_t value = 0;

  constexpr RgbaColor() = default;
  constexpr explicit RgbaColor(std::uint32_t word) : value(word) {}
  constexpr RgbaColor(int red, int green, int blue, int alpha)
      : value((static_cast<std::uint32_t>(red) & 0xFF) |
              (static_cast<std::uint32_t>(green) & 0xFF) << 8 |
              (static_cast<std::uint32_t>(blue) & 0xFF) << 16 |
              (static_cast<std::uint32_t>(alpha) & 0xFF) << 24) {}

  constexpr int red() const { return static_cast<int>(value & 0xFF); }
  constexpr int green() const { return static_cast<int>(value >> 8 & 0xFF); }
  constexpr int blue() const { return static_cast<int>(value >> 16 & 0xFF); }
  constexpr int alpha() const { return static_cast<int>(value >> 24); }
  constexpr bool operator==(const RgbaColor&) const = default;
};

// A typed pixel value: 16 payload bytes, little-endian from the first, and a tag.
struct OXEL_API PixelValue {
  std::uint8_t value[16] = {};
  PixelType tag = PixelTypeData8;

  PixelValue() = default;
  explicit PixelValue(PixelType type);

  // Zeroes the part of the payload the tag uses; tags above 9 are left unchanged.
  void clear();

  // Payload access as little-endian words.
  std::uint32_t getWord32() const;
  void setWord32(std::uint32_t word);
  std::uint16_t getWord16() const;
  void setWord16(std::uint16_t word);
  std::uint64_t getWord64() const;
  void setWord64(std::uint64_t word);
};

// Bytes of one row, padded to a multiple of 8; 0 for DataType 5, unknown values,
// widths of 0 or below and rows too large for the int range.
OXEL_API int rowBytesForDataType(int width, DataType type);
// 1, 8, 16, 32, 64 for DataType 0 to 4; 8 for any other value.
OXEL_API int bitsPerPixelForDataType(DataType type);
// Sets both to the tile side of the code; other codes leave them untouched.
OXEL_API void tileSizeForCode(TileSizeCode code, int* width, int* height);

// Single-pixel decoders; order is PixelType 9 (red lowest) or anything else (red highest).
OXEL_API void decodeRgb5bPixel(std::uint16_t pixel, PixelType order, PackedLayout layout,
                               RgbaColor* out);
OXEL_API void decodeRgb10A2Pixel(std::uint32_t pixel, PixelType order, RgbaColor* out);
OXEL_API void decodeRgba16Pixel(const std::uint16_t channels[4], PixelType order, RgbaColor* out);
OXEL_API void decodeRgbaHalfPixel(const std::uint16_t channels[4], PixelType order,
                                  RgbaColor* out);
OXEL_API void decodeRgbaFloatPixel(const float channels[4], PixelType order, RgbaColor* out);
// Fills the four-float record that decodeRgbaFloatPixel reads from four 32-bit patterns.
OXEL_API void setRgbaFloatPixel(float channels[4], std::uint32_t red, std::uint32_t green,
                                std::uint32_t blue, std::uint32_t alpha);
// The exact IEEE 754 half-to-single widening (NaN payloads kept in the top mantissa bits).
OXEL_API float halfToFloat(std::uint16_t half);
