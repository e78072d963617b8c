/*
 * Checks nearest-neighbour scaling by comparing what a Scale delivers with expectations worked out
 * apart from it: index maps from NearestReference, recorded Pillow row choices, or formulas
 * written out in the test. Input rows are made in memory and served by a RowListProvider; a Scale
 * is built on top of it and pullRows drains the Scale row by row. Whole-byte pixels are compared
 * as bytes, while 1-bit rows pass through bitsOf and stringOf so that they read as strings. The
 * 1-bit tests also cover what whole-byte pixels lack: column masks and the ORing of skipped rows,
 * which keep thin lines visible. The last test covers refused targets and who deletes the input
 * then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataModel.h"
#include "oxel/RgbGrayModel.h"
#include "transforms/NearestReference.h"
#include "transforms/Scale.h"

// clang-format off
#include "data/scale/PilNearestRows.inc"
// clang-format on

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;

// A width x height image of bytesPerPixel-byte pixels whose every byte
// tells its row and column.
std::vector<RowListProvider::Row> pattern(int width, int height, int bytesPerPixel) {
  // The sum is cut to a byte, so values wrap at 256: row 1, column 2, byte 1 gives 37 + 10 + 101 =
  // 148. The three factors differ so that a swapped row, column or byte within a pixel changes the
  // result.
  std::vector<RowListProvider::Row> rows;
  for (int y = 0; y < height; ++y) {
    RowListProvider::Row row;
    for (int x = 0; x < width; ++x)
      for (int b = 0; b < bytesPerPixel; ++b)
        row.push_back(static_cast<std::uint8_t>(y * 37 + x * 5 + b * 101));
    rows.push_back(row);
  }
  return rows;
}

// The default branch serves the 8-byte pixels of the tests and would also take an unlisted size,
// so a new pixel size needs its own case here.
std::unique_ptr<DataModel> modelOf(int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return std::make_unique<RgbGrayModel>();
    case 2: return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16);
    case 4: return std::make_unique<DataModel>(SampleFormatUnsigned, DataType32Bit, 32);
    default: return std::make_unique<DataModel>(SampleFormatUnsigned, DataType64Bit, 64);
  }
}

// The table has two meanings. In index mode it holds one source column per output pixel: for 10 to
// 4 the ratio is 2.5 and trunc(i * 2.5 + 0.5) gives 0, 3, 5, 8. In run mode it holds one repeat
// count per input pixel: for 2 to 17 the runs end at trunc(8.5 + 0.5) = 9 and at 17, so the counts
// are 9 and 8.
TEST(RowPixel, ColumnMapsFollowTheIndexAndRunRules) {
  struct Case {
    int in;
    int out;
    bool runMode;
    bool longRuns;
    std::vector<int> table;
  };
  const Case cases[] = {
      {10, 4, false, false, {0, 3, 5, 8}},
      {3, 6, true, false, {2, 2, 2}},
      {2, 6, true, false, {3, 3}},
      {3, 7, true, false, {2, 3, 2}},  // 7/3 per pixel: every output pixel is written
      {3, 5, false, false, {0, 1, 1, 2, 2}},
      {2, 17, true, true, {9, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " to " << c.out);
    std::unique_ptr<RowPixel> map(createRowPixel(DataType8Bit));
    ASSERT_NE(map, nullptr);
    map->setup(c.in, c.out);
    EXPECT_EQ(map->isRunMode(), c.runMode);
    EXPECT_EQ(map->hasLongRuns(), c.longRuns);
    // The length follows the mode, because a run table has an entry per input pixel and an index
    // table one per output pixel.
    const std::size_t n = static_cast<std::size_t>(c.runMode ? c.in : c.out);
    EXPECT_EQ(std::vector<int>(map->getTable(), map->getTable() + n), c.table);
  }
  // There is no column map for 128-bit pixels, which is why such images can change height but not
  // width.
  EXPECT_EQ(createRowPixel(DataType128Bit), nullptr);
}

TEST(Scale, WholePixelsFollowTheRowAndColumnRules) {
  struct Case {
    Size in;
    Size out;
    int bytesPerPixel;
  };
  // The sizes shrink and enlarge each axis separately, keep one axis unchanged in two cases, and
  // include a single pixel that has to fill a whole image.
  const Case cases[] = {
      {{10, 10}, {4, 4}, 1},  {{3, 3}, {7, 6}, 1},   {{5, 4}, {41, 9}, 1},
      {{13, 7}, {6, 20}, 2},  {{4, 9}, {9, 4}, 4},   {{7, 3}, {3, 8}, 8},
      {{6, 5}, {6, 11}, 1},   {{9, 2}, {17, 2}, 2},  {{1, 1}, {5, 3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.width << "x" << c.in.height << " to " << c.out.width
                                    << "x" << c.out.height << ", " << c.bytesPerPixel);
    const auto input = pattern(c.in.width, c.in.height, c.bytesPerPixel);
    Scale scale(new RowListProvider(*modelOf(c.bytesPerPixel), c.in.width, input), c.out);
    ASSERT_TRUE(scale.isValid());
    const auto rows = pullRows(scale);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.out.height));
    const auto rowMap = NearestReference::rows(c.in.height, c.out.height);
    const auto columnMap = NearestReference::columns(c.in.width, c.out.width);
    // The loop below takes one expected pixel from each map entry, so a map of the wrong length
    // would compare a shorter or longer row than the target's.
    ASSERT_EQ(columnMap.size(), static_cast<std::size_t>(c.out.width));
    for (int r = 0; r < c.out.height; ++r) {
      Bytes expected;
      for (int x : columnMap)
        for (int b = 0; b < c.bytesPerPixel; ++b)
          expected.push_back(input[rowMap[r]][static_cast<std::size_t>(x * c.bytesPerPixel + b)]);
      // A delivered row may be longer than its pixels, so the comparison stops after the expected
      // bytes.
      EXPECT_EQ(Bytes(rows[r].begin(), rows[r].begin() + static_cast<long>(expected.size())),
                expected)
          << "row " << r;
    }
    // Once all rows are delivered, a further pull must return without writing: the marker bytes
    // have to survive it.
    Bytes untouched(8, 0xEE);
    DataBuffer after(scale.getRowBytes());
    std::memset(after.getData(), 0xEE, 8);
    scale.getNextRow(after);
    EXPECT_EQ(Bytes(after.getData(), after.getData() + 8), untouched) << "a pull after the end";
  }
}

// The input is one pixel wide and each row holds its own number, so the output pixels directly
// name the source rows that were chosen.
TEST(Scale, RowChoiceMatchesPillowNearest) {
  for (const PilNearestRowsCase& c : kPilNearestRows) {
    SCOPED_TRACE(testing::Message() << c.in << " to " << c.out);
    std::vector<RowListProvider::Row> input;
    for (int y = 0; y < c.in; ++y) input.push_back({static_cast<std::uint8_t>(y)});
    // The provider counts its pulls here. Enlarging repeats rows, and the bound below demands that
    // a repeat comes from the row already held and not from another pull.
    int reads = 0;
    Scale scale(new RowListProvider(RgbGrayModel(), 1, input, &reads), Size{1, c.out});
    std::vector<int> shown;
    for (const Bytes& row : pullRows(scale)) shown.push_back(row[0]);
    EXPECT_EQ(shown, c.rows);
    EXPECT_LE(reads, c.in);
  }
}

// 1-bit rows as strings of '0' and '1'.
Bytes bitsOf(const std::string& bits) {
  // The size is rounded up to whole bytes: 13 bits take 2 bytes, and the 3 unused low bits of the
  // last one stay zero.
  Bytes row((bits.size() + 7) / 8, 0);
  // The leftmost pixel is the highest bit: i = 9 sets 0x40 in byte 1.
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') row[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
  return row;
}

// The inverse of bitsOf. The width must be passed because the padding bits of the last byte look
// like pixels, and the row must hold at least that many bits.
std::string stringOf(const Bytes& row, int width) {
  std::string bits;
  for (int i = 0; i < width; ++i) bits += (row[static_cast<std::size_t>(i >> 3)] >> (7 - (i & 7)) & 1) ? '1' : '0';
  return bits;
}

// Scales a single row to a single row, so the height stays the same and just the column step is at
// work. A wrong number of rows gives an empty string, which makes the caller's comparison fail
// without indexing a missing row.
std::string scaleBits(const std::string& in, int out) {
  Scale scale(new RowListProvider(BitonalModel(), static_cast<int>(in.size()), {bitsOf(in)}),
              Size{out, 1});
  EXPECT_TRUE(scale.isValid());
  const auto rows = pullRows(scale);
  return rows.size() == 1 ? stringOf(rows[0], out) : std::string();
}

// Shrinking sees a set bit through the mask of every output pixel whose
// source index covers it: masks cover neighbours inside the source byte.
TEST(Scale, BitonalColumnShrinkKeepsSingleBitsThroughTheMasks) {
  // Indexed by the position of the source pixel in its byte. Entry 0 is 0xC0, positions 0 and 1;
  // entries 6 and 7 are both 0x03, because a mask never reaches into the next byte.
  const std::uint8_t pairs[8] = {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x03};
  // Used for ratios above 2. An inner entry covers the position and its neighbours, such as 0x38
  // for position 3. Entry 5 is wider, with positions 2 to 5, and the two end entries have just two
  // bits.
  const std::uint8_t triples[8] = {0xC0, 0xE0, 0x70, 0x38, 0x1C, 0x3C, 0x0E, 0x03};
  struct Case {
    int in;
    int out;
    const std::uint8_t* masks;
  };
  const Case cases[] = {{16, 10, pairs}, {16, 8, pairs}, {16, 7, triples}, {24, 5, triples},
                        {40, 13, triples}, {13, 9, pairs}};
  for (const Case& c : cases) {
    for (int bit = 0; bit < c.in; ++bit) {
      SCOPED_TRACE(testing::Message() << c.in << " to " << c.out << ", bit " << bit);
      std::string in(static_cast<std::size_t>(c.in), '0');
      in[static_cast<std::size_t>(bit)] = '1';
      std::string expected;
      // For 16 to 8 with bit 5 set, output pixel 2 samples source pixel 4, whose mask 0x0C covers
      // positions 4 and 5, so it shows the bit. Output pixel 3 samples pixel 6 with mask 0x03 and
      // does not. A bit outside all the sampled masks is expected to vanish, as bit 23 does for 24
      // to 5.
      const double ratio = static_cast<double>(c.in) / c.out;
      for (int i = 0; i < c.out; ++i) {
        const int s = static_cast<int>(std::trunc(i * ratio + 0.5));
        const bool seen = (s >> 3) == (bit >> 3) && (c.masks[s & 7] & (0x80 >> (bit & 7))) != 0;
        expected += seen ? '1' : '0';
      }
      EXPECT_EQ(scaleBits(in, c.out), expected);
    }
  }
  // A set bit at position 5 of a byte shows through the mask at position 6
  // (0x0E covers positions 4 to 6): 24 to 5 samples source pixel 14 for
  // output pixel 3.
  std::unique_ptr<RowPixel> map(createRowPixel(DataType1Bit));
  map->setup(24, 5);
  ASSERT_EQ(map->getTable()[3], 14);
  EXPECT_EQ(scaleBits("000000000000010000000000", 5), "00010");
}

TEST(Scale, BitonalColumnEnlargementFillsRuns) {
  const std::string inputs[] = {
      "1011001110001", "0000000011111111000000001", "1", "0000000000000000", "1111111111111111",
      "0100000000000000000000010",
  };
  const int outs[] = {13, 14, 29, 40, 64, 3};
  for (const std::string& in : inputs) {
    for (int out : outs) {
      const int n = static_cast<int>(in.size());
      // Targets below the input width would shrink, which follows the mask rule instead. The
      // target of 3 therefore runs for the one-pixel input alone.
      if (out < n) continue;
      SCOPED_TRACE(testing::Message() << in << " to " << out);
      // Every output pixel shows the input pixel whose run covers it.
      const double b = static_cast<double>(out) / n;
      // For 13 to 14 the run of input pixel 5 ends at trunc(6.46 + 0.5) = 6 and that of pixel 6 at
      // trunc(7.54 + 0.5) = 8, so pixel 6 is the one shown twice.
      std::string expected;
      for (int i = 0; i < n; ++i) {
        const int end = static_cast<int>(std::trunc(b * (i + 1) + 0.5));
        while (static_cast<int>(expected.size()) < end) expected += in[static_cast<std::size_t>(i)];
      }
      EXPECT_EQ(scaleBits(in, out), expected);
    }
  }
}

// The ratios sit on both sides of each change: 2 to 3, 10 to 11 and 50 to 51. Step 0 means that
// nothing is ORed, and step 1 takes in every skipped row.
TEST(Scale, OrStepFollowsTheHeightRatio) {
  const int ratios[] = {1, 2, 3, 10, 11, 50, 51, 400};
  const int steps[] = {0, 1, 2, 2, 5, 5, 10, 10};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Scale::orStepFor(ratios[i]), steps[i]) << ratios[i];
}

// 1000 bitonal rows to 40 (step 5): an output row ORs its own row and the
// skipped rows before it whose index is a multiple of 5.
TEST(Scale, BitonalRowShrinkOrsEveryStepthSkippedRow) {
  const int in = 1000;
  const int out = 40;
  const auto shown = NearestReference::rows(in, out);
  const int lines[] = {0, 12, 487, 490, 500, 503, 510, 511, 512, 995, 999};
  for (int line : lines) {
    SCOPED_TRACE(testing::Message() << "line at row " << line);
    std::vector<RowListProvider::Row> input(static_cast<std::size_t>(in), Bytes{0x00, 0x00});
    // Sets pixels 3 and 15, one in each byte. The width does not change, so they must come out at
    // the same columns.
    input[static_cast<std::size_t>(line)] = Bytes{0x10, 0x01};
    int reads = 0;
    Scale scale(new RowListProvider(BitonalModel(), 16, input, &reads), Size{16, out});
    ASSERT_TRUE(scale.isOrShrink());
    ASSERT_EQ(scale.getOrStep(), 5);
    // Stays -1 when the line falls on a skipped row that is no multiple of 5, or after the last
    // shown row. All output rows must then be blank.
    int expectedRow = -1;
    for (int r = 0; r < out; ++r) {
      const int previous = r == 0 ? -1 : shown[static_cast<std::size_t>(r - 1)];
      if (line > previous && line <= shown[static_cast<std::size_t>(r)] &&
          (line == shown[static_cast<std::size_t>(r)] || line % 5 == 0))
        expectedRow = r;
    }
    const auto rows = pullRows(scale);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(out));
    for (int r = 0; r < out; ++r)
      EXPECT_EQ(stringOf(rows[static_cast<std::size_t>(r)], 16),
                r == expectedRow ? "0001000000000001" : "0000000000000000")
          << "output row " << r;
    EXPECT_LE(reads, in);
  }
}

// Halving ORs every row pair and sees every column through the pair masks:
// no one-pixel line of any direction is lost.
TEST(Scale, BitonalHalvingKeepsOnePixelLines) {
  const int side = 64;
  for (int at : {0, 9, 21, 37, 63}) {
    SCOPED_TRACE(at);
    std::vector<std::string> images[3];
    for (int y = 0; y < side; ++y) {
      std::string vertical(side, '0');
      vertical[static_cast<std::size_t>(at)] = '1';
      images[0].push_back(vertical);
      images[1].push_back(std::string(side, y == at ? '1' : '0'));
      std::string diagonal(side, '0');
      diagonal[static_cast<std::size_t>((y + at) % side)] = '1';
      images[2].push_back(diagonal);
    }
    for (const auto& image : images) {
      std::vector<RowListProvider::Row> input;
      for (const std::string& row : image) input.push_back(bitsOf(row));
      // Column 2i is sampled for output i, and its position in the byte is even, so the pair masks
      // 0xC0, 0x30, 0x0C and 0x03 cover columns 2i and 2i + 1 exactly. With step 1 for the rows,
      // input pixel (x, y) must show at (x / 2, y / 2).
      Scale scale(new RowListProvider(BitonalModel(), side, input), Size{side / 2, side / 2});
      const auto rows = pullRows(scale);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(side / 2));
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          if (image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '1') {
            const std::string shown = stringOf(rows[static_cast<std::size_t>(y / 2)], side / 2);
            EXPECT_EQ(shown[static_cast<std::size_t>(x / 2)], '1') << "pixel " << x << "," << y;
          }
    }
  }
}

TEST(Scale, RefusesWhatItCannotScale) {
  int deletions = 0;
  for (const Size target : {Size{0, 4}, Size{4, 0}, Size{-1, -1}}) {
    auto* input = new RowListProvider(RgbGrayModel(), 4, pattern(4, 4, 1));
    {
      // A Scale that refuses its target leaves the input alive, since the same provider is handed
      // to createScale after this one is gone.
      Scale scale(input, target);
      EXPECT_FALSE(scale.isValid());
      EXPECT_EQ(scale.getInputCount(), 0);
      EXPECT_EQ(scale.getRowsRemaining(), 0);
    }
    // Counting starts here, so the deletions belong to createScale, which returns an invalid
    // object and not null.
    input->deletions = &deletions;
    std::unique_ptr<Scale> made(createScale(input, target));
    EXPECT_FALSE(made->isValid());
  }
  EXPECT_EQ(deletions, 3) << "createScale takes the inputs it could not connect";

  // 128-bit pixels scale in rows only.
  const DataModel wide(SampleFormatUnsigned, DataType128Bit, 128);
  std::vector<RowListProvider::Row> rows;
  for (int y = 0; y < 3; ++y) rows.push_back(Bytes(32, static_cast<std::uint8_t>(y + 1)));
  Scale columns(new RowListProvider(wide, 2, rows), Size{3, 3});
  EXPECT_FALSE(columns.isValid());
  EXPECT_EQ(columns.getRowsRemaining(), 0);

  // Sets the row size to 32 bytes, the two 16-byte pixels that each row holds.
  struct WideRows : RowListProvider {
    using RowListProvider::RowListProvider;
    int getRowBytes() const override { return 32; }
  };
  Scale heights(new WideRows(wide, 2, rows), Size{2, 6});
  ASSERT_TRUE(heights.isValid());
  DataBuffer buffer(32);
  std::vector<int> shown;
  while (heights.getRowsRemaining() > 0) {
    heights.getNextRow(buffer);
    // The last byte of the row is read, so a copy that stopped early would show.
    shown.push_back(buffer.getData()[31]);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 2, 2, 3, 3}));
}

}  // namespace
