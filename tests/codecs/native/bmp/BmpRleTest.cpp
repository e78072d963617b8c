// RLE8 and RLE4 decoding, run by run, and what damaged RLE data give.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

BmpTest::BmpBuilder rleFile(int compression, int width, int height, Bytes data, bool gray = false) {
  BmpTest::BmpBuilder b;
  b.width = width;
  b.height = height;
  b.bitCount = compression == 1 ? 8 : 4;
  b.compression = static_cast<std::uint32_t>(compression);
  const int entries = 1 << b.bitCount;
  for (int i = 0; i < entries; ++i) {
    const int level = b.bitCount == 4 ? 17 * i : i;
    const auto v = static_cast<std::uint8_t>(gray ? level : 255 - i);
    b.palette.insert(b.palette.end(), {v, v, v, 0});
  }
  b.pixels = std::move(data);
  return b;
}

// The delivered rows, each cut to the width.
Rows decode(const BmpTest::BmpBuilder& b) {
  BmpFormatCodec codec;
  const std::string path = BmpTest::writeTemp("rle.bmp", b.build());
  EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  EXPECT_EQ(frame->getOrientation(), 2);
  EXPECT_FALSE(frame->supportsAccess(FrameAccessSubRegions));
  Rows rows = BmpTest::deliveredRows(*frame);
  for (Bytes& row : rows) row.resize(static_cast<std::size_t>(b.width));
  return rows;
}

struct RleCase {
  const char* name;
  int compression;
  int width;
  int height;
  Bytes data;
  Rows expected;
};

std::vector<RleCase> rleCases() {
  return {
      {"rle8EncodedAndAbsolute", 1, 5, 2,
       {2, 7, 0, 3, 1, 2, 3, 0 /* pad */, 0, 0, 5, 9, 0, 1},
       {{7, 7, 1, 2, 3}, {9, 9, 9, 9, 9}}},
      {"rle8EndOfLineLeavesZeros", 1, 4, 2, {1, 5, 0, 0, 4, 6, 0, 1}, {{5, 0, 0, 0}, {6, 6, 6, 6}}},
      {"rle8EndOfBitmapClearsTheRest", 1, 3, 3, {3, 4, 0, 0, 1, 8, 0, 1},
       {{4, 4, 4}, {8, 0, 0}, {0, 0, 0}}},
      // A run past the row's end is cut there; the next row starts after the end of line.
      {"rle8RunCutAtTheRowEnd", 1, 3, 2, {5, 7, 0, 0, 1, 2, 0, 1}, {{7, 7, 7}, {2, 0, 0}}},
      {"rle8AbsoluteCutAtTheRowEnd", 1, 2, 2, {0, 3, 1, 2, 3, 0, 0, 0, 2, 4, 0, 1},
       {{1, 2}, {4, 4}}},
      // Pixels after a full row up to its end of line are dropped (ImageMagick
      // pads its rows so).
      {"rle8PastTheRowEndUpToTheEndOfLine", 1, 2, 2, {2, 1, 3, 9, 0, 0, 2, 3, 0, 1},
       {{1, 1}, {3, 3}}},
      {"rle8DeltaMovesRightAndDown", 1, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 4, 3, 0, 1},
       {{1, 0, 0, 0}, {0, 0, 0, 2}, {3, 3, 3, 3}}},
      {"rle8DeltaInTheRow", 1, 4, 1, {1, 1, 0, 2, 2, 0, 1, 2, 0, 1}, {{1, 0, 0, 2}}},
      {"rle4AlternatingNibbles", 2, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
      // Absolute runs: 5 nibbles take 3 bytes and a pad, 3 nibbles 2 bytes and none.
      {"rle4AbsoluteWithPads", 2, 8, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 3, 0x67, 0x80, 0, 1},
       {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"rle4RunCutAtTheRowEnd", 2, 3, 2, {6, 0x9A, 0, 0, 1, 0xB0, 0, 1}, {{9, 10, 9}, {11, 0, 0}}},
  };
}

class BmpRleTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRleTest, Decodes) {
  const RleCase& c = GetParam();
  EXPECT_EQ(decode(rleFile(c.compression, c.width, c.height, c.data)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRleTest, ::testing::ValuesIn(rleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRle, IteratorsOfOneFrameDoNotDisturbEachOther) {
  // More data than one input buffer holds: absolute rows of 200 pixels.
  Bytes data;
  for (int r = 0; r < 200; ++r) {
    data.insert(data.end(), {0, 200});
    for (int x = 0; x < 200; ++x) data.push_back(static_cast<std::uint8_t>(r * 3 + x));
    data.insert(data.end(), {0, 0});
  }
  BmpFormatCodec codec;
  const Oxel::FileSpecifier file =
      BmpTest::pathOf(BmpTest::writeTemp("big.bmp", rleFile(1, 200, 200, data).build()));
  std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
  const Rows alone = BmpTest::deliveredRows(*frame);
  EXPECT_EQ(alone[199][0], static_cast<std::uint8_t>(199 * 3));
  std::unique_ptr<Oxel::RowIteratorInterface> a(frame->createRowIterator());
  std::unique_ptr<Oxel::RowIteratorInterface> b(frame->createRowIterator());
  Oxel::DataBuffer rowA(a->getRowBytes()), rowB(b->getRowBytes());
  a->start();
  b->start();
  for (int r = 0; r < a->getNumRows(); ++r) {
    a->readRow(rowA);
    b->readRow(rowB);
    EXPECT_EQ(Bytes(rowA.getData(), rowA.getData() + rowA.getSize()), alone[r]);
    EXPECT_EQ(Bytes(rowB.getData(), rowB.getData() + rowB.getSize()), alone[r]);
    a->nextRow();
    b->nextRow();
  }
}

// RLE rows come out in file order: mirrored for the usual bottom-up file, in
// image order for a top-down one (as ImageMagick and Pillow read it too).
TEST(BmpRle, TopDownRowsComeOutInImageOrder) {
  const Bytes data = {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1};
  for (const int height : {3, -3}) {
    BmpFormatCodec codec;
    const std::string path = BmpTest::writeTemp("order.bmp", rleFile(1, 2, height, data, true).build());
    std::unique_ptr<Oxel::ReadImageFileInterface> file(
        codec.openReadFileNoResolver(BmpTest::pathOf(path)));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    EXPECT_EQ(frame->getOrientation(), height > 0 ? 2 : 0);
    const BmpTest::RgbImage image = BmpTest::decodeFrame(*frame);
    const int top = height > 0 ? 3 : 1;
    EXPECT_EQ(image.at(0, 0)[0], top) << height;
    EXPECT_EQ(image.at(2, 1)[0], 4 - top) << height;
  }
}

TEST(BmpRle, FourBitGrayRunsGoThroughTheGrayTable) {
  EXPECT_EQ(decode(rleFile(2, 3, 1, {3, 0x1F, 0, 1}, true)), (Rows{{17, 255, 17}}));
  EXPECT_EQ(decode(rleFile(1, 2, 1, {2, 200, 0, 1}, true)), (Rows{{200, 200}}));
}

// Out of order calls decode nothing: nextRow before start or after finish
// has no row buffer to decode into.
TEST(BmpRle, NextRowOutsideStartAndFinishDecodesNothing) {
  BmpFormatCodec codec;
  const Oxel::FileSpecifier file = BmpTest::pathOf(
      BmpTest::writeTemp("order.bmp", rleFile(1, 2, 3, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}).build()));
  std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  EXPECT_FALSE(rows->nextRow());
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 1);
  rows->finish();
  EXPECT_FALSE(rows->nextRow());
  rows->start();  // a new start decodes from the first row again
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 1);
  EXPECT_TRUE(rows->nextRow());
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 2);
}

// The FormatCodecException code that reading every row raises; -1 for none.
int readError(const BmpTest::BmpBuilder& b) {
  BmpFormatCodec codec;
  const std::string path = BmpTest::writeTemp("bad.bmp", b.build());
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    BmpTest::deliveredRows(*frame);
    return -1;
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    return e->getCode();
  }
}

TEST(BmpRle, DataThatEndEarlyAreCorrupt) {
  struct Case {
    int compression;
    Bytes data;
  } cases[] = {
      {1, {}},                    // nothing at all
      {1, {2, 1, 0, 0}},          // one row of two
      {1, {0, 4, 1, 2}},          // absolute run cut short
      {2, {0, 8, 0x12, 0x34}},    // absolute nibbles cut short
      {1, {0, 2, 1}},             // delta without its offsets
  };
  for (const Case& c : cases) EXPECT_EQ(readError(rleFile(c.compression, 4, 2, c.data)), 8);
  // A pad byte past the end of the data is not needed.
  EXPECT_EQ(readError(rleFile(1, 3, 1, {0, 3, 1, 2, 3})), -1);
}

TEST(BmpRle, DataOffsetPastTheEndIsCorrupt) {
  BmpTest::BmpBuilder b = rleFile(1, 4, 2, {4, 1, 0, 0, 4, 2, 0, 1});
  b.dataOffset = 100000;
  std::vector<std::uint8_t> bytes = b.build();
  bytes.resize(1078);  // header and palette only
  BmpFormatCodec codec;
  const std::string path = BmpTest::writeTemp("far.bmp", bytes);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  EXPECT_THROW(
      {
        try {
          BmpTest::deliveredRows(*frame);
        } catch (Oxel::FormatCodecException* e) {
          Oxel::CaughtException owned(e);
          throw 8;
        }
      },
      int);
}

}  // namespace
