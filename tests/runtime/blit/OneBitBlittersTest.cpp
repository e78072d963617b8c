/*
 * Checks the 1-bit copiers, stitchers, splitters and run scanner that the factories return. Small
 * cases are worked out by hand, and the row stitchers and splitters are also compared with a model
 * that keeps one int per pixel. A stitcher gets its source line, then its destination, then the
 * stitch calls; a splitter gets its source row, for column directions also a target column, and
 * then the split call. Directions 0 and 1 run along a row, forwards and mirrored; 2 and 3 do the
 * same down a column.
 */
#include "runtime/blit/OneBitBlitters.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/blit/BlitterFactory.h"
#include "runtime/blit/OneBitModel.h"

namespace {

TEST(OneBitBlitters, CopyFillAndTransparentOr) {
  std::unique_ptr<Oxel::PixelCopier> copier(createPixelCopier(DataType1Bit, false, nullptr));
  std::unique_ptr<Oxel::PixelCopier> transparent(createPixelCopier(DataType1Bit, true, nullptr));
  Bytes dst = {0x40};
  const Bytes src = {0xB0};
  // Transparent copying only adds 1 bits: 0x40 | 0xB0 = 0xF0.
  transparent->copy(dst.data(), 0, src.data(), 0, 8);
  EXPECT_EQ(dst[0], 0xF0);
  // Unaligned: bits 1 .. 4 of 0xB0 (0110) onto bits 3 .. 6 of 0x40.
  dst = {0x40};
  // The source bits 0110 set bits 4 and 5 of the target, 0x08 | 0x04, and bit 1 of 0x40 stays:
  // 0x4C.
  transparent->copy(dst.data(), 3, src.data(), 1, 4);
  EXPECT_EQ(dst[0], 0x4C);
  dst = {0x40};
  // The plain copier agrees here because target bits 3 to 6 were already 0; bit 1 lies outside the
  // run and must survive.
  copier->copy(dst.data(), 3, src.data(), 1, 4);
  EXPECT_EQ(dst[0], 0x4C);
  PixelValue one(PixelTypeBitonal);
  one.value[0] = 1;
  dst = {0x00, 0x00};
  // Bits 6 to 9 cross a byte boundary: two low bits of byte 0 (0x03) and two high bits of byte 1
  // (0xC0).
  transparent->fill(dst.data(), 6, one, 4);
  EXPECT_EQ(dst, (Bytes{0x03, 0xC0}));
  // Filling with 0 clears bits 7 and 8 only, so 0x03 becomes 0x02 and 0xC0 becomes 0x40.
  copier->fill(dst.data(), 7, PixelValue(PixelTypeBitonal), 2);
  EXPECT_EQ(dst, (Bytes{0x02, 0x40}));
}

TEST(OneBitBlitters, ColumnCopierSetsOneBitPerLine) {
  // Tile lines of 16 pixels, column 10, lines 1 .. 3.
  for (int direction : {2, 3}) {
    std::unique_ptr<Oxel::PixelColumnCopier> copier(createPixelColumnCopier(DataType1Bit, direction));
    Bytes tile(2 * 4, 0);
    const Bytes src = pack({1, 1, 0, 0});
    copier->setColumn(16, 10);
    copier->copyColumn(tile.data(), 1, src.data(), 1, 3);  // bits 1, 0, 0
    // Lines are 16 bits long, so bit 10 of line n is bit 16 * n + 10 of the unpacked tile.
    const Bits column = {unpack(tile, 64)[16 + 10], unpack(tile, 64)[32 + 10],
                         unpack(tile, 64)[48 + 10]};
    EXPECT_EQ(column, direction == 2 ? (Bits{1, 0, 0}) : (Bits{0, 0, 1}));
  }
}

// Row stitchers over random runs, against the bit model; the tile line is
// line 1 of a tile of 8-byte lines.
TEST(OneBitBlitters, RowStitchersAgainstTheModel) {
  // A fixed seed makes each run of the test see the same rows, so a failure can be repeated.
  std::mt19937 random(31);
  for (int direction : {0, 1}) {
    for (bool transparent : {false, true}) {
      for (int trial = 0; trial < 20; ++trial) {
        const Bits tileBits = randomRuns(random, 128);
        const Bits rowBits = randomRuns(random, 70);
        const Bytes tile = pack(tileBits);
        Bytes row = pack(rowBits);
        const int start = static_cast<int>(random() % 10), count = 55;
        const int position = static_cast<int>(random() % 9);
        std::unique_ptr<Oxel::RowStitcher> stitcher(
            createRowStitcher(DataType1Bit, direction, transparent, nullptr));
        stitcher->setSourceLine(8, 1);
        stitcher->setDestination(row.data(), start, count);
        // The run comes in pieces of 20 and 35 pixels. The stitcher has to remember how far it
        // got: mirrored, the first piece fills start + 54 down to start + 35 and the second goes
        // on from there.
        stitcher->stitch(tile.data(), position, 20);
        stitcher->stitch(tile.data(), position + 20, count - 20);
        Bits expected = rowBits;
        for (int i = 0; i < count; ++i) {
          const int bit = tileBits[64 + position + i];
          const int at = direction == 0 ? start + i : start + count - 1 - i;
          if (!transparent || bit) expected[at] = bit;
        }
        // Comparing all 70 bits also proves that nothing outside the 55 target bits changed.
        ASSERT_EQ(unpack(row, rowBits.size()), expected)
            << "direction " << direction << " transparent " << transparent;
      }
    }
  }
}

TEST(OneBitBlitters, ColumnStitchersReadTheColumnBit) {
  // Tile of 4 lines of 8 pixels (1 byte each); column 6 holds 1, 0, 1, 1.
  const Bytes tile = {0x02, 0x00, 0x02, 0x03};
  struct Case {
    int direction;
    bool transparent;
    Bits expected;
  };
  const Case cases[] = {
      {2, false, {0, 0, 1, 1, 0}}, {3, false, {0, 1, 1, 0, 0}},
      {2, true, {1, 0, 1, 1, 1}},  {3, true, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowStitcher> stitcher(
        createRowStitcher(DataType1Bit, c.direction, c.transparent, nullptr));
    // Transparent stitchers leave the row's bits where the column has 0s.
    Bytes row = pack(c.transparent ? Bits{1, 0, 1, 1, 1} : Bits(5, 0));
    // For column directions the second argument is the column, not the line; the first is still
    // the line length in bytes.
    stitcher->setSourceLine(1, 6);
    stitcher->setDestination(row.data(), 1, 3);
    stitcher->stitch(tile.data(), 1, 3);
    EXPECT_EQ(unpack(row, 5), c.expected) << c.direction << " " << c.transparent;
  }
}

// 1-bit splitters, the transparent ones too, mirror across the source width.
TEST(OneBitBlitters, RowSplittersAgainstTheModel) {
  std::mt19937 random(32);
  for (int direction : {0, 1}) {
    for (bool transparent : {false, true}) {
      for (int trial = 0; trial < 20; ++trial) {
        const int width = 60;
        const Bits sourceBits = randomRuns(random, width);
        const Bits lineBits = randomRuns(random, 64);
        const Bytes source = pack(sourceBits);
        Bytes line = pack(lineBits);
        const int target = static_cast<int>(random() % 9), sourceIndex = static_cast<int>(random() % 11);
        const int count = 45;
        std::unique_ptr<Oxel::RowSplitter> splitter(
            createRowSplitter(DataType1Bit, direction, transparent, nullptr));
        splitter->setSourceRow(source.data(), width);
        splitter->split(line.data(), target, sourceIndex, count);
        Bits expected = lineBits;
        for (int i = 0; i < count; ++i) {
          // Mirrored, index 0 means the last source pixel: with sourceIndex 10 the run goes from
          // bit 49 down to bit 5.
          const int bit = sourceBits[direction == 0 ? sourceIndex + i : width - 1 - sourceIndex - i];
          if (!transparent || bit) expected[target + i] = bit;
        }
        ASSERT_EQ(unpack(line, 64), expected)
            << "direction " << direction << " transparent " << transparent;
      }
    }
  }
}

TEST(OneBitBlitters, ColumnSplittersSetTheColumnBit) {
  const Bytes source = pack({1, 0, 1, 1, 0, 0, 0, 0});  // width 8
  struct Case {
    int direction;
    bool transparent;
    Bits column;  // lines 1 .. 3
  };
  // Direction 2 reads source bits 1 to 3, which are 0, 1, 1. Direction 3 reads bits 6, 5, 4, all
  // 0. The transparent cases start with the column set, so skipped 0 bits leave 1s.
  const Case cases[] = {
      {2, false, {0, 1, 1}}, {3, false, {0, 0, 0}}, {2, true, {1, 1, 1}}, {3, true, {1, 1, 1}}};
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowSplitter> splitter(
        createRowSplitter(DataType1Bit, c.direction, c.transparent, nullptr));
    Bytes tile(4, c.transparent ? 0x02 : 0x00);
    splitter->setSourceRow(source.data(), 8);
    splitter->setTargetColumn(8, 6);
    splitter->split(tile.data(), 1, 1, 3);
    const Bits bits = unpack(tile, 32);
    EXPECT_EQ((Bits{bits[8 + 6], bits[16 + 6], bits[24 + 6]}), c.column) << c.direction;
    EXPECT_EQ(bits[6], c.transparent ? 1 : 0);
  }
}

TEST(OneBitScanner, MeasuresRunsForwardsOnly) {
  std::unique_ptr<Oxel::BitonalScanner> scanner(createBitonalScanner(8));
  const Bytes row = {0xF0};
  scanner->setRow(row.data());
  int bit = -1;
  EXPECT_EQ(scanner->getRun(0, bit), 4);
  EXPECT_EQ(bit, 1);
  EXPECT_EQ(scanner->getRun(5, bit), 3);
  EXPECT_EQ(bit, 0);
  // Position 2 lies before the run already passed, and 8 is the width itself; both give length 0.
  EXPECT_EQ(scanner->getRun(2, bit), 0);
  EXPECT_EQ(scanner->getRun(8, bit), 0);
  // setRow starts again at bit 0.
  scanner->setRow(row.data());
  EXPECT_EQ(scanner->getRun(2, bit), 2);
  EXPECT_EQ(bit, 1);
  // A width that ends inside a byte ends the last run there.
  std::unique_ptr<Oxel::BitonalScanner> narrow(createBitonalScanner(21));
  const Bytes second = {0x00, 0x00, 0x0F};
  narrow->setRow(second.data());
  // Bits 0 to 19 are 0, so 17 remain from bit 3. The 1s start at bit 20, and width 21 leaves just
  // one of them.
  EXPECT_EQ(narrow->getRun(3, bit), 17);
  EXPECT_EQ(bit, 0);
  EXPECT_EQ(narrow->getRun(20, bit), 1);
  EXPECT_EQ(bit, 1);
}

}  // namespace
