/*
 * Pins down which concrete blitter class each factory function picks for a pixel type, direction,
 * transparency flag, key and set of CPU flags. Most tests are tables: a case holds a deferred
 * factory call and the class expected, check runs the calls in turn, and classOf turns the product
 * into a type and deletes it. The last two tests run the products on a few pixels instead, because
 * there the key they use matters and the class name alone would not show it.
 */
#include "runtime/blit/BlitterFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

#include "runtime/blit/CpuFlagsOverride.h"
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

using Made = std::optional<std::type_index>;

// The dynamic class of what a factory made (deleting it), or none for null.
template <typename T>
Made classOf(T* made) {
  if (!made) return std::nullopt;
  // Read before the delete, since typeid on a dereferenced pointer looks at the live object. The
  // resulting type_index stays valid afterwards.
  const std::type_index type = typeid(*made);
  delete made;
  return type;
}

// Builds the expected side of a case. The comparison is for the exact class, so a product derived
// from T would fail, where a dynamic_cast would let it pass.
template <typename T>
Made is() {
  return std::type_index(typeid(T));
}

const Made none = std::nullopt;

// Table cases mostly need the tag alone, because it can decide which class is made; the word
// matters once a product is run on pixels.
PixelValue keyOf(PixelType tag, std::uint32_t word = 0) {
  PixelValue v(tag);
  v.setWord32(word);
  return v;
}

// The call is wrapped in a function so that nothing is made until check reaches the case, and a
// failure can be reported with its label.
struct Case {
  const char* label;
  std::function<Made()> make;
  Made expected;
};

// Uses EXPECT, so one wrong class does not hide the cases after it. The name is read only when
// something was made, as an empty Made has no type to ask.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Made made = c.make();
    EXPECT_EQ(made, c.expected) << c.label << ": made "
                                << (made ? made->name() : "null");
  }
}

// The value 6 is cast in as a type the factories have no class for; the tables expect null for it.
const DataType d1 = DataType1Bit, d8 = DataType8Bit, d16 = DataType16Bit, d32 = DataType32Bit,
               d64 = DataType64Bit, d128 = DataType128Bit, d6 = static_cast<DataType>(6);

// Among the transparent cases, 32 bits is where the key's tag changes the outcome: an RGB key
// gives the Rgba copier, while gray, data32 and a missing key give the one that compares words.
// The blender is chosen by its transparency flag. The lambdas hold the keys by reference, which
// works because check finishes before the keys go out of scope.
TEST(BlitterFactory, Copiers) {
  const PixelValue gray = keyOf(PixelTypeGray), rgb = keyOf(PixelTypeRgb),
                   data32 = keyOf(PixelTypeData32), data64 = keyOf(PixelTypeData64);
  check({
      {"1", [] { return classOf(createPixelCopier(d1, false, nullptr)); }, is<OneBitPixelCopier>()},
      {"8", [] { return classOf(createPixelCopier(d8, false, nullptr)); }, is<EightBitPixelCopier>()},
      {"16", [] { return classOf(createPixelCopier(d16, false, nullptr)); },
       is<SixteenBitPixelCopier>()},
      {"32", [] { return classOf(createPixelCopier(d32, false, nullptr)); },
       is<ThirtyTwoBitPixelCopier>()},
      {"64", [] { return classOf(createPixelCopier(d64, false, nullptr)); },
       is<SixtyFourBitPixelCopier>()},
      {"128", [] { return classOf(createPixelCopier(d128, false, nullptr)); },
       is<OneTwentyEightBitPixelCopier>()},
      {"type 6", [] { return classOf(createPixelCopier(d6, false, nullptr)); }, none},
      {"1 transparent", [&] { return classOf(createPixelCopier(d1, true, &gray)); },
       is<OneBitTransparentPixelCopier>()},
      {"8 transparent", [&] { return classOf(createPixelCopier(d8, true, &gray)); },
       is<EightBitTransparentPixelCopier>()},
      {"16 transparent", [&] { return classOf(createPixelCopier(d16, true, &gray)); },
       is<SixteenBitTransparentPixelCopier>()},
      {"32 key rgb", [&] { return classOf(createPixelCopier(d32, true, &rgb)); },
       is<RgbaTransparentPixelCopier>()},
      {"32 key gray", [&] { return classOf(createPixelCopier(d32, true, &gray)); },
       is<ThirtyTwoBitTransparentPixelCopier>()},
      {"32 key data32", [&] { return classOf(createPixelCopier(d32, true, &data32)); },
       is<ThirtyTwoBitTransparentPixelCopier>()},
      {"32 no key", [] { return classOf(createPixelCopier(d32, true, nullptr)); },
       is<ThirtyTwoBitTransparentPixelCopier>()},
      {"64 transparent", [&] { return classOf(createPixelCopier(d64, true, &data64)); },
       is<SixtyFourBitTransparentPixelCopier>()},
      {"128 transparent", [&] { return classOf(createPixelCopier(d128, true, &data64)); },
       is<OneTwentyEightBitTransparentPixelCopier>()},
      {"type 6 transparent", [&] { return classOf(createPixelCopier(d6, true, &gray)); }, none},
      {"blender", [] { return classOf(createBlender(128, false, nullptr)); }, is<RgbaBlender>()},
      {"transparent blender", [&] { return classOf(createBlender(128, true, &rgb)); },
       is<RgbaTransparentBlender>()},
  });
}

// Column copiers exist for directions 2 and 3. Directions 0 and 1 run along rows and must give
// null here, as must an unknown pixel type.
TEST(BlitterFactory, ColumnCopiers) {
  check({
      {"1/2", [] { return classOf(createPixelColumnCopier(d1, 2)); }, is<OneBitColumnPixelCopier>()},
      {"8/3", [] { return classOf(createPixelColumnCopier(d8, 3)); },
       is<EightBitColumnPixelCopier>()},
      {"16/2", [] { return classOf(createPixelColumnCopier(d16, 2)); },
       is<SixteenBitColumnPixelCopier>()},
      {"32/2", [] { return classOf(createPixelColumnCopier(d32, 2)); },
       is<ThirtyTwoBitColumnPixelCopier>()},
      {"64/3", [] { return classOf(createPixelColumnCopier(d64, 3)); },
       is<SixtyFourBitColumnPixelCopier>()},
      {"128/2", [] { return classOf(createPixelColumnCopier(d128, 2)); },
       is<OneTwentyEightBitColumnPixelCopier>()},
      {"8/0", [] { return classOf(createPixelColumnCopier(d8, 0)); }, none},
      {"8/1", [] { return classOf(createPixelColumnCopier(d8, 1)); }, none},
      {"6/2", [] { return classOf(createPixelColumnCopier(d6, 2)); }, none},
  });
}

// Directions 0 and 1 stitch rows, 2 and 3 stitch columns. Plain stitchers have separate classes
// for 0 and 1, whereas the transparent ones share a single class for both.
TEST(BlitterFactory, Stitchers) {
  const PixelValue gray = keyOf(PixelTypeGray), rgb = keyOf(PixelTypeRgb),
                   data32 = keyOf(PixelTypeData32);
  auto plain = [](DataType t, int d) {
    return [=] { return classOf(createRowStitcher(t, d, false, nullptr)); };
  };
  // The inner [=] copies the PixelValue that k refers to, so the pointer handed to the factory
  // points into the stored closure and not at a parameter that is gone by then.
  auto keyed = [](DataType t, int d, const PixelValue& k) {
    return [=] { return classOf(createRowStitcher(t, d, true, &k)); };
  };
  // With 32 bits and a key, data32 selects the word-comparing stitcher and both rgb and gray
  // select the Rgba one. That differs from the copiers, where gray falls on the word-comparing
  // side. Directions 4 and -1 give null with no fallback, and so does the 128-bit type.
  check({
      {"1/0", plain(d1, 0), is<OneBitLeftRightRowStitcher>()},
      {"1/1", plain(d1, 1), is<OneBitRightLeftRowStitcher>()},
      {"1/2", plain(d1, 2), is<OneBitColumnRowStitcher>()},
      {"1/3 t", keyed(d1, 3, gray), is<OneBitTransparentColumnRowStitcher>()},
      {"1/1 t", keyed(d1, 1, gray), is<OneBitTransparentRowRowStitcher>()},
      {"8/0", plain(d8, 0), is<EightBitLeftRightRowStitcher>()},
      {"8/1", plain(d8, 1), is<EightBitRightLeftRowStitcher>()},
      {"8/3", plain(d8, 3), is<EightBitColumnRowStitcher>()},
      {"8/0 t", keyed(d8, 0, gray), is<EightBitTransparentRowRowStitcher>()},
      {"8/2 t", keyed(d8, 2, gray), is<EightBitTransparentColumnRowStitcher>()},
      {"16/0", plain(d16, 0), is<SixteenBitLeftRightRowStitcher>()},
      {"16/1", plain(d16, 1), is<SixteenBitRightLeftRowStitcher>()},
      {"16/2", plain(d16, 2), is<SixteenBitColumnRowStitcher>()},
      {"16/1 t", keyed(d16, 1, gray), is<SixteenBitTransparentRowRowStitcher>()},
      {"16/3 t", keyed(d16, 3, gray), is<SixteenBitTransparentColumnRowStitcher>()},
      {"32/0", plain(d32, 0), is<ThirtyTwoBitLeftRightRowStitcher>()},
      {"32/1", plain(d32, 1), is<ThirtyTwoBitRightLeftRowStitcher>()},
      {"32/2", plain(d32, 2), is<ThirtyTwoBitColumnRowStitcher>()},
      {"32/0 t data32", keyed(d32, 0, data32), is<ThirtyTwoBitTransparentRowRowStitcher>()},
      {"32/2 t data32", keyed(d32, 2, data32), is<ThirtyTwoBitTransparentColumnRowStitcher>()},
      {"32/0 t rgb", keyed(d32, 0, rgb), is<RgbaTransparentRowRowStitcher>()},
      {"32/0 t gray", keyed(d32, 0, gray), is<RgbaTransparentRowRowStitcher>()},
      {"32/3 t rgb", keyed(d32, 3, rgb), is<RgbaTransparentColumnRowStitcher>()},
      {"64/0", plain(d64, 0), is<SixtyFourBitLeftRightRowStitcher>()},
      {"64/1", plain(d64, 1), is<SixtyFourBitRightLeftRowStitcher>()},
      {"64/3", plain(d64, 3), is<SixtyFourBitColumnRowStitcher>()},
      {"64/1 t", keyed(d64, 1, gray), is<SixtyFourBitTransparentRowRowStitcher>()},
      {"64/2 t", keyed(d64, 2, gray), is<SixtyFourBitTransparentColumnRowStitcher>()},
      {"128/0", plain(d128, 0), none},
      {"8/4", plain(d8, 4), none},
      {"8/-1", plain(d8, -1), none},
      {"8/4 t", keyed(d8, 4, gray), none},
  });
}

// Splitters treat the direction more loosely than stitchers: 2 and 3 select the column class, and
// 4 still yields the row class where a stitcher would be null. Directions 0 and 1 share one class
// even without transparency.
TEST(BlitterFactory, Splitters) {
  const PixelValue gray = keyOf(PixelTypeGray);
  auto plain = [](DataType t, int d) {
    return [=] { return classOf(createRowSplitter(t, d, false, nullptr)); };
  };
  // All keyed cases pass the same gray key, so their results differ by pixel type and direction
  // only.
  auto keyed = [&](DataType t, int d) {
    return [=] { return classOf(createRowSplitter(t, d, true, &gray)); };
  };
  check({
      {"1/0", plain(d1, 0), is<OneBitRowSplitter>()},
      {"1/2", plain(d1, 2), is<OneBitColumnRowSplitter>()},
      {"1/0 t", keyed(d1, 0), is<OneBitTransparentRowSplitter>()},
      {"1/3 t", keyed(d1, 3), is<OneBitTransparentColumnRowSplitter>()},
      {"8/0", plain(d8, 0), is<EightBitRowSplitter>()},
      {"8/1", plain(d8, 1), is<EightBitRowSplitter>()},
      {"8/4", plain(d8, 4), is<EightBitRowSplitter>()},
      {"8/2", plain(d8, 2), is<EightBitColumnRowSplitter>()},
      {"8/1 t", keyed(d8, 1), is<EightBitTransparentRowSplitter>()},
      {"8/3 t", keyed(d8, 3), is<EightBitTransparentColumnRowSplitter>()},
      {"16/0", plain(d16, 0), is<SixteenBitRowSplitter>()},
      {"16/3", plain(d16, 3), is<SixteenBitColumnRowSplitter>()},
      {"16/0 t", keyed(d16, 0), is<SixteenBitTransparentRowSplitter>()},
      {"16/2 t", keyed(d16, 2), is<SixteenBitTransparentColumnRowSplitter>()},
      {"32/1", plain(d32, 1), is<ThirtyTwoBitRowSplitter>()},
      {"32/2", plain(d32, 2), is<ThirtyTwoBitColumnRowSplitter>()},
      {"32/0 t", keyed(d32, 0), is<ThirtyTwoBitTransparentRowSplitter>()},
      {"32/3 t", keyed(d32, 3), is<ThirtyTwoBitTransparentColumnRowSplitter>()},
      {"64/0", plain(d64, 0), is<SixtyFourBitRowSplitter>()},
      {"64/3", plain(d64, 3), is<SixtyFourBitColumnRowSplitter>()},
      {"64/1 t", keyed(d64, 1), is<SixtyFourBitTransparentRowSplitter>()},
      {"64/2 t", keyed(d64, 2), is<SixtyFourBitTransparentColumnRowSplitter>()},
      {"128/0", plain(d128, 0), none},
      {"128/0 t", keyed(d128, 0), none},
      {"blend", [] { return classOf(createBlendRowSplitter(0, 100, false, nullptr)); },
       is<RgbaBlendRowSplitter>()},
      {"blend t", [] { return classOf(createBlendRowSplitter(1, 100, true, nullptr)); },
       is<RgbaTransparentBlendRowSplitter>()},
      {"scanner", [] { return classOf(createBitonalScanner(100)); }, is<OneBitScanner>()},
  });
}

// One row of the shearer table. The two flags are switches for turning a feature off: 0 leaves it
// usable and 1 disables it.
struct ShearCase {
  DataType type;
  int rowBytes;
  bool xShear;
  std::int32_t mmxOff, sse2Off;
  Made expected;
};

TEST(BlitterFactory, ShearerByWidthShearAndFlags) {
#if OXEL_BLIT_X86
  // For 8 bits with xShear, 256 bytes is still plain and 257 takes SSE2, or MMX when SSE2 is off.
  // Without xShear the steps lie higher: 511 is plain, 512 takes MMX, 1279 is still MMX and 1280
  // takes SSE2.
  const Made plain8 = is<EightBitRowShearer>(), mmx8 = is<EightBitRowMMXShearer>(),
             sse8 = is<EightBitRowSSE2Shearer>(), plain32 = is<ThirtyTwoBitRowShearer>(),
             mmx32 = is<ThirtyTwoBitRowMMXShearer>(), sse32 = is<ThirtyTwoBitRowSSE2Shearer>();
  // For 32 bits with xShear, 64 bytes is plain, 68 takes MMX and 1024 takes SSE2; without it, 508
  // is plain, 1024 takes MMX and 3072 takes SSE2. The flags act separately: at 4096 bytes MMX
  // steps in when SSE2 is off, and SSE2 is still chosen when MMX is off. A 16-bit type or a
  // negative width gives null, but a width of 0 gives the plain class.
  const ShearCase cases[] = {
      {d8, 300, false, 0, 0, plain8},  {d8, 600, false, 0, 0, mmx8},
      {d8, 300, true, 0, 0, sse8},     {d8, 300, false, 1, 1, plain8},
      {d8, 600, false, 1, 1, plain8},  {d8, 300, true, 1, 1, plain8},
      {d8, 256, true, 0, 0, plain8},   {d8, 257, true, 0, 0, sse8},
      {d8, 257, true, 0, 1, mmx8},     {d8, 1279, false, 0, 0, mmx8},
      {d8, 1280, false, 0, 0, sse8},   {d8, 511, false, 0, 1, plain8},
      {d8, 512, false, 0, 1, mmx8},    {d8, 0, true, 0, 0, plain8},
      {d32, 1000, true, 0, 0, mmx32},  {d32, 1024, true, 0, 0, sse32},
      {d32, 1024, false, 0, 0, mmx32}, {d32, 3071, false, 0, 0, mmx32},
      {d32, 3072, false, 0, 0, sse32}, {d32, 64, true, 0, 1, plain32},
      {d32, 68, true, 0, 1, mmx32},    {d32, 68, true, 1, 1, plain32},
      {d32, 508, false, 0, 0, plain32}, {d32, 4096, true, 0, 1, mmx32},
      {d32, 4096, true, 1, 0, sse32},  {d16, 1024, true, 0, 0, none},
      {d8, -1, true, 0, 0, none},
  };
  for (const ShearCase& c : cases) {
    // Scoped to one round, so the flags are in force while the factory reads them and are restored
    // before the next case sets its own.
    CpuFlagsOverride flags(c.mmxOff, 0, c.sse2Off);
    const Made made = classOf(createRowShearer(c.type, c.rowBytes, c.xShear));
    EXPECT_EQ(made, c.expected) << "type " << c.type << ", " << c.rowBytes << " bytes, xShear "
                                << c.xShear << ", flags " << c.mmxOff << c.sse2Off;
  }
#endif
  // With the flags not yet known only the plain shearers are made.
  CpuFlagsOverride unknown(2, 2, 2);
  // At 4096 bytes the width is far past the steps in the table, so on x86 it is the unknown flags
  // that force the plain class. These two checks also run where the table is compiled out.
  EXPECT_EQ(classOf(createRowShearer(d8, 4096, true)), is<EightBitRowShearer>());
  EXPECT_EQ(classOf(createRowShearer(d32, 4096, true)), is<ThirtyTwoBitRowShearer>());
}

// The 8-bit key: the first byte of a data, gray or palette value, else 1.
TEST(BlitterFactory, EightBitKeyByPixelType) {
  struct KeyCase {
    PixelType tag;
    std::uint8_t keyByte;
    std::vector<std::uint8_t> expected;
  };
  // The source is 1, 0, 2 and the pixel equal to the key stays 9. Gray with byte 0 skips the
  // middle pixel, and palette with byte 2 skips the last. Data16 and RGB ignore their byte and use
  // 1, so the first pixel is skipped; their bytes are 0 and 2 so that this default can be told
  // from the stored value.
  const KeyCase cases[] = {
      {PixelTypeData8, 0, {1, 9, 2}},   {PixelTypeGray, 0, {1, 9, 2}},
      {PixelTypePalette, 2, {1, 0, 9}}, {PixelTypeData16, 0, {9, 0, 2}},
      {PixelTypeRgb, 2, {9, 0, 2}},
  };
  for (const KeyCase& c : cases) {
    PixelValue key(c.tag);
    key.value[0] = c.keyByte;
    const std::uint8_t src[] = {1, 0, 2};
    // The fill value 9 does not occur in the source, so a 9 left behind proves that the pixel was
    // not written.
    std::vector<std::uint8_t> copied(3, 9), stitched(3, 9);
    // The caller owns what the factory returns, hence the delete once the copy is done.
    Oxel::PixelCopier* copier = createPixelCopier(d8, true, &key);
    copier->copy(copied.data(), 0, src, 0, 3);
    delete copier;
    Oxel::RowStitcher* stitcher = createRowStitcher(d8, 0, true, &key);
    // The stitcher is told its line and destination first and gets the source row last, whereas
    // the copier takes both in one call.
    stitcher->setSourceLine(0, 0);
    stitcher->setDestination(stitched.data(), 0, 3);
    stitcher->stitch(src, 0, 3);
    delete stitcher;
    EXPECT_EQ(copied, c.expected) << "tag " << c.tag;
    EXPECT_EQ(stitched, c.expected) << "tag " << c.tag;
  }
}

// A key of PixelType 7: the copier compares whole words with it, the
// stitcher tests alpha instead.
TEST(BlitterFactory, ThirtyTwoBitCopierAndStitcherReadKeysDifferently) {
  const PixelValue key = keyOf(PixelTypeGray, 0x11223344);
  // The first pixel equals the key but has a nonzero top byte, so the copier skips it and the
  // stitcher writes it. The second has a top byte of 0 and differs from the key, so the results
  // swap. The third is opaque enough for the stitcher, as any nonzero alpha counts.
  const std::uint32_t src[] = {0x11223344, 0x00ABCDEF, 0x01020304};
  std::uint32_t copied[3] = {7, 7, 7}, stitched[3] = {7, 7, 7};
  Oxel::PixelCopier* copier = createPixelCopier(d32, true, &key);
  copier->copy(copied, 0, src, 0, 3);
  delete copier;
  Oxel::RowStitcher* stitcher = createRowStitcher(d32, 0, true, &key);
  stitcher->setSourceLine(0, 0);
  stitcher->setDestination(stitched, 0, 3);
  stitcher->stitch(src, 0, 3);
  delete stitcher;
  EXPECT_EQ(copied[0], 7u);
  EXPECT_EQ(copied[1], 0x00ABCDEFu);
  EXPECT_EQ(stitched[0], 0x11223344u);
  EXPECT_EQ(stitched[1], 7u);
  EXPECT_EQ(stitched[2], 0x01020304u);
}

}  // namespace
