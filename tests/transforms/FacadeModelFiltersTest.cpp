/*
 * Tests three row filters: PromoteDataModel converts rows towards a target model,
 * ConvertGrayToPaletted maps gray levels onto a colour ramp, and RgbaTransparency turns key
 * colours transparent. Each test wraps a RowListProvider with known bytes in a filter, checks
 * validity and the reported model or tables, then pulls the rows and compares their first bytes.
 * The reported model matters as much as the bytes, since a consumer can read a row correctly only
 * through it. Inputs or arguments that a filter cannot use must leave it invalid with no rows
 * remaining.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "oxel/ColorModels.h"
#include "transforms/FacadeModelFilters.h"

namespace {

using namespace Oxel;
using OxelFilters::ConvertGrayToPaletted;
using OxelFilters::PromoteDataModel;
using OxelFilters::RgbaTransparency;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;

// Returns a bare heap pointer that the tests pass straight to a filter's constructor and never
// delete themselves.
RowProviderInterface* rows(const DataModel& model, int width, std::vector<Bytes> list) {
  return new RowListProvider(model, width, std::move(list));
}

// Drops whatever follows the first n bytes, such as row padding. The row must hold at least n
// bytes.
Bytes head(const Bytes& row, std::size_t n) { return Bytes(row.begin(), row.begin() + n); }

// The entries share no channel value but alpha, so a swapped index or channel shows up in the
// converted bytes.
const RgbaColor kTwoColors[2] = {RgbaColor(10, 20, 30, 255), RgbaColor(200, 150, 100, 255)};

struct PromoteCase {
  const char* name;
  std::function<std::unique_ptr<DataModel>()> input;
  std::function<std::unique_ptr<DataModel>()> target;
  int width;
  Bytes row;
  DataModelType reportedKind;
  int reportedBits;
  Bytes expected;  // the first bytes of the delivered row
};

TEST(PromoteDataModel, ReportsTheModelItsRowsAreIn) {
  // Where a converter exists, the target model is reported. Where none does, the rows pass through
  // untouched and the filter must report the input's own model, or 16-bit samples would be read as
  // 32-bit colours. The bitonal row 0xA0 starts with the bits 101, which become 255, 0, 255.
  const std::vector<PromoteCase> cases = {
      {"gray to RGB32", [] { return std::make_unique<RgbGrayModel>(); },
       [] { return std::make_unique<RgbModel>(32); }, 2, {0x10, 0x80}, DataModelTypeRgb, 32,
       {0x10, 0x10, 0x10, 0xFF, 0x80, 0x80, 0x80, 0xFF}},
      {"bitonal to gray", [] { return std::make_unique<BitonalModel>(); },
       [] { return std::make_unique<RgbGrayModel>(); }, 3, {0xA0}, DataModelTypeGray, 8,
       {255, 0, 255}},
      {"palette to RGB32",
       [] { return std::make_unique<RgbPaletteModel>(2, kTwoColors); },
       [] { return std::make_unique<RgbModel>(32); }, 2, {1, 0}, DataModelTypeRgb, 32,
       {200, 150, 100, 255, 10, 20, 30, 255}},
      {"RGB24 to RGB32: same storage, target reported",
       [] { return std::make_unique<RgbModel>(24); },
       [] { return std::make_unique<RgbModel>(32); }, 1, {1, 2, 3, 4}, DataModelTypeRgb, 32,
       {1, 2, 3, 4}},
      {"16-bit data to RGB32: no converter, own model reported",
       [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16); },
       [] { return std::make_unique<RgbModel>(32); }, 2, {1, 2, 3, 4}, DataModelTypePlain, 16,
       {1, 2, 3, 4}},
      {"64-bit data to RGB32: own model reported",
       [] { return std::make_unique<DataModel>(SampleFormatFloat, DataType64Bit, 64); },
       [] { return std::make_unique<RgbModel>(32); }, 1, {1, 2, 3, 4, 5, 6, 7, 8},
       DataModelTypePlain, 64, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const PromoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both models are temporaries that are gone after this statement, so the filter must not rely
    // on pointers to them when getDataModel() is called below.
    PromoteDataModel filter(rows(*c.input(), c.width, {c.row, c.row}), *c.target());
    ASSERT_TRUE(filter.isValid());
    const DataModel* model = filter.getDataModel();
    EXPECT_EQ(model->getDataModelType(), c.reportedKind);
    EXPECT_EQ(model->getBitsPerPixel(), c.reportedBits);
    Size size{};
    EXPECT_EQ(filter.getSize(size), (Size{c.width, 2}));
    const auto delivered = pullRows(filter);
    ASSERT_EQ(delivered.size(), 2u);
    // The row length has to fit the reported model, not the requested target, which matters in the
    // two cases that stay unconverted.
    EXPECT_EQ(static_cast<int>(delivered[0].size()),
              rowBytesForDataType(c.width, model->getDataType()));
    // Looks at the second of two equal rows, so a filter that converts just its first row fails.
    EXPECT_EQ(head(delivered[1], c.expected.size()), c.expected);
    EXPECT_EQ(filter.getRowsRemaining(), 0);
  }
}

TEST(PromoteDataModel, NoInputIsNotValid) {
  PromoteDataModel filter(nullptr, RgbModel(32));
  EXPECT_FALSE(filter.isValid());
  EXPECT_EQ(filter.getRowsRemaining(), 0);
  DataBuffer out(8);
  // A marker byte: a pull without input must leave the caller's buffer as it was.
  out.getData()[0] = 0x5A;
  filter.getNextRow(out);
  EXPECT_EQ(out.getData()[0], 0x5A);
}

// The two alphas differ, which lets the palette test tell whether an entry took its alpha from the
// second colour.
const std::uint8_t kBlack[4] = {0, 0, 0, 255};
const std::uint8_t kWhite[4] = {255, 255, 255, 0x7F};

TEST(ConvertGrayToPaletted, LevelTableOfTheFacadeRamp) {
  ConvertGrayToPaletted filter(rows(RgbGrayModel(), 1, {{0}}), 10, 224, kBlack, kWhite, 256);
  ASSERT_TRUE(filter.isValid());
  const std::uint8_t* table = filter.getLevelTable();
  // Levels up to 10 give entry 0 and levels above 224 the last entry. Between them the indices fit
  // (level - 10) * 256 / 215 with the fraction dropped: level 100 gives 90 * 256 / 215 = 107.2, so
  // 107, and level 224 gives 254.8, so 254.
  const std::pair<int, int> levels[] = {{0, 0},     {9, 0},     {10, 0},    {11, 1},
                                        {100, 107}, {223, 253}, {224, 254}, {225, 255},
                                        {255, 255}};
  for (auto [level, index] : levels) EXPECT_EQ(table[level], index) << "level " << level;
}

TEST(ConvertGrayToPaletted, PaletteRampBetweenTheColours) {
  {
    ConvertGrayToPaletted filter(rows(RgbGrayModel(), 1, {{0}}), 10, 224, kBlack, kWhite, 256);
    const auto* palette = dynamic_cast<const RgbPaletteModel*>(filter.getDataModel());
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->getEntryCount(), 256);
    const RgbaColor* entries = palette->getEntryTable();
    // The step is (255 - 0 + 1) / 256 = 1, so entry i is gray level i. These entries are opaque;
    // the last is the second colour itself, with its own alpha.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(entries[i], RgbaColor(i, i, i, 255)) << i;
    EXPECT_EQ(entries[255], RgbaColor(255, 255, 255, 0x7F));
  }
  {
    // Falling and rising channels: d = (second - first + 1) / N, truncated toward zero.
    const std::uint8_t first[4] = {200, 100, 0, 9};
    const std::uint8_t second[4] = {0, 100, 200, 9};
    ConvertGrayToPaletted filter(rows(RgbGrayModel(), 1, {{0}}), 0, 255, first, second, 4);
    const auto* palette = dynamic_cast<const RgbPaletteModel*>(filter.getDataModel());
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->getEntryCount(), 4);
    const RgbaColor* entries = palette->getEntryTable();
    EXPECT_EQ(entries[0], RgbaColor(200, 100, 0, 255));
    // The truncation applies to i * d, not to d. Red has d = -199 / 4 = -49.75, so entry 1 is 200
    // - 49 = 151 and entry 2 is 200 - 99 = 101; a step cut to -49 beforehand would give 102.
    EXPECT_EQ(entries[1], RgbaColor(151, 100, 50, 255));
    EXPECT_EQ(entries[2], RgbaColor(101, 100, 100, 255));
    // The last entry is the second colour exactly, not a further step, which would leave red at
    // 200 - 149 = 51.
    EXPECT_EQ(entries[3], RgbaColor(0, 100, 200, 9));
    EXPECT_EQ(filter.getLevelTable()[63], 0);
    // Four entries share 256 levels, so the index rises every 64 levels: 63 still gives 0, 64
    // gives 1 and 255 gives 3.
    EXPECT_EQ(filter.getLevelTable()[64], 1);
    EXPECT_EQ(filter.getLevelTable()[255], 3);
  }
}

TEST(ConvertGrayToPaletted, FillIndexAndRuns) {
  auto* input = new RowListProvider(RgbGrayModel(), 8,
                                    {{200, 9, 224, 255, 10, 100, 50, 50},
                                     {200, 9, 224, 255, 10, 100, 50, 50},
                                     {200, 9, 224, 255, 10, 100, 50, 50}});
  // Runs beyond the row are cut at its ends; a row without runs is all fill.
  input->setRuns({{{1, 2}, {5, 2}}, {{-3, 5}, {6, 100}}, {}});
  ConvertGrayToPaletted filter(input, 10, 224, kBlack, kWhite, 256);
  // Reserves entry 0 for the fill: a ramp level that would map to 0 gets entry 1 instead. The call
  // must come before the rows are pulled, as they go through the changed table.
  filter.setFillIndex(0, 1);
  filter.setFillIndex(256, 1);  // ignored: outside the palette
  filter.setFillIndex(0, -1);   // ignored
  const std::uint8_t* table = filter.getLevelTable();
  // Levels below the ramp's low end keep entry 0 even though it is now the fill. Level 10, the
  // first level of the ramp, moves from 0 to 1.
  EXPECT_EQ(table[9], 0);
  EXPECT_EQ(table[10], 1);
  EXPECT_EQ(table[11], 1);
  EXPECT_EQ(table[224], 254);
  const auto delivered = pullRows(filter);
  ASSERT_EQ(delivered.size(), 3u);
  // Runs cover columns 1 to 2 and 5 to 6. The pixels outside them, such as 200 in column 0 and 255
  // in column 3, become fill whatever their level.
  EXPECT_EQ(head(delivered[0], 8), (Bytes{0, 0, 254, 0, 0, 107, 47, 0}));
  // The run from -3 with length 5 ends before column 2, so columns 0 and 1 remain. The run from 6
  // with length 100 stops at the row's end and leaves columns 6 and 7.
  EXPECT_EQ(head(delivered[1], 8), (Bytes{226, 0, 0, 0, 0, 0, 47, 47}));
  EXPECT_EQ(head(delivered[2], 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConvertGrayToPaletted, RowsWithoutRunsAndPixelValues) {
  ConvertGrayToPaletted filter(rows(RgbGrayModel(), 4, {{9, 10, 224, 225}, {255, 0, 0, 0}}),
                               10, 224, kBlack, kWhite, 256);
  EXPECT_EQ(filter.getRowsRemaining(), 2);
  const auto delivered = pullRows(filter);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(head(delivered[0], 4), (Bytes{0, 0, 254, 255}));
  EXPECT_EQ(filter.getRowsRemaining(), 0);

  PixelValue value(PixelTypeGray);
  value.value[0] = 224;
  // Converts a single value in place by the same level table as the rows and changes its tag too,
  // so the number is then read as an index and not as a gray level.
  filter.convertPixelValue(value);
  EXPECT_EQ(value.tag, PixelTypePalette);
  EXPECT_EQ(value.value[0], 254);
}

TEST(ConvertGrayToPaletted, RefusedArguments) {
  struct Case {
    const char* name;
    std::uint8_t low, high;
    int entries;
    std::function<std::unique_ptr<DataModel>()> input;
  };
  // An index is one byte, so 256 entries are the most a palette can use, and a ramp needs at least
  // one. The 16-bit input fails for another reason: it can't be brought to 8-bit gray.
  const std::vector<Case> cases = {
      {"no entries", 10, 224, 0, [] { return std::make_unique<RgbGrayModel>(); }},
      {"negative entries", 10, 224, -3, [] { return std::make_unique<RgbGrayModel>(); }},
      {"257 entries", 10, 224, 257, [] { return std::make_unique<RgbGrayModel>(); }},
      {"high below low", 200, 100, 256, [] { return std::make_unique<RgbGrayModel>(); }},
      {"input not convertible to gray", 10, 224, 256,
       [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertGrayToPaletted filter(rows(*c.input(), 4, {{1, 2, 3, 4}}), c.low, c.high, kBlack,
                                 kWhite, c.entries);
    EXPECT_FALSE(filter.isValid());
    EXPECT_EQ(filter.getRowsRemaining(), 0);
    // Setting the fill on a refused filter must do no harm, although there is no usable palette
    // behind it.
    filter.setFillIndex(0, 0);
  }
}

Bytes pixels(std::initializer_list<RgbaColor> list) {
  // Writes each colour lowest byte first, which puts red first and alpha last in the row.
  Bytes out;
  for (RgbaColor c : list)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(c.value >> (8 * i)));
  return out;
}

TEST(RgbaTransparency, KeysGiveAlphaZeroAndAllElseOpaque) {
  // The row holds white twice with different alphas, so a filter that compared all four bytes with
  // a key would miss at least one of them.
  const Bytes row = pixels({RgbaColor(255, 255, 255, 0x80), RgbaColor(0, 0, 0, 0),
                            RgbaColor(1, 2, 3, 4), RgbaColor(255, 255, 255, 255)});
  struct Case {
    const char* name;
    int count;
    std::vector<std::uint32_t> keys;
    Bytes expected;
  };
  // Keys have red in their low byte, so 0x00030201 matches the colour 1, 2, 3. The input's alpha
  // is never kept: a match gets 0 and the rest 255, which is why black with alpha 0 comes out
  // opaque when it is no key. A negative count works like zero, even with a key in the list.
  const std::vector<Case> cases = {
      {"white key, top byte ignored", 1, {0x12FFFFFFu},
       pixels({RgbaColor(255, 255, 255, 0), RgbaColor(0, 0, 0, 255), RgbaColor(1, 2, 3, 255),
               RgbaColor(255, 255, 255, 0)})},
      {"two keys", 2, {0x00030201u, 0x00000000u},
       pixels({RgbaColor(255, 255, 255, 255), RgbaColor(0, 0, 0, 0), RgbaColor(1, 2, 3, 0),
               RgbaColor(255, 255, 255, 255)})},
      {"no keys", 0, {},
       pixels({RgbaColor(255, 255, 255, 255), RgbaColor(0, 0, 0, 255), RgbaColor(1, 2, 3, 255),
               RgbaColor(255, 255, 255, 255)})},
      {"negative count", -1, {0x00FFFFFFu},
       pixels({RgbaColor(255, 255, 255, 255), RgbaColor(0, 0, 0, 255), RgbaColor(1, 2, 3, 255),
               RgbaColor(255, 255, 255, 255)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the case without keys the vector is empty and data() may be null, which the filter has to
    // accept.
    RgbaTransparency filter(rows(RgbModel(32), 4, {row, row, row}), c.count, c.keys.data());
    ASSERT_TRUE(filter.isValid());
    EXPECT_EQ(filter.getRowsRemaining(), 3);
    const auto delivered = pullRows(filter);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(head(delivered[2], 16), c.expected);
    EXPECT_EQ(filter.getRowsRemaining(), 0);
  }
}

TEST(RgbaTransparency, NullKeysAndConvertedOrRefusedInputs) {
  {
    // A null key list overrides the count of 3, so no colour is matched. Gray input is converted
    // to 32-bit first, and level 7 becomes 7, 7, 7 with full alpha.
    RgbaTransparency filter(rows(RgbGrayModel(), 2, {{0, 7}}), 3, nullptr);
    ASSERT_TRUE(filter.isValid());
    EXPECT_EQ(filter.getDataModel()->getBitsPerPixel(), 32);
    const auto delivered = pullRows(filter);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(head(delivered[0], 8), (Bytes{0, 0, 0, 255, 7, 7, 7, 255}));
  }
  {
    // A valid key does not help here: 16-bit samples can't be turned into 32-bit colours, so the
    // filter refuses the input.
    const std::uint32_t key = 0;
    RgbaTransparency filter(
        rows(DataModel(SampleFormatUnsigned, DataType16Bit, 16), 2, {{0, 7, 0, 7}}), 1, &key);
    EXPECT_FALSE(filter.isValid());
    EXPECT_EQ(filter.getRowsRemaining(), 0);
  }
}

}  // namespace
