// The families of 8 to 64 bits through the factories, one typed suite. A
// pixel is written as an id: all of its bytes hold the id, so a pixel moved
// only in part reads back as -1.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/blit/BlitterFactory.h"

namespace {

using Ids = std::vector<int>;
using Bytes = std::vector<std::uint8_t>;

// An id is cut to one byte, so test ids must stay within 0 to 255; this also keeps them apart from
// the -1 of a broken pixel.
Bytes toBytes(const Ids& ids, int size) {
  Bytes b;
  for (int id : ids) b.insert(b.end(), static_cast<std::size_t>(size), static_cast<std::uint8_t>(id));
  return b;
}

// Reads back what toBytes wrote. Leftover bytes too few for a whole pixel are dropped.
Ids toIds(const Bytes& b, int size) {
  Ids ids;
  for (std::size_t p = 0; p + size <= b.size(); p += size) {
    int id = b[p];
    for (int i = 1; i < size; ++i) {
      if (b[p + i] != b[p]) id = -1;
    }
    ids.push_back(id);
  }
  return ids;
}

Ids sequence(int first, int count) {
  Ids ids;
  for (int i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

// Describes one pixel size to the typed suite: the type passed to the factories, the bytes per
// pixel, the side on which neighbour 0 lies, and the tag of its pixel values.
template <DataType type, int bytes, bool zeroIsAfter, PixelType keyTag>
struct Family {
  static constexpr DataType dataType = type;
  static constexpr int size = bytes;
  // For side 0, the 32- and 64-bit families use the column after the current one, the 8- and
  // 16-bit families the one before.
  static constexpr bool sideZeroIsAfter = zeroIsAfter;
  // Fills the first size bytes with the id, matching a pixel from toBytes, so keys and fill values
  // compare equal to tile pixels.
  static PixelValue value(int id) {
    PixelValue v(keyTag);
    for (int i = 0; i < size; ++i) v.value[i] = static_cast<std::uint8_t>(id);
    return v;
  }
};

using Families = ::testing::Types<Family<DataType8Bit, 1, false, PixelTypeGray>,
                                  Family<DataType16Bit, 2, false, PixelTypeData16>,
                                  Family<DataType32Bit, 4, true, PixelTypeData32>,
                                  Family<DataType64Bit, 8, true, PixelTypeData64>>;

template <typename F>
class WholePixelFamily : public ::testing::Test {};
// Each TYPED_TEST below runs once per family, with TypeParam as that Family.
TYPED_TEST_SUITE(WholePixelFamily, Families);

template <typename F>
Bytes bytesOf(const Ids& ids) {
  return toBytes(ids, F::size);
}

TYPED_TEST(WholePixelFamily, CopyAndFillRuns) {
  using F = TypeParam;
  std::unique_ptr<Oxel::PixelCopier> copier(createPixelCopier(F::dataType, false, nullptr));
  ASSERT_TRUE(copier);
  for (int count : {0, 1, 3, 8, 9, 17, 40, 100}) {
    for (int at : {0, 1, 3}) {
      // Ids start at 1 and reach at most 104, so none equals the background 200. The copy starts
      // at source pixel 2 and leaves two unused pixels behind its run.
      const Ids source = sequence(1, count + 4);
      Bytes src = bytesOf<F>(source), dst = bytesOf<F>(Ids(count + 8, 200));
      // With at no more than 3 and eight extra pixels, at least five background pixels follow the
      // run and would show an overrun.
      copier->copy(dst.data(), at, src.data(), 2, count);
      Ids expected(count + 8, 200);
      for (int i = 0; i < count; ++i) expected[at + i] = source[2 + i];
      ASSERT_EQ(toIds(dst, F::size), expected) << "copy " << count << " at " << at;

      dst = bytesOf<F>(Ids(count + 8, 200));
      copier->fill(dst.data(), at, F::value(77), count);
      // The fill covers the same pixels as the copy, so overwriting them in expected is enough.
      for (int i = 0; i < count; ++i) expected[at + i] = 77;
      ASSERT_EQ(toIds(dst, F::size), expected) << "fill " << count << " at " << at;
    }
  }
}

TYPED_TEST(WholePixelFamily, TransparentCopySkipsTheKey) {
  using F = TypeParam;
  const PixelValue key = F::value(5);
  std::unique_ptr<Oxel::PixelCopier> copier(createPixelCopier(F::dataType, true, &key));
  Bytes src = bytesOf<F>({1, 5, 2}), dst = bytesOf<F>({9, 9, 9});
  // Source pixel 1 equals the key, so the destination keeps its 9 there.
  copier->copy(dst.data(), 0, src.data(), 0, 3);
  EXPECT_EQ(toIds(dst, F::size), (Ids{1, 9, 2}));
  // Only copies compare with the key; a fill whose value is the key is still written.
  copier->fill(dst.data(), 1, F::value(5), 2);
  EXPECT_EQ(toIds(dst, F::size), (Ids{1, 5, 5}));
}

// Tiles of 4 lines of 5 pixels; the column is 3.
constexpr int lineLength = 5, lines = 4, column = 3;

TYPED_TEST(WholePixelFamily, ColumnCopierWritesDownTheColumn) {
  using F = TypeParam;
  for (int direction : {2, 3}) {
    std::unique_ptr<Oxel::PixelColumnCopier> copier(createPixelColumnCopier(F::dataType, direction));
    Bytes tile = bytesOf<F>(Ids(lineLength * lines, 0));
    const Bytes src = bytesOf<F>({1, 2, 3, 4});
    // Line length and column are both in pixels here, unlike setSourceLine, which takes the length
    // in bytes.
    copier->setColumn(lineLength, column);
    copier->copyColumn(tile.data(), 1, src.data(), 1, 3);
    Ids expected(lineLength * lines, 0);
    const Ids written = direction == 2 ? Ids{2, 3, 4} : Ids{4, 3, 2};
    for (int i = 0; i < 3; ++i) expected[(1 + i) * lineLength + column] = written[i];
    EXPECT_EQ(toIds(tile, F::size), expected) << "direction " << direction;
  }
}

TYPED_TEST(WholePixelFamily, RowStitchersByDirection) {
  using F = TypeParam;
  // Line 1 of a tile of 6-pixel lines holds 11 .. 16.
  const Bytes tile = bytesOf<F>(sequence(1, 18));
  struct Case {
    int direction;
    bool transparent;
    Ids expected;
  };
  const PixelValue key = F::value(13);
  const Case cases[] = {
      {0, false, {0, 8, 9, 10, 11, 12, 13, 0}},  {1, false, {0, 13, 12, 11, 10, 9, 8, 0}},
      {0, true, {0, 8, 9, 10, 11, 12, 0, 0}},    {1, true, {0, 0, 12, 11, 10, 9, 8, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowStitcher> stitcher(
        createRowStitcher(F::dataType, c.direction, c.transparent, &key));
    Bytes row = bytesOf<F>(Ids(8, 0));
    stitcher->setSourceLine(6 * F::size, 1);
    stitcher->setDestination(row.data(), 1, 6);
    // Two pieces: pixels 1 .. 3 of the line, then 4 .. 6.
    stitcher->stitch(tile.data(), 1, 3);
    // The second piece carries on where the first stopped. In direction 1 the ids 8, 9, 10 go to
    // row pixels 6, 5, 4, and 11, 12, 13 then to 3, 2, 1.
    stitcher->stitch(tile.data(), 4, 3);
    EXPECT_EQ(toIds(row, F::size), c.expected)
        << "direction " << c.direction << (c.transparent ? " transparent" : "");
  }
}

TYPED_TEST(WholePixelFamily, RightLeftStitchReversesARow) {
  using F = TypeParam;
  std::unique_ptr<Oxel::RowStitcher> stitcher(createRowStitcher(F::dataType, 1, false, nullptr));
  const Bytes tile = bytesOf<F>({1, 2, 3, 4, 5});
  Bytes row = bytesOf<F>(Ids(5, 0));
  // A single line at index 0 makes the line length irrelevant, so 0 will do.
  stitcher->setSourceLine(0, 0);
  stitcher->setDestination(row.data(), 0, 5);
  stitcher->stitch(tile.data(), 0, 5);
  EXPECT_EQ(toIds(row, F::size), (Ids{5, 4, 3, 2, 1}));
}

TYPED_TEST(WholePixelFamily, ColumnStitchersReadDownTheColumn) {
  using F = TypeParam;
  const Bytes tile = bytesOf<F>(sequence(1, lineLength * lines));  // pixel (l, x) = 1 + 5l + x
  const int before = 1 + column - 1, after = 1 + column + 1;
  const int sideZero = F::sideZeroIsAfter ? after : before;
  struct Case {
    int direction;
    int side;  // 99: no neighbour
    Ids row, second;
  };
  const Case cases[] = {
      {2, 99, {0, 9, 14, 19, 0}, {0, 0, 0, 0, 0}},
      {3, 99, {0, 19, 14, 9, 0}, {0, 0, 0, 0, 0}},
      {2, -1, {0, 9, 14, 19, 0}, {0, before + 5, before + 10, before + 15, 0}},
      {2, 1, {0, 9, 14, 19, 0}, {0, after + 5, after + 10, after + 15, 0}},
      {3, 0, {0, 19, 14, 9, 0}, {0, sideZero + 15, sideZero + 10, sideZero + 5, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowStitcher> stitcher(
        createRowStitcher(F::dataType, c.direction, false, nullptr));
    // The factory returns the RowStitcher interface; the neighbour call belongs to ColumnStitcher,
    // which the plain stitchers for directions 2 and 3 must implement.
    auto* columnStitcher = dynamic_cast<Oxel::ColumnStitcher*>(stitcher.get());
    ASSERT_NE(columnStitcher, nullptr);
    Bytes row = bytesOf<F>(Ids(5, 0)), second = bytesOf<F>(Ids(5, 0));
    // The line length goes in bytes, the column in pixels.
    stitcher->setSourceLine(lineLength * F::size, column);
    stitcher->setDestination(row.data(), 1, 3);
    // This has to follow setDestination, which would otherwise drop the neighbour. The second row
    // is filled at the same positions as the first.
    if (c.side != 99) columnStitcher->setNeighbourDestination(second.data(), c.side);
    stitcher->stitch(tile.data(), 1, 3);
    EXPECT_EQ(toIds(row, F::size), c.row) << "direction " << c.direction << " side " << c.side;
    EXPECT_EQ(toIds(second, F::size), c.second) << "direction " << c.direction << " side " << c.side;
  }
  // setDestination switches the neighbour off.
  std::unique_ptr<Oxel::RowStitcher> stitcher(createRowStitcher(F::dataType, 2, false, nullptr));
  Bytes row = bytesOf<F>(Ids(5, 0)), second = bytesOf<F>(Ids(5, 0));
  stitcher->setSourceLine(lineLength * F::size, column);
  // Set before setDestination on purpose: the second row must then stay empty.
  dynamic_cast<Oxel::ColumnStitcher&>(*stitcher).setNeighbourDestination(second.data(), 1);
  stitcher->setDestination(row.data(), 0, 2);
  stitcher->stitch(tile.data(), 0, 2);
  EXPECT_EQ(toIds(second, F::size), Ids(5, 0));
}

TYPED_TEST(WholePixelFamily, TransparentColumnStitcherSkipsTheKey) {
  using F = TypeParam;
  const PixelValue key = F::value(14);
  const Bytes tile = bytesOf<F>(sequence(1, lineLength * lines));
  for (int direction : {2, 3}) {
    std::unique_ptr<Oxel::RowStitcher> stitcher(createRowStitcher(F::dataType, direction, true, &key));
    Bytes row = bytesOf<F>(Ids(3, 0));
    stitcher->setSourceLine(lineLength * F::size, column);
    stitcher->setDestination(row.data(), 0, 3);
    stitcher->stitch(tile.data(), 1, 3);
    // Id 14 is the key and sits in the middle of the three lines, so its place keeps 0 in both
    // directions while the position still moves on.
    EXPECT_EQ(toIds(row, F::size), direction == 2 ? (Ids{9, 0, 19}) : (Ids{19, 0, 9}));
  }
}

// Plain row splitters mirror across the source width; transparent ones take
// the run itself backwards.
TYPED_TEST(WholePixelFamily, RowSplittersByDirection) {
  using F = TypeParam;
  const Bytes source = bytesOf<F>(sequence(1, 8));  // width 8
  const PixelValue key = F::value(4);
  struct Case {
    int direction;
    bool transparent;
    Ids expected;
  };
  // Index 2 and count 3 give ids 3, 4, 5 in order. The plain mirror starts at pixel 8 - 1 - 2 = 5
  // and gives 6, 5, 4, and direction 4 does the same. The transparent one reverses the run to 5,
  // 4, 3, where 4 is the key and leaves a 0.
  const Case cases[] = {
      {0, false, {0, 3, 4, 5, 0}}, {1, false, {0, 6, 5, 4, 0}}, {4, false, {0, 6, 5, 4, 0}},
      {0, true, {0, 3, 0, 5, 0}},  {1, true, {0, 5, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowSplitter> splitter(
        createRowSplitter(F::dataType, c.direction, c.transparent, &key));
    Bytes line = bytesOf<F>(Ids(5, 0));
    splitter->setSourceRow(source.data(), 8);
    // Row directions must give the same contiguous run even though a target column is set.
    splitter->setTargetColumn(lineLength, column);
    splitter->split(line.data(), 1, 2, 3);
    EXPECT_EQ(toIds(line, F::size), c.expected)
        << "direction " << c.direction << (c.transparent ? " transparent" : "");
  }
}

TYPED_TEST(WholePixelFamily, ColumnSplittersWriteDownTheColumn) {
  using F = TypeParam;
  // The second row's ids are 100 higher, so a pixel taken from the wrong row is easy to spot.
  const Bytes source = bytesOf<F>(sequence(1, 8)), second = bytesOf<F>(sequence(101, 8));
  const PixelValue key = F::value(4);
  // Side 0 stands for a fixed neighbour that depends on the family; the expected offset has to
  // follow it.
  const int zeroStep = F::sideZeroIsAfter ? 1 : -1;
  struct Case {
    int direction;
    bool transparent;
    int side;  // 99: no neighbour
    Ids column, neighbour;
  };
  // The neighbour pixels come from the same source indexes as the main ones: direction 3 takes 6,
  // 5, 4 and 106, 105, 104. The transparent cases again reverse the run itself and skip id 4.
  const Case cases[] = {
      {2, false, 99, {3, 4, 5}, {0, 0, 0}},
      {3, false, 99, {6, 5, 4}, {0, 0, 0}},
      {2, false, -1, {3, 4, 5}, {103, 104, 105}},
      {3, false, 1, {6, 5, 4}, {106, 105, 104}},
      {2, false, 0, {3, 4, 5}, {103, 104, 105}},
      {2, true, 99, {3, 0, 5}, {0, 0, 0}},
      {3, true, 99, {5, 0, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::RowSplitter> splitter(
        createRowSplitter(F::dataType, c.direction, c.transparent, &key));
    Bytes tile = bytesOf<F>(Ids(lineLength * lines, 0));
    splitter->setSourceRow(source.data(), 8);
    splitter->setTargetColumn(lineLength, column);
    int step = 0;
    if (c.side != 99) {
      auto* columnSplitter = dynamic_cast<Oxel::ColumnSplitter*>(splitter.get());
      ASSERT_NE(columnSplitter, nullptr);
      columnSplitter->setNeighbourSource(second.data(), c.side);
      // Only the sign of side matters to the model. A step of 0 means that no neighbour is
      // expected, and columns 2 and 4 both fit in a line of five.
      step = c.side < 0 ? -1 : c.side > 0 ? 1 : zeroStep;
    }
    splitter->split(tile.data(), 1, 2, 3);
    Ids expected(lineLength * lines, 0);
    for (int i = 0; i < 3; ++i) {
      expected[(1 + i) * lineLength + column] = c.column[i];
      if (step) expected[(1 + i) * lineLength + column + step] = c.neighbour[i];
    }
    EXPECT_EQ(toIds(tile, F::size), expected)
        << "direction " << c.direction << " side " << c.side << (c.transparent ? " transparent" : "");
  }
}

// The 128-bit family has copiers only; each pixel is 16 bytes.
TEST(OneTwentyEightBitFamily, CopiesAndFillsSixteenBytesPerPixel) {
  std::unique_ptr<Oxel::PixelCopier> copier(createPixelCopier(DataType128Bit, false, nullptr));
  const Bytes src = toBytes(sequence(1, 4), 16);
  Bytes dst = toBytes(Ids(5, 0), 16);
  copier->copy(dst.data(), 1, src.data(), 1, 3);
  EXPECT_EQ(toIds(dst, 16), (Ids{0, 2, 3, 4, 0}));
  PixelValue value(PixelTypeData128);
  // Sixteen different bytes show a fill that repeats only part of the pixel or changes the byte
  // order; an id pixel, with all bytes equal, could not.
  for (int i = 0; i < 16; ++i) value.value[i] = static_cast<std::uint8_t>(i + 1);
  copier->fill(dst.data(), 1, value, 3);
  for (int p = 0; p < 5; ++p) {
    for (int i = 0; i < 16; ++i) {
      const int expected = p >= 1 && p <= 3 ? i + 1 : 0;
      ASSERT_EQ(dst[16 * p + i], expected) << "pixel " << p << " byte " << i;
    }
  }
  PixelValue key(PixelTypeData128);
  for (auto& b : key.value) b = 2;
  std::unique_ptr<Oxel::PixelCopier> transparent(createPixelCopier(DataType128Bit, true, &key));
  dst = toBytes(Ids(4, 9), 16);
  // Only the pixel whose sixteen bytes are all 2 equals the key, so the second target pixel keeps
  // its 9.
  transparent->copy(dst.data(), 0, src.data(), 0, 4);
  EXPECT_EQ(toIds(dst, 16), (Ids{1, 9, 3, 4}));
  std::unique_ptr<Oxel::PixelColumnCopier> column(createPixelColumnCopier(DataType128Bit, 3));
  Bytes tile = toBytes(Ids(6, 0), 16);
  // Three lines of two pixels, column 1. Direction 3 writes source pixels 1, 2, 3 from the bottom
  // up, at tile pixels 5, 3 and 1.
  column->setColumn(2, 1);
  column->copyColumn(tile.data(), 0, src.data(), 0, 3);
  EXPECT_EQ(toIds(tile, 16), (Ids{0, 3, 0, 2, 0, 1}));
}

}  // namespace
