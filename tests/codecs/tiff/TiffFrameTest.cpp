// The model each TIFF frame derives from its directory, its access answers,
// orientation and palette, and whole-tile reads against independent data.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "core/codec/TestCodec.h"
#include "oxel/DataModel.h"
#include "platform/ScratchDirectory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One row of the table behind DerivedModel: which frame to open, then what its getters must
// answer. The rows fill it by position, so a field put in the middle shifts the values after it,
// and neighbouring ints or bools would trade places without a compile error.
struct FrameCase {
  const char* file;
  int frame;
  int model;
  DataType dataType;
  // Significant bits, not storage: own_gray16_max4095.tif expects 12 in DataType16Bit, and RGB
  // rows of 24 bits are paired with DataType32Bit.
  int bits;
  int paletteSize;
  SampleFormat format;
  // Expected answer for access 1. It goes with a non-zero tileSize: the tiled file whose tile size
  // is reported as 0 expects false.
  bool directTiles;
  bool subRegions;
  // One side in pixels, so it can describe square tiles only; 0 stands for strips and for the
  // 256x128 tiles.
  int tileSize;
  // Counts from 0 where the TIFF tag counts from 1, so the file named for orientation 6 expects 5.
  int orientation;
};

const FrameCase kFrames[] = {
    {"pil_gray8.tif", 0, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"cp_gray8_be.tif", 0, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"cp_gray8_zip.tif", 0, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, false, 0, 0},
    {"im_gray4.tif", 0, DataModelTypeGray, DataType8Bit, 4, 0, SampleFormatUnsigned, false, false, 0, 0},
    {"pil_rgb.tif", 0, DataModelTypeRgb, DataType32Bit, 24, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"pil_rgba.tif", 0, DataModelTypeRgb, DataType32Bit, 32, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_rgba_extra1.tif", 0, DataModelTypeRgb, DataType32Bit, 24, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"pil_palette8.tif", 0, DataModelTypePalette, DataType8Bit, 8, 256, SampleFormatUnsigned, false, true, 0, 0},
    {"own_palette_identity.tif", 0, DataModelTypeGray, DataType8Bit, 8, 256, SampleFormatUnsigned, false, true, 0, 0},
    {"own_palette4.tif", 0, DataModelTypePalette, DataType8Bit, 4, 16, SampleFormatUnsigned, false, false, 0, 0},
    {"own_palette1.tif", 0, DataModelTypeBitonal, DataType1Bit, 1, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"pil_bw1.tif", 0, DataModelTypeBitonal, DataType1Bit, 1, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_huffword.tif", 0, DataModelTypeBitonal, DataType1Bit, 1, 0, SampleFormatUnsigned, false, false, 0, 0},
    {"raw_gray16.tif", 0, DataModelTypePlain, DataType16Bit, 16, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_gray16_max4095.tif", 0, DataModelTypePlain, DataType16Bit, 12, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_gray16_max0.tif", 0, DataModelTypePlain, DataType16Bit, 8, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_int16_nodata.tif", 0, DataModelTypePlain, DataType16Bit, 16, 0, SampleFormatSigned, false, true, 0, 0},
    {"own_int32.tif", 0, DataModelTypePlain, DataType32Bit, 32, 0, SampleFormatSigned, false, false, 0, 0},
    {"pil_float32.tif", 0, DataModelTypePlain, DataType32Bit, 32, 0, SampleFormatFloat, false, false, 0, 0},
    {"own_gray3.tif", 1, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, true, 0, 0},
    {"own_tiled_gray3.tif", 2, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, true, false, 16, 0},
    {"own_tiled_256x128.tif", 0, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, false, 0, 0},
    {"cp_rgb300_jpeg_tiled.tif", 0, DataModelTypeRgb, DataType32Bit, 24, 0, SampleFormatUnsigned, true, false, 256, 0},
    {"set_orientation6.tif", 0, DataModelTypeGray, DataType8Bit, 8, 0, SampleFormatUnsigned, false, true, 0, 5},
};

// Adds nothing to the gtest base. The instantiated suite is called Fixtures/TiffFrame, so the
// plain TEST(TiffFrame, ...) cases below belong to a separate suite and do not use this class.
class TiffFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(TiffFrame, DerivedModel) {
  const FrameCase& c = GetParam();
  auto o = TiffTest::open(c.file, c.frame);
  ASSERT_TRUE(o->frame) << c.file;
  TiffReadFileFrame& f = *o->frame;
  EXPECT_EQ(f.getDataModelType(), c.model);
  EXPECT_EQ(f.getDataType(), c.dataType);
  EXPECT_EQ(f.getBitsPerPixel(), c.bits);
  EXPECT_EQ(f.getPaletteSize(), c.paletteSize);
  EXPECT_EQ(f.getSampleFormat(), c.format);
  // Access 0 is granted and access 3 refused for each row; just 1 and 2 depend on the file.
  EXPECT_TRUE(f.supportsAccess(0));
  EXPECT_EQ(f.supportsAccess(1), c.directTiles);
  EXPECT_EQ(f.supportsAccess(2), c.subRegions);
  EXPECT_FALSE(f.supportsAccess(3));
  EXPECT_EQ(f.getTileSize(0), c.tileSize);
  EXPECT_EQ(f.getOrientation(), c.orientation);
  EXPECT_EQ(f.getFrameIndex(), c.frame);
  EXPECT_EQ(f.getPackedLayout(), PackedLayoutNone);
  // Being tiled and having a tile size are separate answers: the 256x128 file is stored in tiles
  // but reports size 0, so it has to be named here.
  EXPECT_EQ(f.isTiled(0, 0), c.tileSize > 0 || std::string(c.file) == "own_tiled_256x128.tif");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffFrame, testing::ValuesIn(kFrames),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                           std::string name = info.param.file;
                           // gtest names allow letters, digits and underscores, so the dot must
                           // go. The cast keeps a negative char out of isalnum, where it would be
                           // undefined.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           // The frame index follows the file: own_gray3.tif with frame 1 becomes
                           // own_gray3_tif_1.
                           return name + "_" + std::to_string(info.param.frame);
                         });

TEST(TiffFrame, Flags) {
  struct Case {
    const char* file;
    // Inversion is expected for the tiled min-is-black file and not for its min-is-white twin;
    // scanline reading for the packbits file and not for the lzw one.
    bool minIsWhite, invertTiles, scanline;
  } cases[] = {
      {"np_gray8_miniswhite.tif", true, false, false},
      {"own_tiled_bw_minisblack.tif", false, true, false},
      {"own_tiled_bw_miniswhite.tif", true, false, false},
      {"own_norowsperstrip_packbits.tif", false, false, true},
      {"own_norowsperstrip_lzw.tif", false, false, false},
  };
  for (const Case& c : cases) {
    auto o = TiffTest::open(c.file);
    ASSERT_TRUE(o->frame) << c.file;
    EXPECT_EQ(o->frame->isMinIsWhite(), c.minIsWhite) << c.file;
    EXPECT_EQ(o->frame->invertsTiles(), c.invertTiles) << c.file;
    EXPECT_EQ(o->frame->usesScanlines(), c.scanline) << c.file;
  }
}

TEST(TiffFrame, PaletteBytes) {
  // 16-bit entries deliver their high bytes; n is clamped to the entries.
  auto o = TiffTest::open("own_palette4.tif");
  // Room for 20 entries although the file has 16, so that a missing clamp would show in entries 16
  // to 19.
  std::uint8_t out[3 * 20];
  std::memset(out, 0xEE, sizeof out);
  o->frame->getPalette(20, out);
  // 4096 is 0x1000, whose high byte is 0x10; the green value 61439 is 0xEFFF and gives 0xEF.
  EXPECT_EQ(out[3 * 1], 0x10);      // red 4096
  EXPECT_EQ(out[3 * 1 + 1], 0xEF);  // green 65535 - 4096
  // 15 x 257 is 3855, or 0x0F0F. Both bytes are equal here, so this check alone could not tell the
  // high byte from the low one.
  EXPECT_EQ(out[3 * 15 + 2], 0x0F);  // blue 15 x 257
  EXPECT_EQ(out[3 * 16], 0xEE);     // past the 16 entries: untouched
}

// The bits of the tag-by-tag tiled 1-bit fixtures, as stored.
std::uint8_t storedBitTile(int tx, int ty, int i) {
  // Takes the tile's pixel origin and turns it into grid steps of 16. Byte 7 of the tile at (16,
  // 16) is 37 + 11 + 49 = 97.
  return static_cast<std::uint8_t>(((tx / 16) * 37 + (ty / 16) * 11 + i * 7) % 256);
}

// Both files must come out with a set bit meaning black: min-is-black data is inverted on the way,
// min-is-white data is passed on as stored.
TEST(TiffTiles, BitonalPolarity) {
  for (bool minIsBlack : {true, false}) {
    auto o = TiffTest::open(minIsBlack ? "own_tiled_bw_minisblack.tif"
                                       : "own_tiled_bw_miniswhite.tif");
    // The 32-byte page below depends on this: 16 rows of 16 one-bit pixels take 2 bytes each.
    ASSERT_EQ(o->frame->getTileSize(0), 16);
    for (int ty : {0, 16}) {
      std::uint8_t page[32];
      // The row comes first, then the column, both in tiles; column 1 is the origin x = 16 used
      // for the expected bytes.
      ASSERT_TRUE(o->frame->readTile(ty / 16, 1, page));
      // The bottom tile row holds 4 image rows: 8 bytes; the rest is empty.
      const int stored = ty == 0 ? 32 : 8;
      for (int i = 0; i < 32; ++i) {
        // Bytes below the image count as raw 0 and still pass through the inversion, so the empty
        // part reads 0xFF from the min-is-black file and 0 from the other.
        const std::uint8_t raw = i < stored ? storedBitTile(16, ty, i) : 0;
        // The ~ operator works on int, so without the cast ~37 would be -38 instead of the byte
        // 218.
        EXPECT_EQ(page[i], minIsBlack ? static_cast<std::uint8_t>(~raw) : raw)
            << minIsBlack << " " << ty << " " << i;
      }
    }
  }
}

TEST(TiffTiles, BandOfContiguousGreyAndExpandedRgb) {
  // Sample b of pixel i of a tile at (tx, ty) holds (tx + ty + 3 i + b) % 256.
  auto band = TiffTest::open("own_tiled_gray3.tif", 1);
  std::vector<std::uint8_t> page(16 * 16 + 64, 0xEE);  // guard bytes after the page
  // Frame 1 is the second sample, so b is 1 and tx and ty are both 16: pixel 0 holds 33 and pixel
  // 63 holds 222. The last tile row has 4 image rows, 64 pixels, and the rest of the page must be
  // zero.
  ASSERT_TRUE(band->frame->readTile(1, 1, page.data()));
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(page[i], i < 64 ? (16 + 16 + 3 * i + 1) % 256 : 0) << i;
  // One band of a 16 x 16 tile is 256 bytes; a read that wrote all three samples would run into
  // these guards.
  for (int i = 256; i < 320; ++i) EXPECT_EQ(page[i], 0xEE);

  auto rgb = TiffTest::open("own_tiled_rgb24.tif");
  std::vector<std::uint8_t> rgba(16 * 16 * 4);
  ASSERT_TRUE(rgb->frame->readTile(0, 1, rgba.data()));
  for (int i = 0; i < 256; ++i) {
    // Tile column 1 of row 0 has tx = 16 and ty = 0. For pixel 255, sample 2 the sum is 783, which
    // wraps to 15.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rgba[4 * i + k], (16 + 3 * i + k) % 256) << i;
    // The file stores three samples; the fourth byte is filled in as opaque.
    EXPECT_EQ(rgba[4 * i + 3], 255);
  }
}

TEST(TiffTiles, OutsideTheGridIsZeroAndFalse) {
  auto o = TiffTest::open("own_tiled_bw_minisblack.tif");
  std::uint8_t page[32];
  // A non-zero fill proves that the failed read itself clears the page.
  std::memset(page, 0x55, sizeof page);
  // The grid has tile rows 0 and 1. The zeros here are not inverted, although this file inverts
  // the tiles it does have.
  EXPECT_FALSE(o->frame->readTile(2, 0, page));
  for (std::uint8_t b : page) EXPECT_EQ(b, 0);
  EXPECT_FALSE(o->frame->readTile(0, -1, page));
}

// Rows of an uncompressed RGBA file written by tiff2rgba, top row first.
std::vector<Bytes> rgbaRows(const std::string& path) {
  std::vector<Bytes> rows;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  // An ASSERT cannot be used in a function that returns a value. On failure the caller gets no
  // rows and stops at its own size check.
  EXPECT_TRUE(tif);
  if (!tif) return rows;
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  for (std::uint32_t r = 0; r < height; ++r) {
    Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    TIFFReadScanline(tif, row.data(), r, 0);
    rows.push_back(row);
  }
  TIFFClose(tif);
  return rows;
}

TEST(TiffTiles, JpegTilesMatchLibtiffsOwnRgbaDecode) {
  ScratchDirectory scratch;
  const std::string reference = scratch.file("rgba.tif");
  TiffTest::run("tiff2rgba -c none " + TiffTest::fixture("cp_rgb300_jpeg_tiled.tif") + " " +
                reference);
  const std::vector<Bytes> rows = rgbaRows(reference);
  // Both sizes are asserted because the comparisons below index up to row 299 and read 1024 bytes
  // from each row.
  ASSERT_EQ(rows.size(), 300u);
  ASSERT_EQ(rows[0].size(), 256u * 4);

  auto o = TiffTest::open("cp_rgb300_jpeg_tiled.tif");
  std::vector<std::uint8_t> page(256 * 256 * 4);
  ASSERT_TRUE(o->frame->readTile(0, 0, page.data()));
  // Steps of 51 sample six rows, 0 to 255, including the first and the last of the tile.
  for (int r = 0; r < 256; r += 51)
    EXPECT_EQ(0, std::memcmp(page.data() + r * 1024, rows[r].data(), 1024)) << r;
  ASSERT_TRUE(o->frame->readTile(1, 0, page.data()));
  // Tile row 1 starts at image row 256, which leaves 300 - 256 = 44 rows of picture.
  for (int r = 0; r < 44; ++r)
    EXPECT_EQ(0, std::memcmp(page.data() + r * 1024, rows[256 + r].data(), 1024)) << r;
  // Padding is zero in all four bytes, so even the alpha byte is not 255 there.
  const Bytes zero(1024, 0);
  for (int r = 44; r < 256; ++r)
    ASSERT_EQ(0, std::memcmp(page.data() + r * 1024, zero.data(), 1024)) << r;

  // The same tiles through a memory stream.
  TiffFormatCodec codec(2);
  TestCodecs::MemoryStream stream(
      [] {
        const std::string s = TiffTest::readBytes(TiffTest::fixture("cp_rgb300_jpeg_tiled.tif"));
        return Bytes(s.begin(), s.end());
      }());
  // The stream and the codec are declared before the file and the frame, so they are destroyed
  // after them.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  ASSERT_EQ(file->getFrameCount(), 1);
  std::unique_ptr<TiffReadFileFrame> frame(dynamic_cast<TiffReadFileFrame*>(file->openFrame(0)));
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->supportsAccess(0));
  // Opened by path, the same file grants access 1, as its row in kFrames shows; over a stream it
  // is refused while readTile still works.
  EXPECT_FALSE(frame->supportsAccess(1));
  std::vector<std::uint8_t> viaStream(page.size());
  ASSERT_TRUE(frame->readTile(1, 0, viaStream.data()));
  // The page still holds tile (1, 0) from the last read by path, so the zero padding is compared
  // as well.
  EXPECT_EQ(viaStream, page);
}

}  // namespace
