/*
 * Runs the facade's row filters over short hand-written rows and checks the bytes, colour model
 * and row counts that come out. A RowListProvider feeds the rows to a filter, and pullRows or a
 * loop over getNextRow draws them through. A table of cases covers the byte results, while
 * separate tests cover palettes, lookup tables and refused inputs. Where a test must know how far
 * a filter read its input, the provider counts the reads in an int owned by the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "facade/FacadeRowFilters.h"
#include "oxel/ColorModels.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;
using ModelFactory = std::function<std::unique_ptr<DataModel>()>;
using FilterFactory = std::function<ImageFilter*(RowProviderInterface*)>;

// Writes each colour's value lowest byte first, whatever the host's byte order, so the rows are
// four bytes per pixel. This matches the background case below, where 0x00030201 comes out as
// RgbaColor(1, 2, 3, 0).
Bytes pixels(std::initializer_list<RgbaColor> list) {
  Bytes out;
  for (RgbaColor c : list)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(c.value >> (8 * i)));
  return out;
}

ModelFactory rgb32() {
  return [] { return std::make_unique<RgbModel>(32); };
}
ModelFactory gray() {
  return [] { return std::make_unique<RgbGrayModel>(); };
}

const RgbaColor kPaletteColors[2] = {RgbaColor(10, 20, 30, 255), RgbaColor(40, 50, 60, 255)};

struct RowCase {
  const char* name;
  FilterFactory filter;
  ModelFactory input;
  int width;
  Bytes row;
  DataModelType outKind;
  int outBits;
  Bytes expected;  // the first bytes of each delivered row
};

TEST(FacadeRowFilters, RowBytesOfEachFilter) {
  const RgbaColor black(0, 0, 0, 255);
  const RgbaColor white(255, 255, 255, 255);
  // Levels 0, 9, 10, 100, 215, 224 and 255 in the red byte, with alphas.
  const Bytes levels = pixels({RgbaColor(0, 1, 2, 3), RgbaColor(9, 0, 0, 255),
                               RgbaColor(10, 0, 0, 255), RgbaColor(100, 0, 0, 0),
                               RgbaColor(215, 0, 0, 255), RgbaColor(224, 0, 0, 255),
                               RgbaColor(255, 0, 0, 7)});
  // The black-to-white results take two lookups: red level 100 maps to 119 in the level table, and
  // ramp entry 119 is 255 * 119 / 256, cut to 118. The top entry, 255, therefore gives 254 and not
  // full white. In the bitonal case, 9 pixels of 1 bit need two bytes, so the third, 0x11, must
  // pass through unchanged.
  const std::vector<RowCase> cases = {
      {"DataPipe swaps RGB", [](auto* in) { return new DataPipe(in); }, rgb32(), 2,
       pixels({RgbaColor(1, 2, 3, 4), RgbaColor(5, 6, 7, 8)}), DataModelTypeRgb, 32,
       pixels({RgbaColor(3, 2, 1, 4), RgbaColor(7, 6, 5, 8)})},
      {"DataPipe converts a palette to RGB, then swaps", [](auto* in) { return new DataPipe(in); },
       [] { return std::make_unique<RgbPaletteModel>(2, kPaletteColors); }, 2, {1, 0},
       DataModelTypeRgb, 24, pixels({RgbaColor(60, 50, 40, 255), RgbaColor(30, 20, 10, 255)})},
      {"ConvertRgbaToBgra", [](auto* in) { return new ConvertRgbaToBgra(in); }, rgb32(), 1,
       {1, 2, 3, 4}, DataModelTypeRgb, 32, {3, 2, 1, 4}},
      {"ConvertRgbaToBgra of 32-bit data", [](auto* in) { return new ConvertRgbaToBgra(in); },
       [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType32Bit, 32); }, 1,
       {1, 2, 3, 4}, DataModelTypePlain, 32, {3, 2, 1, 4}},
      {"MapTransparentToBackground",
       [](auto* in) { return new MapTransparentToBackground(in, 0x00030201u); }, rgb32(), 3,
       pixels({RgbaColor(9, 9, 9, 255), RgbaColor(9, 9, 9, 0), RgbaColor(9, 9, 9, 1)}),
       DataModelTypeRgb, 32,
       pixels({RgbaColor(9, 9, 9, 255), RgbaColor(1, 2, 3, 0), RgbaColor(9, 9, 9, 1)})},
      {"InvertGray of gray", [](auto* in) { return new InvertGray(in); }, gray(), 4,
       {10, 20, 30, 40}, DataModelTypeGray, 8, {245, 235, 225, 215}},
      {"InvertGray of RGB keeps the fourth byte", [](auto* in) { return new InvertGray(in); },
       rgb32(), 1, {10, 20, 30, 40}, DataModelTypeRgb, 32, {245, 235, 225, 40}},
      {"InvertGray leaves a palette alone", [](auto* in) { return new InvertGray(in); },
       [] { return std::make_unique<RgbPaletteModel>(2, kPaletteColors); }, 2, {1, 0},
       DataModelTypePalette, 8, {1, 0}},
      {"InvertGray leaves bitonal alone", [](auto* in) { return new InvertGray(in); },
       [] { return std::make_unique<BitonalModel>(); }, 9, {0x0F, 0x80}, DataModelTypeBitonal, 1,
       {0x0F, 0x80}},
      {"Invert, width 9: two bytes", [](auto* in) { return new Invert(in); },
       [] { return std::make_unique<BitonalModel>(); }, 9, {0x0F, 0x80, 0x11},
       DataModelTypeBitonal, 1, {0xF0, 0x7F, 0x11}},
      {"ApplyBitonalColorsToRgb, alpha kept",
       [=](auto* in) { return new ApplyBitonalColorsToRgb(in, black, white, true); }, rgb32(), 7,
       levels, DataModelTypeRgb, 32,
       pixels({RgbaColor(0, 0, 0, 3), RgbaColor(0, 0, 0, 255), RgbaColor(10, 10, 10, 255),
               RgbaColor(118, 118, 118, 0), RgbaColor(254, 254, 254, 255),
               RgbaColor(254, 254, 254, 255), RgbaColor(254, 254, 254, 7)})},
      {"ApplyBitonalColorsToRgb, 24-bit with colour0's alpha",
       [](auto* in) {
         // Falling and rising channels both cut toward the first colour. Level 10 maps to ramp
         // entry 11, and 200 * 11 / 256 cuts to 8, so red is 200 - 8 = 192, green is 8, and blue
         // stays 100. Alpha 9 replaces the input's alpha. The model reports 24 bits, yet a pixel
         // still takes four bytes.
         return new ApplyBitonalColorsToRgb(in, RgbaColor(200, 0, 100, 9),
                                            RgbaColor(0, 200, 100, 255), false);
       },
       rgb32(), 7, levels, DataModelTypeRgb, 24,
       pixels({RgbaColor(200, 0, 100, 9), RgbaColor(200, 0, 100, 9), RgbaColor(192, 8, 100, 9),
               RgbaColor(108, 92, 100, 9), RgbaColor(1, 199, 100, 9), RgbaColor(1, 199, 100, 9),
               RgbaColor(1, 199, 100, 9)})},
      {"SetPalette", [](auto* in) { return new SetPalette(in, RgbPaletteModel(2, kPaletteColors)); },
       gray(), 3, {0, 1, 1}, DataModelTypePalette, 8, {0, 1, 1}},
  };
  // The same row goes in twice, so anything a filter carries over from the first row shows up as a
  // difference in the second.
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The model made by c.input() is destroyed when this statement ends; later checks have to go
    // through the filter's own model.
    std::unique_ptr<ImageFilter> filter(
        c.filter(new RowListProvider(*c.input(), c.width, {c.row, c.row})));
    ASSERT_TRUE(filter->isValid());
    const DataModel* model = filter->getDataModel();
    EXPECT_EQ(model->getDataModelType(), c.outKind);
    EXPECT_EQ(model->getBitsPerPixel(), c.outBits);
    EXPECT_EQ(filter->getRowsRemaining(), 2);
    const auto delivered = pullRows(*filter);
    ASSERT_EQ(delivered.size(), 2u);
    for (const auto& row : delivered)
      EXPECT_EQ(Bytes(row.begin(), row.begin() + static_cast<long>(c.expected.size())),
                c.expected);
    EXPECT_EQ(filter->getRowsRemaining(), 0);
  }
}

TEST(FacadeRowFilters, SetPaletteReportsTheGivenPalette) {
  SetPalette filter(new RowListProvider(RgbGrayModel(), 1, {{1}}),
                    RgbPaletteModel(2, kPaletteColors));
  const auto* palette = dynamic_cast<const RgbPaletteModel*>(filter.getDataModel());
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->getEntryTable()[1], kPaletteColors[1]);
}

TEST(FacadeRowFilters, BitonalColourTables) {
  ApplyBitonalColorsToRgb filter(new RowListProvider(RgbModel(32), 1, {{0, 0, 0, 0}}),
                                 RgbaColor(0, 0, 0, 255), RgbaColor(255, 255, 255, 255), false);
  // Entry 128 is 255 * 128 / 256 = 127.5, cut to 127.
  EXPECT_EQ(RgbaColor(filter.getRamp()[128]), RgbaColor(127, 127, 127, 255));
  EXPECT_EQ(RgbaColor(filter.getRamp()[255]), RgbaColor(254, 254, 254, 255));
  // Pairs of input level and ramp index, chosen around the two cut-offs: 9 still gives 0 while 10
  // gives 11, and 214 gives 254 while 215 and above give 255.
  const std::pair<int, int> levels[] = {{0, 0},     {9, 0},     {10, 11},   {100, 119},
                                        {214, 254}, {215, 255}, {223, 255}, {224, 255}};
  for (auto [level, mapped] : levels)
    EXPECT_EQ(filter.getLevelTable()[level], mapped) << "level " << level;
}

TEST(FacadeRowFilters, ThirtyTwoBitFiltersRefuseOtherInputs) {
  const std::vector<std::pair<const char*, FilterFactory>> filters = {
      {"ConvertRgbaToBgra", [](auto* in) { return new ConvertRgbaToBgra(in); }},
      {"TestForRgbaTransparency", [](auto* in) { return new TestForRgbaTransparency(in); }},
      {"MapTransparentToBackground",
       [](auto* in) { return new MapTransparentToBackground(in, 0); }},
      {"ApplyBitonalColorsToRgb",
       [](auto* in) { return new ApplyBitonalColorsToRgb(in, RgbaColor(), RgbaColor(), true); }},
      {"SetPalette of RGB rows",
       [](auto* in) { return new SetPalette(in, RgbPaletteModel(2, kPaletteColors)); }},
  };
  for (const auto& [name, make] : filters) {
    SCOPED_TRACE(name);
    int reads = 0;
    // SetPalette accepts gray rows, so it needs RGB input to be refused; the other filters get
    // gray. The choice hangs on the name's prefix: a renamed SetPalette case would receive gray
    // rows and be valid.
    RowProviderInterface* input =
        std::string(name).starts_with("SetPalette")
            ? new RowListProvider(RgbModel(32), 3, {{1, 2, 3, 4}}, &reads)
            : new RowListProvider(RgbGrayModel(), 3, {{1, 2, 3}}, &reads);
    std::unique_ptr<ImageFilter> filter(make(input));
    EXPECT_FALSE(filter->isValid());
    EXPECT_EQ(filter->getRowsRemaining(), 0);
    DataBuffer out(16);
    // Calling an invalid filter must return without pulling from its input, which the read count
    // of 0 confirms.
    filter->getNextRow(out);
    EXPECT_EQ(reads, 0);
  }
}

TEST(FacadeRowFilters, DataPipeRefusesWhatCannotBecomeRgb) {
  // Unlike palette rows, which DataPipe converts, plain 16-bit samples have no route to RGB.
  DataPipe filter(
      new RowListProvider(DataModel(SampleFormatUnsigned, DataType16Bit, 16), 2, {{1, 2, 3, 4}}));
  EXPECT_FALSE(filter.isValid());
  EXPECT_EQ(filter.getRowsRemaining(), 0);
}

TEST(TestForRgbaTransparency, StopsAfterTheRowWithAlphaZero) {
  const Bytes opaque = pixels({RgbaColor(1, 1, 1, 255), RgbaColor(2, 2, 2, 255)});
  const Bytes hole = pixels({RgbaColor(1, 1, 1, 255), RgbaColor(2, 2, 2, 0)});
  // Alpha 1 and 254 are the nearest misses: partly transparent pixels must not count as found.
  const Bytes faint = pixels({RgbaColor(1, 1, 1, 1), RgbaColor(2, 2, 2, 254)});
  {
    int reads = 0;
    TestForRgbaTransparency filter(
        new RowListProvider(RgbModel(32), 2, {opaque, faint, hole, opaque, hole}, &reads));
    ASSERT_TRUE(filter.isValid());
    EXPECT_FALSE(filter.found());
    DataBuffer out(filter.getRowBytes());
    int rows = 0;
    // The limit of 10 ends the loop even if the remaining count never reaches 0.
    while (filter.getRowsRemaining() > 0 && rows < 10) {
      filter.getNextRow(out);
      ++rows;
    }
    EXPECT_TRUE(filter.found());
    // The hole is in the third of five rows. The remaining count must then drop to 0 with two rows
    // unread, and the extra getNextRow below must not fetch one of them.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(reads, 3);
    filter.getNextRow(out);
    EXPECT_EQ(reads, 3);
  }
  {
    TestForRgbaTransparency filter(new RowListProvider(RgbModel(32), 2, {opaque, faint}));
    EXPECT_EQ(pullRows(filter).size(), 2u);
    EXPECT_FALSE(filter.found());
  }
}

}  // namespace
