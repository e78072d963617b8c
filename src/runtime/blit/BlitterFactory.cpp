/*
 * Chooses and creates the concrete pixel copier, stitcher, splitter, blender, shearer or scanner
 * for a pixel type, a direction and, where it applies, a transparent key. Most functions first
 * split on transparency, then switch on the type, and then separate column directions (2 and 3)
 * from row directions. The objects come from make and pass to the caller, who owns them. A null
 * result means either an unsupported combination or a failed allocation, and the two cannot be
 * told apart.
 */
#include "runtime/blit/BlitterFactory.h"

#include <new>

#include "runtime/blit/CpuFlags.h"
#include "runtime/blit/EightBitBlitters.h"
#include "runtime/blit/EightBitShearers.h"
#include "runtime/blit/OneBitBlitters.h"
#include "runtime/blit/OneBitScanner.h"
#include "runtime/blit/OneTwentyEightBitBlitters.h"
#include "runtime/blit/RgbaBlitters.h"
#include "runtime/blit/SixteenBitBlitters.h"
#include "runtime/blit/SixtyFourBitBlitters.h"
#include "runtime/blit/ThirtyTwoBitBlitters.h"
#include "runtime/blit/ThirtyTwoBitShearers.h"

namespace {

// Forwards its arguments to the constructor, with the cast doing the work of std::forward. nothrow
// covers the allocation of the object itself; an exception thrown by the constructor would still
// pass through.
template <typename T, typename... Args>
T* make(Args&&... args) {
  return new (std::nothrow) T(static_cast<Args&&>(args)...);
}

// A missing key becomes a default value tagged as 8-bit data. The tag matters, because the choice
// of a class for 32-bit pixels depends on it.
PixelValue keyOrDefault(const PixelValue* key) { return key ? *key : PixelValue(PixelTypeData8); }

// The 8-bit key of the copiers and stitchers: the first byte of a data,
// gray or palette value, otherwise 1.
std::uint8_t eightBitKey(const PixelValue& key) {
  // Any other tag yields the fixed key 1, whatever bytes the value holds.
  const bool byteValue =
      key.tag == PixelTypeData8 || key.tag == PixelTypeGray || key.tag == PixelTypePalette;
  return byteValue ? key.value[0] : 1;
}

}  // namespace

Oxel::PixelCopier* createPixelCopier(DataType type, bool transparent, const PixelValue* key) {
  using WholePixel::fromValue;
  // The key is not looked at for opaque copies, so callers may pass null.
  if (!transparent) {
    switch (type) {
      case DataType1Bit: return make<OneBitPixelCopier>();
      case DataType8Bit: return make<EightBitPixelCopier>();
      case DataType16Bit: return make<SixteenBitPixelCopier>();
      case DataType32Bit: return make<ThirtyTwoBitPixelCopier>();
      case DataType64Bit: return make<SixtyFourBitPixelCopier>();
      case DataType128Bit: return make<OneTwentyEightBitPixelCopier>();
      default: return nullptr;
    }
  }
  const PixelValue k = keyOrDefault(key);
  switch (type) {
    // The 1-bit class takes no key, so a key given for this type has no effect.
    case DataType1Bit: return make<OneBitTransparentPixelCopier>();
    case DataType8Bit: return make<EightBitTransparentPixelCopier>(eightBitKey(k));
    case DataType16Bit: return make<SixteenBitTransparentPixelCopier>(fromValue<std::uint16_t>(k));
    case DataType32Bit:
      // An RGB key selects the RGBA class, which is not given the key's value. Any other tag,
      // including that of the default key, has its value taken as a 32-bit word.
      if (k.tag == PixelTypeRgb) return make<RgbaTransparentPixelCopier>();
      return make<ThirtyTwoBitTransparentPixelCopier>(fromValue<std::uint32_t>(k));
    case DataType64Bit:
      return make<SixtyFourBitTransparentPixelCopier>(fromValue<std::uint64_t>(k));
    case DataType128Bit:
      return make<OneTwentyEightBitTransparentPixelCopier>(fromValue<Pixel128>(k));
    default: return nullptr;
  }
}

Oxel::PixelColumnCopier* createPixelColumnCopier(DataType type, int direction) {
  // Only the two column directions are valid here; row directions get null before the type is
  // considered.
  if (direction != 2 && direction != 3) return nullptr;
  switch (type) {
    case DataType1Bit: return make<OneBitColumnPixelCopier>(direction);
    case DataType8Bit: return make<EightBitColumnPixelCopier>(direction);
    case DataType16Bit: return make<SixteenBitColumnPixelCopier>(direction);
    case DataType32Bit: return make<ThirtyTwoBitColumnPixelCopier>(direction);
    case DataType64Bit: return make<SixtyFourBitColumnPixelCopier>(direction);
    case DataType128Bit: return make<OneTwentyEightBitColumnPixelCopier>(direction);
    default: return nullptr;
  }
}

Oxel::RowStitcher* createRowStitcher(DataType type, int direction, bool transparent,
                                     const PixelValue* key) {
  using WholePixel::fromValue;
  // Checked up front, so below this point a direction that is not a column one can only be 0 or 1.
  if (direction < 0 || direction > 3) return nullptr;
  const bool column = direction >= 2;
  if (!transparent) {
    switch (type) {
      case DataType1Bit:
        if (column) return make<OneBitColumnRowStitcher>(direction);
        // Opaque rows have a separate class for each direction, so the direction is settled here
        // and not passed on. The column classes receive it and serve both 2 and 3.
        if (direction == 1) return make<OneBitRightLeftRowStitcher>();
        return make<OneBitLeftRightRowStitcher>();
      case DataType8Bit:
        if (column) return make<EightBitColumnRowStitcher>(direction);
        if (direction == 1) return make<EightBitRightLeftRowStitcher>();
        return make<EightBitLeftRightRowStitcher>();
      case DataType16Bit:
        if (column) return make<SixteenBitColumnRowStitcher>(direction);
        if (direction == 1) return make<SixteenBitRightLeftRowStitcher>();
        return make<SixteenBitLeftRightRowStitcher>();
      case DataType32Bit:
        if (column) return make<ThirtyTwoBitColumnRowStitcher>(direction);
        if (direction == 1) return make<ThirtyTwoBitRightLeftRowStitcher>();
        return make<ThirtyTwoBitLeftRightRowStitcher>();
      case DataType64Bit:
        if (column) return make<SixtyFourBitColumnRowStitcher>(direction);
        if (direction == 1) return make<SixtyFourBitRightLeftRowStitcher>();
        return make<SixtyFourBitLeftRightRowStitcher>();
      // 128-bit pixels end here: they have copiers but neither stitchers nor splitters.
      default: return nullptr;
    }
  }
  const PixelValue k = keyOrDefault(key);
  switch (type) {
    case DataType1Bit:
      if (column) return make<OneBitTransparentColumnRowStitcher>(direction);
      // Unlike the opaque row stitchers, the transparent ones use one class for both row
      // directions and take the direction as an argument.
      return make<OneBitTransparentRowRowStitcher>(direction);
    case DataType8Bit:
      if (column) return make<EightBitTransparentColumnRowStitcher>(direction, eightBitKey(k));
      return make<EightBitTransparentRowRowStitcher>(direction, eightBitKey(k));
    case DataType16Bit: {
      const auto word = fromValue<std::uint16_t>(k);
      if (column) return make<SixteenBitTransparentColumnRowStitcher>(direction, word);
      return make<SixteenBitTransparentRowRowStitcher>(direction, word);
    }
    case DataType32Bit:
      // The test differs from the one in createPixelCopier: only a key tagged as 32-bit data is
      // used as a word. A null key carries the 8-bit tag and so selects the RGBA classes here, but
      // the word-keyed class there.
      if (k.tag == PixelTypeData32) {
        const auto word = fromValue<std::uint32_t>(k);
        if (column) return make<ThirtyTwoBitTransparentColumnRowStitcher>(direction, word);
        return make<ThirtyTwoBitTransparentRowRowStitcher>(direction, word);
      }
      if (column) return make<RgbaTransparentColumnRowStitcher>(direction);
      return make<RgbaTransparentRowRowStitcher>(direction);
    case DataType64Bit: {
      const auto words = fromValue<std::uint64_t>(k);
      if (column) return make<SixtyFourBitTransparentColumnRowStitcher>(direction, words);
      return make<SixtyFourBitTransparentRowRowStitcher>(direction, words);
    }
    default: return nullptr;
  }
}

Oxel::RowSplitter* createRowSplitter(DataType type, int direction, bool transparent,
                                     const PixelValue* key) {
  // Directions are not range-checked here: whatever is not 2 or 3 goes to a row splitter, which
  // receives the value as given.
  const bool column = direction == 2 || direction == 3;
  if (!transparent) {
    switch (type) {
      case DataType1Bit:
        if (column) return make<OneBitColumnRowSplitter>(direction);
        return make<OneBitRowSplitter>(direction);
      case DataType8Bit:
        if (column) return make<EightBitColumnRowSplitter>(direction);
        return make<EightBitRowSplitter>(direction);
      case DataType16Bit:
        if (column) return make<SixteenBitColumnRowSplitter>(direction);
        return make<SixteenBitRowSplitter>(direction);
      case DataType32Bit:
        if (column) return make<ThirtyTwoBitColumnRowSplitter>(direction);
        return make<ThirtyTwoBitRowSplitter>(direction);
      case DataType64Bit:
        if (column) return make<SixtyFourBitColumnRowSplitter>(direction);
        return make<SixtyFourBitRowSplitter>(direction);
      default: return nullptr;
    }
  }
  const PixelValue k = keyOrDefault(key);
  switch (type) {
    case DataType1Bit:
      if (column) return make<OneBitTransparentColumnRowSplitter>(direction);
      return make<OneBitTransparentRowSplitter>(direction);
    case DataType8Bit:
      // Splitters from 8 to 64 bits take the whole key, tag included, where the stitchers get an
      // extracted byte or word. A change to eightBitKey therefore does not reach them.
      if (column) return make<EightBitTransparentColumnRowSplitter>(direction, k);
      return make<EightBitTransparentRowSplitter>(direction, k);
    case DataType16Bit:
      if (column) return make<SixteenBitTransparentColumnRowSplitter>(direction, k);
      return make<SixteenBitTransparentRowSplitter>(direction, k);
    case DataType32Bit:
      // There is no RGBA variant to choose at this point; the class is the same for every key tag.
      if (column) return make<ThirtyTwoBitTransparentColumnRowSplitter>(direction, k);
      return make<ThirtyTwoBitTransparentRowSplitter>(direction, k);
    case DataType64Bit:
      if (column) return make<SixtyFourBitTransparentColumnRowSplitter>(direction, k);
      return make<SixtyFourBitTransparentRowSplitter>(direction, k);
    default: return nullptr;
  }
}

// The classes are all RGBA ones, so no pixel type is asked for. The key parameter is unnamed and
// ignored, and direction and opacity are handed on unchecked.
Oxel::RowSplitter* createBlendRowSplitter(int direction, int opacity, bool transparent,
                                          const PixelValue*) {
  if (transparent) return make<RgbaTransparentBlendRowSplitter>(direction, opacity);
  return make<RgbaBlendRowSplitter>(direction, opacity);
}

// Like createBlendRowSplitter, ignores the key; transparency only selects the class.
Oxel::PixelCopier* createBlender(int opacity, bool transparent, const PixelValue*) {
  if (transparent) return make<RgbaTransparentBlender>(opacity);
  return make<RgbaBlender>(opacity);
}

Oxel::RowShearer* createRowShearer(DataType type, int rowBytes, bool xShear) {
  // Zero passes this test and ends in the plain shearer, as it is below the vector thresholds.
  if (rowBytes < 0) return nullptr;
  if (type == DataType8Bit) {
#if OXEL_BLIT_X86
    // Wide rows go to SSE2, with a higher threshold when the shear is not along x. A row of 300
    // bytes takes SSE2 for an x shear, but for the other kind it falls through to the plain
    // shearer.
    if (noSse2 == 0 && rowBytes > 256 && (xShear || rowBytes >= 1280)) {
      return make<EightBitRowSSE2Shearer>(rowBytes);
    }
    // Read without the negation: MMX is allowed, the row exceeds 256 bytes and, unless it is an x
    // shear, has at least 512. A row of 600 bytes that is not x-sheared fails the 1280 limit above
    // and lands here.
    if (!(noMmx != 0 || rowBytes <= 256 || (!xShear && rowBytes < 512))) {
      return make<EightBitRowMMXShearer>(rowBytes);
    }
#endif
    // The fallback for short rows and for disabled instruction sets, and the only choice in builds
    // where OXEL_BLIT_X86 is off.
    return make<EightBitRowShearer>(rowBytes);
  }
  if (type == DataType32Bit) {
#if OXEL_BLIT_X86
    // The limits differ from the 8-bit ones: 1024 bytes for an x shear and 3072 otherwise. The
    // order matters, since rows that qualify for SSE2 would mostly pass the MMX test too.
    if (noSse2 == 0 && rowBytes >= 1024 && (xShear || rowBytes >= 3072)) {
      return make<ThirtyTwoBitRowSSE2Shearer>(rowBytes);
    }
    // An x shear needs only more than 64 bytes here, so a 100-byte row uses MMX, while the same
    // row sheared the other way takes the plain class.
    if (!(noMmx != 0 || rowBytes <= 64 || (!xShear && rowBytes < 512))) {
      return make<ThirtyTwoBitRowMMXShearer>(rowBytes);
    }
#endif
    return make<ThirtyTwoBitRowShearer>(rowBytes);
  }
  // Shearing exists for 8-bit and 32-bit pixels only.
  return nullptr;
}

// The width is fixed at creation, so rows of another width need another scanner; the row itself is
// supplied later through setRow.
Oxel::BitonalScanner* createBitonalScanner(int width) { return make<OneBitScanner>(width); }
