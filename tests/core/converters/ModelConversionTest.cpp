// Every conversion the colour models offer, one row each: the converter the
// model picks, the exact bytes it writes (and nothing beyond), its output
// model, and how it translates a pixel value.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/converters/ConvertBitonalTo.h"
#include "core/converters/ConvertGrayTo.h"
#include "core/converters/ConvertPaletteTo.h"
#include "core/converters/ConvertToGray.h"
#include "core/converters/ConvertToPalette.h"
#include "core/converters/ConvertToRgb.h"
#include "core/converters/ConvertToRgb5b.h"
#include "core/converters/GrayToBitonal.h"
#include "core/converters/Rgb5bToGray.h"
#include "core/converters/Rgb5bToRgb8.h"
#include "core/converters/RgbToGray.h"
#include "core/filters/FakeRowProvider.h"
#include "oxel/ColorModels.h"
#include "oxel/ImageFilter.h"

namespace {

using namespace Oxel;
using Bytes = std::vector<std::uint8_t>;
using ModelFactory = std::function<std::unique_ptr<DataModel>()>;

// Writes each word low byte first, so 0x11223344 becomes 44 33 22 11. In the RGB words of these
// tests red is the lowest byte and alpha the highest.
Bytes words(std::initializer_list<std::uint32_t> list) {
  Bytes out;
  for (std::uint32_t w : list)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

// Low byte first as well: 0x7c00 becomes 00 7C.
Bytes halves(std::initializer_list<std::uint16_t> list) {
  Bytes out;
  for (std::uint16_t h : list) {
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  return out;
}

// The 28 pixels of the bitonal row 0xA5 0xFF 0x00 0xB7 (last four from 0xB7's top bits).
const int kBits[28] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1,
                       1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1};
// Pixels start at a byte's top bit, so 0xA5 gives 1 0 1 0 0 1 0 1. A width of 28 ends in the
// middle of the fourth byte, whose low four bits belong to no pixel.
const Bytes kBitonalRow = {0xA5, 0xFF, 0x00, 0xB7};

Bytes bitsAs8(std::uint8_t zero, std::uint8_t one) {
  Bytes out;
  for (int b : kBits) out.push_back(b ? one : zero);
  return out;
}
Bytes bitsAs16(std::uint16_t zero, std::uint16_t one) {
  Bytes out;
  for (int b : kBits) {
    const std::uint16_t v = b ? one : zero;
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}
Bytes bitsAs32(std::uint32_t zero, std::uint32_t one) {
  Bytes out;
  for (int b : kBits) {
    const Bytes w = words({b ? one : zero});
    out.insert(out.end(), w.begin(), w.end());
  }
  return out;
}

// Gray levels around the bitonal threshold; level 0 transparent, 128 partly.
const Bytes kGrayRow = {0, 127, 128, 255, 200, 0, 200, 0, 255, 128};
// Alpha sits in the top byte: level 128 with alpha 100 gives 0x64808080, and the transparent level
// 0 gives a word of all zeros.
const Bytes kGrayAsRgb = words({0x00000000, 0xff7f7f7f, 0x64808080, 0xffffffff, 0xffc8c8c8,
                                0x00000000, 0xffc8c8c8, 0x00000000, 0xffffffff, 0x64808080});
// Levels from 128 up become 1: the first eight pixels give 00111010, which is 0x3A, and the last
// two give 11 followed by six zero padding bits, which is 0xC0.
const Bytes kGrayPacked = {0x3A, 0xC0};

// Red, transparent white, green and half-transparent white. The two whites share a gray level but
// differ in alpha, which shows whose alpha a gray model keeps.
const RgbaColor kEntries[4] = {RgbaColor(0xff0000ffu), RgbaColor(0x00ffffffu),
                               RgbaColor(0xff00ff00u), RgbaColor(0x80ffffffu)};
// Index 5 lies past the count of 4.
const Bytes kPaletteRow = {0, 1, 2, 3, 5};
// The levels fit weights of 0.299 for red, 0.587 for green and 0.114 for blue: full red gives 76
// and full green 150. The index past the count is expected as opaque black, level 0 here and
// 0xff000000 in the RGB form.
const Bytes kPaletteLevels = {76, 255, 150, 255, 0};
const Bytes kPaletteAsRgb = words({0xff0000ff, 0x00ffffff, 0xff00ff00, 0x80ffffff, 0xff000000});

// The third pixel has red 48, green 32 and blue 16, so its level is 14.35 + 18.78 + 1.82, rounded
// to 35; its alpha plays no part.
const Bytes kRgbRow = words({0x00000000, 0xffffffff, 0x7f102030, 0xff0000ff});

std::unique_ptr<DataModel> rgb32() { return std::make_unique<RgbModel>(32); }
std::unique_ptr<DataModel> rgb24() { return std::make_unique<RgbModel>(24); }
std::unique_ptr<DataModel> gray() {
  auto m = std::make_unique<RgbGrayModel>();
  m->setTransparent(0);
  m->setAlpha(128, 100);
  return m;
}
// With no transparent level the RGB output is expected to report 24 bits per pixel instead of 32.
std::unique_ptr<DataModel> opaqueGray() { return std::make_unique<RgbGrayModel>(); }
std::unique_ptr<DataModel> palette() { return std::make_unique<RgbPaletteModel>(4, kEntries); }
std::unique_ptr<DataModel> opaquePalette() {
  const RgbaColor two[2] = {RgbaColor(0xff000000u), RgbaColor(0xff123456u)};
  return std::make_unique<RgbPaletteModel>(2, two);
}
// Value 0 transparent, value 1 opaque.
std::unique_ptr<DataModel> bitonal() {
  auto m = std::make_unique<BitonalModel>();
  m->setAlpha(0, 0);
  return m;
}
// Value 0 opaque, value 1 transparent.
std::unique_ptr<DataModel> invertedBitonal() {
  auto m = std::make_unique<BitonalModel>();
  m->setAlpha(1, 0);
  return m;
}
// The order says which end holds red. With PixelTypeBgr red takes the top five bits, so 0x7c00 in
// 5-5-5 gives gray 76; with PixelTypeRgb it takes the low five, so 0x001f does. In 5-6-5 green has
// six bits, and 0x07e0 gives 150. The lambda copies both arguments because it runs after this call
// has returned.
ModelFactory rgb5b(PixelType order, PackedLayout layout) {
  return [=] { return std::make_unique<RgbModel5b>(order, layout); };
}
// These serve as targets that name the wanted kind. The contents of the output model are expected
// to follow the source: a two-entry palette target still leads to 256 entries when the source is
// gray.
std::unique_ptr<DataModel> anyGray() { return std::make_unique<RgbGrayModel>(); }
std::unique_ptr<DataModel> anyPalette() { return std::make_unique<RgbPaletteModel>(2); }
std::unique_ptr<DataModel> anyBitonal() { return std::make_unique<BitonalModel>(); }

// To asks the source model for the converter, From asks the target model. The same pair can give
// different results by route: gray to palette keeps the alphas with To and drops them with From.
enum Route { To, From };

// One conversion with its expected outcome. The pixel value at the end is translated apart from
// the row, so it can test an input that the row does not hold.
struct Case {
  const char* name;
  ModelFactory source;
  Bytes row;
  int width;
  Route route;
  ModelFactory target;
  const std::type_info* converter;  // null: the input comes back unchanged
  // Holds the pixel bytes alone; a converter's row may be longer, and the test checks that the
  // surplus is left untouched.
  Bytes expected;
  DataModelType outKind;
  int outBits;
  std::function<void(const DataModel&)> checkModel;
  PixelType valueTag;
  std::uint32_t value;
  PixelType translatedTag;
  std::uint32_t translated;
};

void grayAlphas(const DataModel& m, std::initializer_list<std::pair<int, int>> alphas) {
  // Bitonal outputs come through here too, so their model must also be an RgbGrayModel, with 0 and
  // 1 as the levels. A failed assertion leaves this helper but not the test that called it.
  const auto* g = dynamic_cast<const RgbGrayModel*>(&m);
  ASSERT_NE(g, nullptr);
  for (auto [level, alpha] : alphas) EXPECT_EQ(g->getAlpha(level), alpha) << "level " << level;
}

void paletteEntries(const DataModel& m, int count,
                    std::initializer_list<std::pair<int, std::uint32_t>> entries) {
  const auto* p = dynamic_cast<const RgbPaletteModel*>(&m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getEntryCount(), count);
  for (auto [index, word] : entries)
    EXPECT_EQ(p->getEntryTable()[index].value, word) << "entry " << index;
}

// Built during static initialisation from the constants above. They have to stay ahead of it,
// because objects in one file are initialised in order of definition and the rows copy their byte
// vectors.
const Case kCases[] = {
    // RGB model: to gray, to RGB unchanged; from palette, gray, bitonal.
    {"rgb to gray",
     rgb32,
     kRgbRow,
     4,
     To,
     anyGray,
     &typeid(RgbToGray),
     {0, 255, 35, 76},
     DataModelTypeGray,
     8,
     [](const DataModel& m) {
       // The source has a fully transparent black pixel, yet level 0 stays opaque: pixel alphas do
       // not reach the gray model.
       grayAlphas(m, {{0, 255}, {255, 255}});
     },
     PixelTypeRgb,
     0xff0000ff,
     PixelTypeGray,
     76},
    {"rgb24 to rgb32", rgb24, kRgbRow, 4, To, rgb32, nullptr, kRgbRow, DataModelTypeRgb, 24,
     nullptr, PixelTypeRgb, 0x11223344, PixelTypeRgb, 0x11223344},
    {"rgb from palette", palette, kPaletteRow, 5, From, rgb32, &typeid(ConvertToRgb), kPaletteAsRgb,
     DataModelTypeRgb, 32, nullptr, PixelTypePalette, 1, PixelTypeRgb, 0x00ffffff},
    {"rgb from gray", gray, kGrayRow, 10, From, rgb32, &typeid(ConvertToRgb), kGrayAsRgb,
     DataModelTypeRgb, 32, nullptr, PixelTypeGray, 128, PixelTypeRgb, 0x64808080},
    {"rgb from bitonal", bitonal, kBitonalRow, 28, From, rgb32, &typeid(ConvertToRgb),
     bitsAs32(0x00000000, 0xffffffff), DataModelTypeRgb, 32, nullptr, PixelTypeBitonal, 1,
     PixelTypeRgb, 0xffffffff},
    // Gray model: to RGB, palette, bitonal; from RGB, palette, bitonal.
    {"gray to rgb", gray, kGrayRow, 10, To, rgb32, &typeid(ConvertGrayTo), kGrayAsRgb,
     DataModelTypeRgb, 32, nullptr, PixelTypeGray, 0, PixelTypeRgb, 0x00000000},
    {"opaque gray to rgb", opaqueGray, kGrayRow, 10, To, rgb32, &typeid(ConvertGrayTo),
     words({0xff000000, 0xff7f7f7f, 0xff808080, 0xffffffff, 0xffc8c8c8, 0xff000000, 0xffc8c8c8,
            0xff000000, 0xffffffff, 0xff808080}),
     DataModelTypeRgb, 24, nullptr, PixelTypeGray, 127, PixelTypeRgb, 0xff7f7f7f},
    {"gray to palette", gray, kGrayRow, 10, To, anyPalette, &typeid(ConvertGrayTo), kGrayRow,
     DataModelTypePalette, 8,
     [](const DataModel& m) {
       // All 256 levels become entries with their alphas, so the bytes of the row can stay as they
       // are.
       paletteEntries(m, 256, {{0, 0x00000000}, {128, 0x64808080}, {255, 0xffffffff}});
     },
     PixelTypeGray, 128, PixelTypePalette, 128},
    {"gray to bitonal", gray, kGrayRow, 10, To, anyBitonal, &typeid(ConvertGrayTo), kGrayPacked,
     DataModelTypeBitonal, 1,
     [](const DataModel& m) {
       grayAlphas(m, {{0, 0}, {1, 255}});
     },
     PixelTypeGray, 128, PixelTypeBitonal, 1},
    {"gray to bitonal below the threshold", gray, kGrayRow, 10, To, anyBitonal,
     &typeid(ConvertGrayTo), kGrayPacked, DataModelTypeBitonal, 1, nullptr, PixelTypeGray, 127,
     PixelTypeBitonal, 0},
    {"gray from rgb",
     rgb32,
     kRgbRow,
     4,
     From,
     anyGray,
     &typeid(ConvertToGray),
     {0, 255, 35, 76},
     DataModelTypeGray,
     8,
     [](const DataModel& m) {
       grayAlphas(m, {{0, 255}, {76, 255}});
     },
     PixelTypeRgb,
     0x7f102030,
     PixelTypeGray,
     35},
    {"gray from palette", palette, kPaletteRow, 5, From, anyGray, &typeid(ConvertToGray),
     kPaletteLevels, DataModelTypeGray, 8,
     // Entries 1 and 3 share level 255: the later one's alpha wins.
     [](const DataModel& m) {
       grayAlphas(m, {{76, 255}, {150, 255}, {255, 0x80}, {0, 255}});
     },
     PixelTypePalette, 2, PixelTypeGray, 150},
    {"gray from bitonal", bitonal, kBitonalRow, 28, From, anyGray, &typeid(ConvertToGray),
     bitsAs8(0, 255), DataModelTypeGray, 8,
     [](const DataModel& m) {
       grayAlphas(m, {{0, 0}, {255, 255}, {1, 255}});
     },
     PixelTypeBitonal, 1, PixelTypeGray, 255},
    // Bitonal model: to RGB, palette, gray; from gray.
    {"bitonal to rgb", bitonal, kBitonalRow, 28, To, rgb32, &typeid(ConvertBitonalTo),
     bitsAs32(0x00000000, 0xffffffff), DataModelTypeRgb, 32, nullptr, PixelTypeBitonal, 0,
     PixelTypeRgb, 0x00000000},
    {"inverted bitonal to rgb", invertedBitonal, kBitonalRow, 28, To, rgb32,
     &typeid(ConvertBitonalTo), bitsAs32(0xff000000, 0x00ffffff), DataModelTypeRgb, 32, nullptr,
     PixelTypeBitonal, 1, PixelTypeRgb, 0x00ffffff},
    {"bitonal to palette", bitonal, kBitonalRow, 28, To, anyPalette, &typeid(ConvertBitonalTo),
     bitsAs8(0, 1), DataModelTypePalette, 8,
     [](const DataModel& m) {
       paletteEntries(m, 2, {{0, 0x00000000}, {1, 0xffffffff}});
     },
     PixelTypeBitonal, 1, PixelTypePalette, 1},
    {"bitonal to gray", bitonal, kBitonalRow, 28, To, anyGray, &typeid(ConvertBitonalTo),
     bitsAs8(0, 255), DataModelTypeGray, 8,
     [](const DataModel& m) {
       grayAlphas(m, {{0, 0}, {255, 255}});
     },
     PixelTypeBitonal, 1, PixelTypeGray, 255},
    {"bitonal from gray", gray, kGrayRow, 10, From, anyBitonal, &typeid(GrayToBitonal), kGrayPacked,
     DataModelTypeBitonal, 1,
     [](const DataModel& m) {
       grayAlphas(m, {{0, 0}, {1, 255}});
     },
     PixelTypeGray, 128, PixelTypeBitonal, 1},
    // Palette model: to RGB, gray; from gray, bitonal.
    {"palette to rgb", palette, kPaletteRow, 5, To, rgb32, &typeid(ConvertPaletteTo), kPaletteAsRgb,
     DataModelTypeRgb, 32, nullptr, PixelTypePalette, 3, PixelTypeRgb, 0x80ffffff},
    {"opaque palette to rgb",
     opaquePalette,
     {1, 0, 1},
     3,
     To,
     rgb32,
     &typeid(ConvertPaletteTo),
     words({0xff123456, 0xff000000, 0xff123456}),
     DataModelTypeRgb,
     24,
     nullptr,
     PixelTypePalette,
     5,
     PixelTypeRgb,
     0xff000000},
    {"palette to gray", palette, kPaletteRow, 5, To, anyGray, &typeid(ConvertPaletteTo),
     kPaletteLevels, DataModelTypeGray, 8,
     [](const DataModel& m) {
       // Level 255 gets 0x80 from entry 3, not 0 from entry 1, the same rule as in the From
       // direction.
       grayAlphas(m, {{76, 255}, {255, 0x80}});
     },
     PixelTypePalette, 0, PixelTypeGray, 76},
    {"palette from gray", gray, kGrayRow, 10, From, anyPalette, &typeid(ConvertToPalette), kGrayRow,
     DataModelTypePalette, 8,
     // The gray alphas are not carried.
     [](const DataModel& m) {
       paletteEntries(m, 256, {{0, 0xff000000}, {128, 0xff808080}, {255, 0xffffffff}});
     },
     PixelTypeGray, 200, PixelTypePalette, 200},
    {"palette from bitonal", bitonal, kBitonalRow, 28, From, anyPalette, &typeid(ConvertToPalette),
     bitsAs8(0, 1), DataModelTypePalette, 8,
     [](const DataModel& m) {
       // Unlike the gray source above, a bitonal source does pass its alpha on by this route.
       paletteEntries(m, 2, {{0, 0x00000000}, {1, 0xffffffff}});
     },
     PixelTypeBitonal, 1, PixelTypePalette, 1},
    // 16-bit RGB model: to gray, RGB and itself; from bitonal.
    {"rgb5b 555 to gray",
     rgb5b(PixelTypeBgr, PackedLayout555),
     halves({0x0000, 0x7fff, 0x801f, 0x7c00}),
     4,
     To,
     anyGray,
     &typeid(Rgb5bToGray),
     {0, 255, 29, 76},
     DataModelTypeGray,
     8,
     nullptr,
     PixelTypeBgr,
     0x7c00,
     PixelTypeGray,
     76},
    {"rgb5b 565 to gray",
     rgb5b(PixelTypeBgr, PackedLayout565),
     halves({0x0000, 0xffff, 0x001f, 0xf800, 0x07e0}),
     5,
     To,
     anyGray,
     &typeid(Rgb5bToGray),
     {0, 255, 29, 76, 150},
     DataModelTypeGray,
     8,
     nullptr,
     PixelTypeBgr,
     0x07e0,
     PixelTypeGray,
     150},
    {"rgb5b red-low to gray",
     rgb5b(PixelTypeRgb, PackedLayout555),
     halves({0x7c00, 0x001f, 0x3def}),
     3,
     To,
     anyGray,
     &typeid(Rgb5bToGray),
     {29, 76, 123},
     DataModelTypeGray,
     8,
     nullptr,
     PixelTypeRgb,
     0x001f,
     PixelTypeGray,
     76},
    // 5-5-5 pixels are opaque whatever bit 15 holds.
    {"rgb5b 555 to rgb", rgb5b(PixelTypeBgr, PackedLayout555),
     halves({0x0000, 0x7fff, 0x801f, 0x7c00}), 4, To, rgb32, &typeid(Rgb5bToRgb8),
     words({0xff000000, 0xffffffff, 0xffff0000, 0xff0000ff}), DataModelTypeRgb, 32, nullptr,
     PixelTypeBgr, 0x801f, PixelTypeRgb, 0xffff0000},
    {"rgb5b 565 to rgb", rgb5b(PixelTypeBgr, PackedLayout565),
     halves({0x0000, 0xffff, 0x001f, 0xf800, 0x07e0}), 5, To, rgb32, &typeid(Rgb5bToRgb8),
     words({0xff000000, 0xffffffff, 0xffff0000, 0xff0000ff, 0xff00ff00}), DataModelTypeRgb, 32,
     nullptr, PixelTypeBgr, 0xf800, PixelTypeRgb, 0xff0000ff},
    {"rgb5b red-low to rgb", rgb5b(PixelTypeRgb, PackedLayout555), halves({0x7c00, 0x001f, 0x3def}),
     3, To, rgb32, &typeid(Rgb5bToRgb8), words({0xffff0000, 0xff0000ff, 0xff7b7b7b}),
     DataModelTypeRgb, 32, nullptr, PixelTypeRgb, 0x7c00, PixelTypeRgb, 0xffff0000},
    {"rgb5b to rgb5b of its layout", rgb5b(PixelTypeBgr, PackedLayout565), halves({0x1234}), 1, To,
     rgb5b(PixelTypeBgr, PackedLayout565), nullptr, halves({0x1234}), DataModelTypeRgb5b, 16,
     nullptr, PixelTypeBgr, 0x1234, PixelTypeBgr, 0x1234},
    {"rgb5b from bitonal", bitonal, kBitonalRow, 28, From, rgb5b(PixelTypeBgr, PackedLayout555),
     &typeid(ConvertToRgb5b), bitsAs16(0x0000, 0xffff), DataModelTypeRgb5b, 16,
     [](const DataModel& m) {
       // Order and layout match the target's. Bit 15 holds the opacity: transparent black is
       // 0x0000 and opaque white 0xffff, while the inverted model gives 0x8000 for opaque black
       // and 0x7fff for transparent white.
       EXPECT_EQ(m.getPixelType(), PixelTypeBgr);
       EXPECT_EQ(m.getPackedLayout(), PackedLayout555);
     },
     PixelTypeBitonal, 1, PixelTypeBgr, 0xffff},
    {"rgb5b from inverted bitonal", invertedBitonal, kBitonalRow, 28, From,
     rgb5b(PixelTypeBgr, PackedLayout555), &typeid(ConvertToRgb5b), bitsAs16(0x8000, 0x7fff),
     DataModelTypeRgb5b, 16, nullptr, PixelTypeBitonal, 0, PixelTypeBgr, 0x8000},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ModelConversion : public testing::TestWithParam<Case> {};

TEST_P(ModelConversion, ConvertsRowsModelAndPixelValues) {
  const Case& c = GetParam();
  const std::unique_ptr<DataModel> sourceModel = c.source();
  const std::unique_ptr<DataModel> targetModel = c.target();
  const auto* sourceSide = dynamic_cast<const ColorModelInterface*>(sourceModel.get());
  const auto* targetSide = dynamic_cast<const ColorModelInterface*>(targetModel.get());
  ASSERT_TRUE(sourceSide && targetSide);

  // Declared before owned, as are the models, so that on an early return the owned converter and
  // its input are deleted while these still exist.
  OxelTest::ProviderLog log;
  auto* input = new OxelTest::FakeRowProvider(*sourceModel, Size{c.width, 2}, c.row, &log);
  RowProviderInterface* converter = nullptr;
  if (c.route == To) {
    ASSERT_TRUE(sourceSide->canConvertTo(targetSide));
    converter = sourceSide->createConverterTo(targetSide, input);
  } else {
    ASSERT_TRUE(targetSide->canConvertFrom(sourceSide));
    converter = targetSide->createConverterFrom(sourceSide, input);
  }
  // One owner for the whole chain: the converter is expected to delete its input, and if it is the
  // input itself, that is what gets deleted.
  std::unique_ptr<RowProviderInterface> owned(converter);
  // The same pointer means nothing was converted, so the remaining columns have nothing to be
  // compared with.
  if (!c.converter) {
    EXPECT_EQ(converter, input);
    return;
  }
  ASSERT_EQ(typeid(*converter), *c.converter);
  EXPECT_TRUE(converter->isValid());

  const DataModel* out = converter->getDataModel();
  EXPECT_EQ(out->getDataModelType(), c.outKind);
  EXPECT_EQ(out->getBitsPerPixel(), c.outBits);
  if (c.checkModel) c.checkModel(*out);
  Size size{};
  EXPECT_EQ(converter->getSize(size), (Size{c.width, 2}));

  // Two rows, then a pull past the end that must read nothing and write nothing.
  const int rowBytes = converter->getRowBytes();
  // Stops here on failure because the loop below reads expected.size() bytes from a buffer of
  // rowBytes.
  ASSERT_GE(rowBytes, static_cast<int>(c.expected.size()));
  DataBuffer buffer(rowBytes);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(converter->getRowsRemaining(), 2 - row);
    // Refilled before each pull, so bytes left from row 0 cannot pass for row 1 and a write past
    // the pixels shows.
    std::memset(buffer.getData(), 0xCD, static_cast<std::size_t>(rowBytes));
    converter->getNextRow(buffer);
    const Bytes got(buffer.getData(), buffer.getData() + c.expected.size());
    EXPECT_EQ(got, c.expected) << "row " << row;
    for (int i = static_cast<int>(c.expected.size()); i < rowBytes; ++i)
      ASSERT_EQ(buffer.getData()[i], 0xCD) << "byte " << i << " written beyond the row";
  }
  EXPECT_EQ(converter->getRowsRemaining(), 0);
  // At the end of its rows the converter must stop by itself: the marker byte stays, the input has
  // still been read only twice and was not asked for a row past its end.
  std::memset(buffer.getData(), 0xEE, static_cast<std::size_t>(rowBytes));
  converter->getNextRow(buffer);
  EXPECT_EQ(buffer.getData()[0], 0xEE);
  EXPECT_EQ(log.reads, 2);
  EXPECT_EQ(log.readsPastEnd, 0);

  auto* filter = dynamic_cast<ImageFilter*>(converter);
  ASSERT_NE(filter, nullptr);
  // The value is translated in place, tag and word together: gray 128 with alpha 100 becomes RGB
  // 0x64808080.
  PixelValue value(c.valueTag);
  value.setWord32(c.value);
  filter->convertPixelValue(value);
  EXPECT_EQ(value.tag, c.translatedTag);
  EXPECT_EQ(value.getWord32(), c.translated);

  // Has to come last, since out, converter and filter dangle afterwards; one deletion shows that
  // the input went with the converter.
  owned.reset();
  EXPECT_EQ(log.deletions, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryOfferedPair, ModelConversion, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Test names allow letters, digits and underscores and must be unique,
                           // so "rgb5b red-low to gray" becomes rgb5b_red_low_to_gray, and two
                           // cases may not differ in punctuation alone.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
