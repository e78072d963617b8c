// Damaged and hostile TIFF files: each gets an answer, never a crash, a hang
// or a huge allocation.

#include <gtest/gtest.h>

#include <algorithm>

#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/RowIteratorInterface.h"

#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

// What a damaged file must answer: the identify result under codec mode 2, the frame count and the
// tile size of frame 0. In the table an answer of 0 goes with at least one frame and an answer of
// 2 with none.
struct HostileCase {
  const char* file;
  int answer;
  int frames;
  int tileSize;  // of frame 0, -1 when there is no frame
};

// A directory loop must still give a finite count, here 2, and an oversized tile width must end in
// tile size 0 instead of a buffer of that size.
const HostileCase kHostile[] = {
    {"bad_truncated_ifd.tif", 2, 0, -1},
    {"bad_ifd_loop.tif", 0, 2, 0},
    {"bad_huge_size.tif", 2, 0, -1},  // libtiff refuses the strip sizes
    {"bad_tilewidth0.tif", 2, 0, -1},
    {"bad_tilewidth_huge.tif", 0, 1, 0},
    {"bad_palette_nomap.tif", 0, 1, 0},  // read by libtiff as min-is-black
    {"bad_bits0.tif", 2, 0, -1},
    {"bad_truncated_strip.tif", 0, 1, 0},
};

// Everything a reader may ask of each frame.
void exercise(Oxel::ReadImageFileInterface& file) {
  // Results are mostly thrown away, since the point is that each call returns. The cap of 50
  // bounds the work for files with very many directories, and a frame that will not open is
  // skipped.
  for (int i = 0; i < file.getFrameCount() && i < 50; ++i) {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(i));
    if (!frame) continue;
    for (int access = 0; access < 4; ++access) frame->supportsAccess(access);
    frame->getOrientation();
    std::uint8_t palette[3 * 256];
    frame->getPalette(256, palette);
    // The property set and the single property are handed over to the caller, so each is held by a
    // unique_ptr.
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
    Oxel::StringBuffer name;
    TiffFormatCodec::getPrivateTagName(33535, name);
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> tag(frame->getPropertyByName(name));
    auto* tiles = dynamic_cast<TiffReadFileFrame*>(frame.get());
    const int side = tiles->getTileSize(0);
    // Size 0 means there are no whole tiles to ask for, so readTile is skipped.
    if (side > 0) {
      // Four bytes a pixel is enough for expanded RGB, the widest page. The cast comes first so
      // that the product is worked out in size_t and a large side does not overflow int.
      std::vector<std::uint8_t> page(static_cast<std::size_t>(side) * side * 4);
      tiles->readTile(0, 0, page.data());
    }
    // Rows of damaged data are zeros, or the fax decoder's error.
    try {
      std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
      if (rows) {
        // At least one byte, so a frame that reports empty rows does not lead to an empty buffer.
        Oxel::DataBuffer row(std::max(1, rows->getRowBytes()));
        // Rows are read between start and finish, with nextRow after each one; 64 rows are enough
        // to reach the decoder.
        rows->start();
        for (int r = 0; r < std::min(rows->getNumRows(), 64); ++r) {
          rows->readRow(row);
          rows->nextRow();
        }
        rows->finish();
      }
    } catch (Oxel::OXELException* e) {
      // Library errors are thrown as pointers. One that is caught here ends the rows of this frame
      // and the loop goes on; an exception of another type would fail the test.
      Oxel::CaughtException owned(e);
    }
  }
}

class TiffHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(TiffHostile, AnswersWithoutHarm) {
  const HostileCase& c = GetParam();
  TiffFormatCodec codec(2);
  EXPECT_EQ(codec.identify(TiffTest::fixtureSpec(c.file), nullptr), c.answer);
  auto o = TiffTest::open(c.file);
  EXPECT_EQ(o->file->getFrameCount(), c.frames);
  // With tile size -1 the frame must be null, so it may not be touched; otherwise it is asserted
  // first and then asked.
  if (c.tileSize < 0) {
    EXPECT_EQ(o->frame, nullptr);
  } else {
    ASSERT_TRUE(o->frame);
    EXPECT_EQ(o->frame->getTileSize(0), c.tileSize);
  }
  // Runs for files without frames too, where the loop simply has nothing to do.
  exercise(*o->file);
}

// The file name alone makes the test name here, so a file can have one row only.
INSTANTIATE_TEST_SUITE_P(Fixtures, TiffHostile, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(TiffHostile, ThousandsOfDirectories) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("many.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tif);
  const std::uint8_t pixel = 7;
  for (int i = 0; i < 3000; ++i) {
    // A written directory leaves the handle with a fresh one, so the tags are set again on each
    // turn.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t{8});
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t{PHOTOMETRIC_MINISBLACK});
    // libtiff takes the row as a non-const pointer even for writing, hence the cast.
    TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&pixel), 0, 0);
    TIFFWriteDirectory(tif);
  }
  // Closing flushes the file, which has to happen before the codec opens the same path.
  TIFFClose(tif);
  TiffFormatCodec codec(2);
  EXPECT_EQ(codec.identify(widePath(path), nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
  // Each directory counts as a frame, with no lower limit, and the last one must open directly by
  // its index. exercise stops at 50 frames, so it would not reach it.
  EXPECT_EQ(file->getFrameCount(), 3000);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> last(file->openFrame(2999));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->getFrameIndex(), 2999);
}

TEST(TiffHostile, EveryFixtureReadsWithoutHarm) {
  // The whole fixture set, each frame asked everything.
  for (const char* name :
       {"pil_gray8.tif", "pil_rgb.tif", "pil_palette8.tif", "pil_bw1.tif", "pil_float32.tif",
        "pil_rgba.tif", "cp_rgb_lzw.tif", "cp_gray8_packbits.tif", "cp_gray8_zip.tif",
        "cp_gray8_be.tif", "cp_bw1_g4.tif", "cp_rgb300_jpeg_tiled.tif", "im_gray4.tif",
        "np_gray8_miniswhite.tif", "raw_gray16.tif", "own_gray3_be.tif", "own_palette4.tif",
        "own_tiled_gray3.tif", "own_tiled_rgb24.tif", "own_qvr_be.tif", "own_large_rgb_packbits.tif",
        "own_reduced_only.tif", "own_private_page2.tif"}) {
    auto o = TiffTest::open(name);
    // exercise passes trivially on a file without frames, so the count is checked first to make
    // sure that something is read.
    ASSERT_GT(o->file->getFrameCount(), 0) << name;
    exercise(*o->file);
  }
}

}  // namespace
