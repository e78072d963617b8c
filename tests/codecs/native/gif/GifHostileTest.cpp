// Damaged and hostile GIF files: every cut of a few fixtures, absurd sizes
// and code sizes. Each gives a defined image or the library's error.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/gif/GifFormatCodec.h"
#include "codecs/native/gif/GifTestSupport.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/OutsideTools.h"

namespace {

using GifTest::GifBuilder;
using OutsideTools::readFile;

// Reads every row of frame 0; false when the frame or its rows raised the
// library's "Corrupt image file".
bool readAll(GifFormatCodec& codec, const std::string& path) {
  // Opening the file stays outside the try block, so an error raised there fails the test and is
  // not counted as a corrupt image. Callers must pass files that open.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    int height = 0, width = 0;
    frame->getSize(height, width);
    EXPECT_GT(height, 0);
    EXPECT_GT(width, 0);
    const auto rows = BmpTest::deliveredRows(*frame);
    EXPECT_EQ(static_cast<int>(rows.size()), height);
    return true;
  } catch (Oxel::FormatCodecException* e) {
    // The library throws a pointer. The guard is set up before the check and has to keep the
    // exception alive until the handler ends, since the code is still read from it.
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 8);
    return false;
  }
}

TEST(GifHostile, EveryCutOfAFileReadsOrIsCorrupt) {
  GifFormatCodec codec;
  for (const char* stem : {"im_interlace_w13", "own_subblock1_w13", "np_transparent_w13",
                           "own_local16_w13"}) {
    SCOPED_TRACE(stem);
    const std::vector<std::uint8_t> whole = readFile(GifTest::fixtureDir() + "/" + stem + ".gif");
    ASSERT_FALSE(whole.empty());
    int read = 0;
    // The upper bound is included, so the last round reads the uncut file.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
      // A new name for each cut: emptying a written file makes the file system flush it.
      const std::string path = BmpTest::writeTemp(
          std::string(stem) + "_cut" + std::to_string(n) + ".gif", std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      if (codec.identify(BmpTest::pathOf(path), nullptr) != IdentifyResultThisFormat) {
        // The GIF signature is six bytes long, so only a shorter cut may go unrecognised.
        EXPECT_LT(n, 6u);
        continue;
      }
      if (readAll(codec, path)) ++read;
    }
    // Without this the loop would also pass if every cut were refused.
    EXPECT_GT(read, 0);
  }
}

TEST(GifHostile, AnInterlacedImageTheDataCannotFillIsCorrupt) {
  GifBuilder b;
  b.width = 65535;
  b.height = 65535;
  b.interlaced = true;
  // 4 and 5 are the clear and end codes for a minimum code size of 2, so the data hold a single
  // pixel of value 1 for an image of 4294836225 pixels.
  b.codes = {{4, 3}, {1, 3}, {5, 3}};
  GifFormatCodec codec;
  EXPECT_FALSE(readAll(codec, BmpTest::writeTemp("huge_interlaced.gif", b.build())));
}

TEST(GifHostile, AHugeImageWithoutDataDeliversRowsOf255) {
  GifBuilder b;
  b.width = 65535;
  b.height = 65535;
  // No end code follows, so the data just run out after one pixel. Unlike the interlaced case,
  // this is no error: the remaining pixels are delivered as 255.
  b.codes = {{4, 3}, {1, 3}};
  b.terminated = false;
  GifFormatCodec codec;
  const std::string path = BmpTest::writeTemp("huge.gif", b.build());
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  // Rows are read one at a time into one buffer, because at a byte per pixel the whole image would
  // take about 4 GB.
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 1);
  EXPECT_EQ(row.getData()[1], 255);
  rows->nextRow();
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 255);
  EXPECT_EQ(row.getData()[65534], 255);
  rows->finish();
}

TEST(GifHostile, CodeSizesTheTablesCannotServeGiveRowsOf255) {
  GifFormatCodec codec;
  // None of these lies in the range 1 to 8. They raise no error, and the pixel value 1 in the data
  // must not reach the row.
  for (int minCodeSize : {0, 9, 12, 255}) {
    SCOPED_TRACE(minCodeSize);
    GifBuilder b;
    b.minCodeSize = minCodeSize;
    b.codes = {{4, 3}, {1, 3}, {5, 3}};
    const std::string path = BmpTest::writeTemp("codesize.gif", b.build());
    std::unique_ptr<Oxel::ReadImageFileInterface> file(
        codec.openReadFileNoResolver(BmpTest::pathOf(path)));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    EXPECT_EQ(BmpTest::deliveredRows(*frame)[0], (std::vector<std::uint8_t>{255, 255, 255}));
  }
}

TEST(GifHostile, ExtensionsAndTablesPastTheEndLeaveNoImage) {
  GifBuilder b;
  std::vector<std::uint8_t> bytes = b.build();
  // Keeps the 6-byte signature, the 7-byte screen descriptor and a table of four 3-byte colours,
  // so blocks appended below follow straight after the colour table.
  bytes.resize(6 + 7 + 12);
  std::vector<std::uint8_t> extensionPastEnd = bytes;
  // The extension announces 200 bytes and holds three; the graphic control extension below
  // announces four and holds one.
  extensionPastEnd.insert(extensionPastEnd.end(), {0x21, 0x01, 200, 1, 2, 3});
  std::vector<std::uint8_t> controlPastEnd = bytes;
  controlPastEnd.insert(controlPastEnd.end(), {0x21, 0xF9, 4, 1});
  std::vector<std::uint8_t> tablePastEnd = bytes;
  // In this flags byte 0x80 announces a global table and the low bits 7 mean 2 to the power 8
  // entries, so 768 bytes are expected where 12 remain.
  tablePastEnd[10] = 0x87;  // a 256-entry global table the file does not hold
  GifFormatCodec codec;
  for (const auto& data : {extensionPastEnd, controlPastEnd, tablePastEnd})
    EXPECT_FALSE(readAll(codec, BmpTest::writeTemp("pastend.gif", data)));
}

}  // namespace
