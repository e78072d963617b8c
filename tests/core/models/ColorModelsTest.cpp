/*
 * Pins down how the pixel format models behave: what they report about themselves, when two count
 * as equal, how palettes and alpha tables treat out-of-range input, and how colours become gray
 * levels. A table of factories sends many models and their clones through one shared check, while
 * the other tests build their own objects and share no state. Expected errors arrive as thrown
 * pointers, and the handlers that expect them pass the pointer to a CaughtException before
 * checking it. The final test gives heap-allocated row providers to promoteToRgb32 and counts
 * deletions to settle who owns what.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "core/converters/ConvertGrayTo.h"
#include "core/converters/Rgb5bToRgb8.h"
#include "core/filters/FakeRowProvider.h"
#include "oxel/ColorModels.h"
#include "oxel/Exceptions.h"

namespace {

using namespace Oxel;
using ModelFactory = std::function<std::unique_ptr<DataModel>()>;

struct Answers {
  const char* name;
  // A factory rather than a finished model: GoogleTest copies its parameters, and a unique_ptr
  // member would make the row uncopyable.
  ModelFactory make;
  DataModelType kind;
  DataType dataType;
  int bits;
  PixelType pixelType;
  SampleFormat sampleFormat;
  PackedLayout layout;
  TileSizeCode tile;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure; without
// it the struct would be dumped as raw bytes.
void PrintTo(const Answers& a, std::ostream* os) { *os << a.name; }

class ModelAnswers : public testing::TestWithParam<Answers> {};

// Asks the original and its clone the same questions, so an attribute lost in clone() fails here
// as surely as one set wrongly by a constructor.
TEST_P(ModelAnswers, ReportAndCloneTheirAttributes) {
  const Answers& a = GetParam();
  const auto model = a.make();
  const std::unique_ptr<DataModel> copy(model->clone());
  for (const DataModel* m : {model.get(), copy.get()}) {
    EXPECT_EQ(m->getDataModelType(), a.kind);
    EXPECT_EQ(m->getDataType(), a.dataType);
    EXPECT_EQ(m->getBitsPerPixel(), a.bits);
    EXPECT_EQ(m->getPixelType(), a.pixelType);
    EXPECT_EQ(m->getSampleFormat(), a.sampleFormat);
    EXPECT_EQ(m->getPackedLayout(), a.layout);
    EXPECT_EQ(m->getTileSizeCode(), a.tile);
    EXPECT_TRUE(m->isDataType(a.dataType));
  }
  // Equality ignores the class and much of the state, so a clone() that returned a bare DataModel
  // could still match on kind, type and bits; the typeid comparison catches that.
  EXPECT_EQ(typeid(*copy), typeid(*model));
  EXPECT_TRUE(*copy == *model);
  EXPECT_FALSE(*copy != *model);
  // The 128-bit row is left out because it reports TileSize512 while the table in
  // AllowedTileSizesPerDataType accepts none of the codes 0 to 4 for that storage type.
  if (a.dataType <= DataType64Bit) {
    EXPECT_TRUE(model->isTileSizeAllowed(a.tile));
  }
}

// The row names become test name suffixes, so they must stay unique and use only letters, digits
// and underscores. Several rows show that bits per pixel and storage width are separate: 12 bits
// sit in 16-bit storage, a 4-bit palette in 8-bit storage, and a 24-bit RGB model still reports
// DataType32Bit.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, ModelAnswers,
    testing::Values(
        Answers{"plain_float",
                [] { return std::make_unique<DataModel>(SampleFormatFloat, DataType32Bit, 32); },
                DataModelTypePlain, DataType32Bit, 32, PixelTypeData32, SampleFormatFloat,
                PackedLayoutNone, TileSize256},
        Answers{"plain_12_of_16",
                [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 12); },
                DataModelTypePlain, DataType16Bit, 12, PixelTypeData16, SampleFormatUnsigned,
                PackedLayoutNone, TileSize256},
        Answers{"plain_storage_bits",
                [] {
                  // This constructor form takes the kind but no bit count; the count then follows
                  // the storage type, here 64.
                  return std::make_unique<DataModel>(DataModelTypePlain, SampleFormatSigned,
                                                     DataType64Bit);
                },
                DataModelTypePlain, DataType64Bit, 64, PixelTypeData64, SampleFormatSigned,
                PackedLayoutNone, TileSize128},
        Answers{"plain_128",
                [] { return std::make_unique<DataModel>(SampleFormatFloat, DataType128Bit, 128); },
                DataModelTypePlain, DataType128Bit, 128, PixelTypeData8, SampleFormatFloat,
                PackedLayoutNone, TileSize512},
        Answers{"rgb", [] { return std::make_unique<RgbModel>(); }, DataModelTypeRgb, DataType32Bit,
                32, PixelTypeRgb, SampleFormatUnsigned, PackedLayoutNone, TileSize256},
        Answers{"rgb_16_becomes_32", [] { return std::make_unique<RgbModel>(16); },
                DataModelTypeRgb, DataType32Bit, 32, PixelTypeRgb, SampleFormatUnsigned,
                PackedLayoutNone, TileSize256},
        Answers{"rgb_24", [] { return std::make_unique<RgbModel>(24); }, DataModelTypeRgb,
                DataType32Bit, 24, PixelTypeRgb, SampleFormatUnsigned, PackedLayoutNone,
                TileSize256},
        Answers{"gray", [] { return std::make_unique<RgbGrayModel>(); }, DataModelTypeGray,
                DataType8Bit, 8, PixelTypeGray, SampleFormatUnsigned, PackedLayoutNone,
                TileSize512},
        Answers{"bitonal", [] { return std::make_unique<BitonalModel>(); }, DataModelTypeBitonal,
                DataType1Bit, 1, PixelTypeBitonal, SampleFormatUnsigned, PackedLayoutNone,
                TileSize512},
        Answers{"palette", [] { return std::make_unique<RgbPaletteModel>(16); },
                DataModelTypePalette, DataType8Bit, 8, PixelTypePalette, SampleFormatUnsigned,
                PackedLayoutNone, TileSize512},
        Answers{"palette_4_bits", [] { return std::make_unique<RgbPaletteModel>(4, 16, nullptr); },
                DataModelTypePalette, DataType8Bit, 4, PixelTypePalette, SampleFormatUnsigned,
                PackedLayoutNone, TileSize512},
        Answers{"rgb5b", [] { return std::make_unique<RgbModel5b>(PixelTypeRgb, PackedLayout565); },
                DataModelTypeRgb5b, DataType16Bit, 16, PixelTypeRgb, SampleFormatPacked5Bit,
                PackedLayout565, TileSize256}),
    [](const testing::TestParamInfo<Answers>& info) { return info.param.name; });

TEST(DataModel, AllowedTileSizesPerDataType) {
  // Allowed codes 0..4, one bit per code.
  const struct {
    DataType type;
    // Bit n stands for code n. For DataType1Bit, 0b11000 shifted right by 3 or 4 leaves a low bit
    // of 1, so codes 3 and 4 are allowed and 0 to 2 are refused.
    unsigned allowed;
  } cases[] = {{DataType1Bit, 0b11000},  {DataType8Bit, 0b11110},  {DataType16Bit, 0b01110},
               {DataType32Bit, 0b11111}, {DataType64Bit, 0b00111}, {DataType128Bit, 0}};
  for (const auto& c : cases) {
    // Bits per pixel stay at 8 throughout, so differences between the rows come from the storage
    // type alone.
    const DataModel model(SampleFormatUnsigned, c.type, 8);
    for (int code = 0; code <= 4; ++code)
      EXPECT_EQ(model.isTileSizeAllowed(static_cast<TileSizeCode>(code)),
                ((c.allowed >> code) & 1) != 0)
          << "data type " << c.type << " code " << code;
  }
}

TEST(DataModel, EqualityComparesKindTypeAndBitsOnly) {
  RgbGrayModel transparentGray;
  transparentGray.setTransparent(7);
  EXPECT_TRUE(RgbGrayModel() == transparentGray);
  EXPECT_TRUE(DataModel(SampleFormatSigned, DataType16Bit, 16) ==
              DataModel(SampleFormatFloat, DataType16Bit, 16));
  EXPECT_TRUE(RgbModel(24) != RgbModel(32));
  // Both sides are unsigned, 8-bit and stored in 8 bits; only the kind tells them apart.
  EXPECT_TRUE(RgbGrayModel() != DataModel(SampleFormatUnsigned, DataType8Bit, 8));
  // These two differ in channel order and in packed layout, yet compare equal because kind, type
  // and bits agree. Equality therefore doesn't mean that pixels can be exchanged unconverted;
  // canConvertTo is the check that sees the difference.
  const RgbModel5b bgr555(PixelTypeBgr, PackedLayout555);
  const RgbModel5b rgb565(PixelTypeRgb, PackedLayout565);
  EXPECT_TRUE(bgr555 == rgb565);
  EXPECT_FALSE(bgr555.canConvertTo(&rgb565));
  EXPECT_TRUE(bgr555.canConvertTo(&bgr555));
}

TEST(RgbPaletteModel, EqualityComparesEntryColoursNotAlpha) {
  const RgbaColor a[3] = {RgbaColor(0xff010203u), RgbaColor(0xff040506u), RgbaColor(0xff070809u)};
  // The alpha is the top byte, so this entry differs from a[1] in alpha only, 0x00 against 0xff,
  // and the palettes must still compare equal.
  RgbaColor b[3] = {a[0], RgbaColor(0x00040506u), a[2]};
  const RgbPaletteModel first(3, a);
  EXPECT_TRUE(first == RgbPaletteModel(3, b));
  // Only the lowest byte changes, from 0x09 to 0x0a, which shows that a single step in one colour
  // channel is enough to make palettes differ.
  b[2] = RgbaColor(0xff07080au);
  EXPECT_TRUE(first != RgbPaletteModel(3, b));
  EXPECT_TRUE(first != RgbPaletteModel(2, a));
  // Same three entries and same count, but 4 bits per pixel are requested explicitly, so the bit
  // count takes part in the comparison too.
  EXPECT_TRUE(first != RgbPaletteModel(4, 3, a));
  // A palette and a model of another kind never compare equal, either way round.
  const DataModel sameStorage(DataModelTypePalette, SampleFormatUnsigned, DataType8Bit, 8);
  EXPECT_TRUE(first != RgbModel(32));
  EXPECT_TRUE(first != sameStorage);
}

// Counts are brought into the range 2 to 256, and an explicit bit count lowers the upper limit to
// 2^bits: 300 entries at 2 bits become 4. The explicit bit count itself is kept as given, so 16
// stays 16 with 256 entries, and 0 stays 0 with the minimum of 2 entries.
TEST(RgbPaletteModel, ConstructorsNormaliseCountsAndBits) {
  const RgbaColor red(0xff0000ffu);
  // Zero differs from the opaque black filler 0xff000000, so the checks can tell copied entries
  // from untouched ones and see that copying stopped at the limited count.
  const RgbaColor many[300] = {};
  const struct {
    const char* name;
    std::function<std::unique_ptr<RgbPaletteModel>()> make;
    int count, bits;
    RgbaColor entry0, entry1;
  } cases[] = {
      {"count 1", [] { return std::make_unique<RgbPaletteModel>(1); }, 2, 2, RgbaColor(0xff000000u),
       RgbaColor(0xff000000u)},
      {"count 300", [] { return std::make_unique<RgbPaletteModel>(300); }, 256, 8,
       RgbaColor(0xff000000u), RgbaColor(0xff000000u)},
      {"one given entry", [&] { return std::make_unique<RgbPaletteModel>(1, &red); }, 2, 2, red,
       RgbaColor(0xff808080u)},
      {"no entries", [] { return std::make_unique<RgbPaletteModel>(0, nullptr); }, 2, 2,
       RgbaColor(0xff000000u), RgbaColor(0xff808080u)},
      {"300 given", [&] { return std::make_unique<RgbPaletteModel>(300, many); }, 256, 8,
       RgbaColor(0u), RgbaColor(0u)},
      {"2 bits limit 4", [&] { return std::make_unique<RgbPaletteModel>(2, 300, many); }, 4, 2,
       RgbaColor(0u), RgbaColor(0u)},
      {"16 bits limit 256", [&] { return std::make_unique<RgbPaletteModel>(16, 300, many); }, 256,
       16, RgbaColor(0u), RgbaColor(0u)},
      {"0 bits limit 2", [&] { return std::make_unique<RgbPaletteModel>(0, 300, many); }, 2, 0,
       RgbaColor(0u), RgbaColor(0u)},
      {"bits kept for count 1", [&] { return std::make_unique<RgbPaletteModel>(5, 1, &red); }, 2, 5,
       red, RgbaColor(0xff808080u)},
  };
  for (const auto& c : cases) {
    const auto made = c.make();
    const RgbPaletteModel& p = *made;
    EXPECT_EQ(p.getEntryCount(), c.count) << c.name;
    EXPECT_EQ(p.getBitsPerPixel(), c.bits) << c.name;
    EXPECT_EQ(p.getEntryTable()[0], c.entry0) << c.name;
    EXPECT_EQ(p.getEntryTable()[1], c.entry1) << c.name;
    // Every entry past the count is opaque black.
    for (int i = p.getEntryCount(); i < 256; ++i)
      ASSERT_EQ(p.getEntryTable()[i].value, 0xff000000u) << c.name << " entry " << i;
  }
}

TEST(RgbPaletteModel, CloneKeepsBitsCountAndEntries) {
  RgbaColor entries[5];
  for (int i = 0; i < 5; ++i) entries[i] = RgbaColor(10 * i, 20, 30, 40 + i);
  // Five entries at 4 bits, where 16 would fit: neither number follows from the other, so a clone
  // has to carry both.
  const RgbPaletteModel p(4, 5, entries);
  const std::unique_ptr<DataModel> copy(p.clone());
  // A reference cast throws std::bad_cast if the clone is not a palette, which ends the test
  // before the palette getters are used.
  const auto& q = dynamic_cast<const RgbPaletteModel&>(*copy);
  EXPECT_EQ(q.getBitsPerPixel(), 4);
  EXPECT_EQ(q.getEntryCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q.getEntryTable()[i], entries[i]);
}

// Runs the action and requires it to throw an RgbPaletteModelException pointer with code 0 and
// exactly this message. Returning normally is recorded as a failure, and an exception of another
// type passes through to GoogleTest.
void expectPaletteError(const std::function<void()>& action, const char* message) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (RgbPaletteModelException* e) {
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 0);
    EXPECT_TRUE(e->getMessage() == AsciiStringBuffer(message));
  }
}

// Writing and reading have different limits. setEntries may reach 2^bits, here 4, so 3 + 2 = 5 is
// refused; getEntries stops at the entry count, here 3, so 2 + 2 = 4 is refused.
TEST(RgbPaletteModel, EntryAccessIsBounded) {
  RgbPaletteModel p(2, 3, nullptr);  // limit 4, count 3
  const RgbaColor two[2] = {RgbaColor(0xff111111u), RgbaColor(0xff222222u)};
  RgbaColor out[4] = {};
  const char* setError = "Attempt to set invalid palette entries";
  const char* getError = "Attempt to get invalid palette entries";
  expectPaletteError([&] { p.setEntries(-1, 1, two); }, setError);
  expectPaletteError([&] { p.setEntries(3, 2, two); }, setError);
  // The start is the largest int, so a check that added start and count would overflow; the range
  // has to be tested without that sum.
  expectPaletteError([&] { p.setEntries(2147483647, 2, two); }, setError);
  expectPaletteError([&] { p.getEntries(-1, 1, out); }, getError);
  expectPaletteError([&] { p.getEntries(2, 2, out); }, getError);
  // Index 3 was a valid start for the refused call with two entries, so the range must be checked
  // as a whole before the first entry is written.
  EXPECT_EQ(p.getEntryTable()[3].value, 0xff000000u);  // unchanged by the refusals

  p.setEntries(2, 2, two);  // within 2^bits although past the count
  EXPECT_EQ(p.getEntryCount(), 3);
  EXPECT_EQ(p.getEntryTable()[3], two[1]);
  // An empty range needs no source array, so a null pointer is accepted with a count of 0.
  p.setEntries(0, 0, nullptr);
  p.getEntries(1, 2, out);
  // out[0] is palette entry 1, which was never set. With a requested count of 3 it starts opaque
  // black, unlike the 0xff808080 second entry that appears when a table constructor raises a count
  // below 2.
  EXPECT_EQ(out[0].value, 0xff000000u);
  EXPECT_EQ(out[1], two[0]);
}

TEST(RgbPaletteModel, NearestEntryAndAlphaAccess) {
  RgbaColor entries[8];
  for (int i = 0; i < 8; ++i) entries[i] = RgbaColor(i * 30, 0, 0, 255);
  entries[3] = entries[7] = RgbaColor(0x00405060u);
  RgbPaletteModel p(8, entries);
  EXPECT_EQ(p.findNearestEntry(RgbaColor(0xff405060u)), 3);    // alpha ignored, lower index
  // The red distances are 14 to entry 1 and 16 to entry 2; for 45 in the next check both are 15.
  EXPECT_EQ(p.findNearestEntry(RgbaColor(44, 0, 0, 255)), 1);  // 30 is nearer than 60
  EXPECT_EQ(p.findNearestEntry(RgbaColor(45, 0, 0, 255)), 1);  // a tie keeps the lower index

  // setTransparentEntry is bounded by the entry count, here 8, whereas setEntryAlpha below reaches
  // the whole table of 256, so index 200 can be changed although no entry was given for it.
  p.setTransparentEntry(2);
  p.setTransparentEntry(8);  // past the count: nothing
  p.setTransparentEntry(-1);
  EXPECT_EQ(p.getEntryAlpha(2), 0);
  EXPECT_EQ(p.getEntryAlpha(8), 255);
  p.setEntryAlpha(200, 17);
  EXPECT_EQ(p.getEntryAlpha(200), 17);
  // 17 is 0x11 and replaces only the top byte of the black filler 0xff000000.
  EXPECT_EQ(p.getEntryTable()[200].value, 0x11000000u);
  p.setEntryAlpha(256, 1);
  p.setEntryAlpha(-1, 1);
  // Reading outside the table gives 0, the same value as a fully transparent entry, so the result
  // alone doesn't reveal a bad index.
  EXPECT_EQ(p.getEntryAlpha(256), 0);
  EXPECT_EQ(p.getEntryAlpha(-1), 0);
}

TEST(RgbGrayModel, AlphaTablesUseTheLowByteAndSurviveCloning) {
  RgbGrayModel gray;
  gray.setAlpha(0x180, 9);  // level 0x80
  gray.setTransparent(-1);  // level 255
  EXPECT_EQ(gray.getAlpha(0x80), 9);
  // 0x380 also reduces to 0x80, so the getter masks its argument just as the setter does.
  EXPECT_EQ(gray.getAlpha(0x380), 9);
  const std::unique_ptr<DataModel> copy(gray.clone());
  const auto& g = dynamic_cast<const RgbGrayModel&>(*copy);
  EXPECT_EQ(g.getAlpha(0x80), 9);
  EXPECT_EQ(g.getAlpha(255), 0);
  EXPECT_EQ(g.getAlpha(1), 255);

  BitonalModel bitonal;
  bitonal.setAlpha(1, 0);
  bitonal.setAlpha(5, 0);  // not a bitonal value: not carried by a clone
  const std::unique_ptr<DataModel> bitonalCopy(bitonal.clone());
  const auto& b = dynamic_cast<const BitonalModel&>(*bitonalCopy);
  EXPECT_EQ(b.getAlpha(0), 255);
  EXPECT_EQ(b.getAlpha(1), 0);
  // The original had 0 here. The clone carries over only values 0 and 1, so other positions fall
  // back to the opaque default.
  EXPECT_EQ(b.getAlpha(5), 255);
}

TEST(RgbModel5b, RejectsAnOrderOtherThanNineOrTen) {
  try {
    RgbModel5b model(PixelTypeGray, PackedLayout555);
    ADD_FAILURE() << "built";
  } catch (ImageException*) {
    ADD_FAILURE() << "thrown as a subclass";
  } catch (OXELException* e) {
    CaughtException owned(e);
    EXPECT_EQ(typeid(*e), typeid(OXELException));
    EXPECT_TRUE(e->getMessage() == AsciiStringBuffer("RgbModel5b::constructor invalid pixel type"));
  }
}

// The raw numbers tie this test to the numeric values of DataModelType, so renumbering the enum
// means revisiting the list.
TEST(ColorModels, RgbLikeKinds) {
  for (int kind = 0; kind <= 10; ++kind)
    EXPECT_EQ(isRgbLikeModelType(static_cast<DataModelType>(kind)),
              kind == 1 || kind == 5 || kind == 7 || kind == 8 || kind == 9)
        << kind;
}

TEST(ColorModels, GrayFromColorEvaluatesInDoublesLeftToRight) {
  // Expected values from doubles evaluated left to right; at exact .5 points the
  // double sum can fall just short (6, 128, 5 is 77.9999... in doubles).
  const struct {
    // The rows fit 0.299 r + 0.587 g + 0.114 b + 0.5, cut to an integer: pure red gives 76.745 and
    // so 76. Exact halves go either way, as 1, 13, 5 reaches 9 while 7, 239, 1 stays at 142, so
    // integer arithmetic or another order of summing can change results.
    int r, g, b, level;
  } cases[] = {{0, 0, 0, 0},       {255, 255, 255, 255}, {255, 0, 0, 76},  {0, 255, 0, 150},
               {0, 0, 255, 29},    {6, 128, 5, 77},      {7, 239, 1, 142}, {1, 13, 5, 9},
               {2, 136, 255, 110}, {48, 32, 16, 35}};
  for (const auto& c : cases) {
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                 static_cast<std::uint8_t>(c.b)};
    const std::uint8_t bgr[3] = {rgb[2], rgb[1], rgb[0]};
    EXPECT_EQ(grayFromColor(rgb, PixelTypeRgb), c.level) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(grayFromColor(bgr, PixelTypeBgr), c.level) << c.r << "," << c.g << "," << c.b;
    // An alpha of 0 must not affect the level.
    EXPECT_EQ(luminance(RgbaColor(c.r, c.g, c.b, 0)), c.level);
  }
}

TEST(ColorModels, GrayOfPackedPixelsOfAnUnknownLayoutIsZero) {
  const std::uint16_t white = 0xffff;
  // An unknown layout gives 0, which a caller can't tell from black. With a known layout the same
  // pixel has all channels full and reaches 255.
  EXPECT_EQ(grayFromRgb5bPixel(&white, PackedLayoutNone, PixelTypeBgr), 0);
  EXPECT_EQ(grayFromRgb5bPixel(&white, PackedLayout565, PixelTypeBgr), 255);
}

// Covers the three outcomes and their ownership: the same pointer comes back when no conversion
// applies, a converter takes over the provider it wraps, and a null result leaves the provider
// with the caller.
TEST(ColorModels, PromoteToRgb32) {
  using OxelTest::FakeRowProvider;
  // Declared before the providers, which hold its address and report their deletion to it.
  OxelTest::ProviderLog log;
  const auto provider = [&](const DataModel& model) {
    return new FakeRowProvider(model, 2, 1, &log);
  };
  {
    RowProviderInterface* rgb = provider(RgbModel(24));
    EXPECT_EQ(promoteToRgb32(rgb), rgb);
    delete rgb;
  }
  {
    std::unique_ptr<RowProviderInterface> promoted(promoteToRgb32(provider(RgbGrayModel())));
    EXPECT_EQ(typeid(*promoted), typeid(ConvertGrayTo));
  }
  {
    std::unique_ptr<RowProviderInterface> promoted(
        promoteToRgb32(provider(RgbModel5b(PixelTypeBgr, PackedLayout565))));
    EXPECT_EQ(typeid(*promoted), typeid(Rgb5bToRgb8));
    EXPECT_EQ(promoted->getDataModel()->getBitsPerPixel(), 32);
  }
  {
    // Storage matches the gray model above, but the kind is plain, so the provider is returned
    // unwrapped: the kind decides, not the width.
    RowProviderInterface* plain = provider(DataModel(SampleFormatUnsigned, DataType8Bit, 8));
    EXPECT_EQ(promoteToRgb32(plain), plain);
    delete plain;
  }
  {
    // RGB-like but without a colour side: nothing can promote it; the caller keeps it.
    RowProviderInterface* packed =
        provider(DataModel(DataModelTypeRgb5b, SampleFormatPacked5Bit, DataType16Bit));
    EXPECT_EQ(promoteToRgb32(packed), nullptr);
    delete packed;
  }
  EXPECT_EQ(promoteToRgb32(nullptr), nullptr);
  // One deletion for each of the five providers, two of them through their converters. The blocks
  // above matter, since the unique_ptrs must be destroyed before the count is read; a leaked
  // provider would make it smaller.
  EXPECT_EQ(log.deletions, 5);
}

}  // namespace
