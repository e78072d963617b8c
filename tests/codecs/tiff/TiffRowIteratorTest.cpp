// Rows of TIFF frames: which reader a directory gets, its rows against an
// independent decode (libtiff's RGBA reader, or plain scanlines of an
// uncompressed strip copy made by tiffcp), the large-strip routes and regions.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffRowIterators.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes an iterator through a full pass (start, readRow per row, nextRow between rows, finish) and
// keeps a copy of each row. The copy is needed because one buffer serves the whole pass.
std::vector<Bytes> readRows(Oxel::RowIteratorInterface& it) {
  std::vector<Bytes> rows;
  Oxel::DataBuffer row(it.getRowBytes());
  it.start();
  for (int r = 0; r < it.getNumRows(); ++r) {
    // The filler makes bytes that readRow leaves untouched show up as 0xAB. Without it they would
    // hold the previous row's values and could pass for decoded data.
    std::memset(row.getData(), 0xAB, static_cast<std::size_t>(row.getSize()));
    it.readRow(row);
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
    // No step is made past the last row, so an iterator of 10 rows gets 9 calls of nextRow.
    if (r + 1 < it.getNumRows()) it.nextRow();
  }
  it.finish();
  return rows;
}

// Members are destroyed in reverse order, so the iterator goes before the file and frame it came
// from. Keep it declared last.
struct FrameRows {
  std::unique_ptr<TiffTest::Opened> opened;
  std::unique_ptr<Oxel::RowIteratorInterface> iterator;
};

// Stops at the first step that gives nothing and returns what it has. opened is set in each case,
// but its file, its frame and the iterator may be null, so callers assert on iterator before using
// it.
FrameRows iteratorOf(const std::string& path, int frame) {
  FrameRows f;
  f.opened = std::make_unique<TiffTest::Opened>();
  f.opened->file.reset(f.opened->codec.openReadFileNoResolver(widePath(path)));
  if (!f.opened->file) return f;
  f.opened->frame.reset(dynamic_cast<TiffReadFileFrame*>(f.opened->file->openFrame(frame)));
  if (f.opened->frame) f.iterator.reset(f.opened->frame->createRowIterator());
  return f;
}

// The RGBA image libtiff decodes, top row first.
std::vector<std::uint32_t> rgbaImage(const std::string& path, int directory, int& w, int& h) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::vector<std::uint32_t> raster;
  if (!tif) return raster;
  // TIFFGetField and the decoder work on the current directory, so this has to come before the
  // size is read.
  TIFFSetDirectory(tif, static_cast<tdir_t>(directory));
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  // One factor is widened first so that the product is computed in size_t and not in 32 bits.
  raster.resize(std::size_t{width} * height);
  // The plain TIFFReadRGBAImage puts the origin at the bottom left. Asking for top left lets
  // callers address pixel (x, y) as raster[y * w + x]. The final 0 tells libtiff to carry on after
  // a read error, and a zero result empties the raster, which the callers' size checks then see.
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
    raster.clear();
  TIFFClose(tif);
  return raster;
}

// Scanlines of an uncompressed, contiguous strip copy of the file.
std::vector<Bytes> plainScanlines(const std::string& path, int directory,
                                  const ScratchDirectory& scratch) {
  const std::string copy = scratch.file("plain_" + std::to_string(directory) + ".tif");
  // The ",N" after the path makes tiffcp copy just directory N. The copy therefore has a single
  // directory, and no TIFFSetDirectory is needed after opening it. With contiguous planes the
  // samples of one pixel lie side by side, which the band arithmetic in EqualIndependentDecode
  // relies on.
  TiffTest::run("tiffcp -c none -s -p contig '" + path + "," + std::to_string(directory) + "' '" +
                copy + "'");
  std::vector<Bytes> rows;
  TIFF* tif = TIFFOpen(copy.c_str(), "r");
  if (!tif) return rows;
  std::uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  Bytes line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  for (std::uint32_t r = 0; r < height; ++r) {
    // The sample argument matters just for separate planes, so 0 does for a contiguous copy.
    TIFFReadScanline(tif, line.data(), r, 0);
    rows.push_back(line);
  }
  TIFFClose(tif);
  return rows;
}

// One expected choice: opening this frame of the fixture must give an iterator whose class name
// contains the given text.
struct SelectCase {
  const char* file;
  int frame;
  const char* iterator;
};

// Each reachable line of the selection table.
const SelectCase kSelect[] = {
    {"own_tiled_bw_minisblack.tif", 0, "TiffTileRowIterator1Bit"},
    {"pil_bw1.tif", 0, "TiffRowIteratorUC1Bit"},
    {"cp_bw1_g4.tif", 0, "TiffRowIterator1Bit"},
    {"im_gray4.tif", 0, "TiffRowIterator_2n4_8Bit"},
    {"own_palette4.tif", 0, "TiffRowIterator_2n4_8Bit"},
    {"own_tiled_gray3.tif", 1, "TiffTileRowIterator_8_8Bit"},
    {"pil_gray8.tif", 0, "TiffRowIteratorUC8Bit"},
    {"cp_gray8_packbits.tif", 0, "TiffEncodedRowIterator_8_8Bit"},
    {"cp_gray8_zip.tif", 0, "TiffEncodedRowIterator_8_8Bit"},
    {"raw_gray16.tif", 0, "TiffRowIteratorUC16Bit"},
    {"pil_float32.tif", 0, "TiffRowIteratorUC32BitFloat"},
    {"own_int32.tif", 0, "TiffRowIteratorUC32BitFloat"},
    {"own_tiled_rgb24.tif", 0, "TiffTileRowIterator32Bit"},
    {"cp_rgb300_jpeg_tiled.tif", 0, "TiffEncodedTileRowIterator32Bit"},
    {"pil_rgb.tif", 0, "TiffRowIteratorUC32Bit"},
    {"cp_rgb_lzw.tif", 0, "TiffEncodedRowIterator32Bit"},
};

TEST(TiffRowIterators, SelectionTable) {
  for (const SelectCase& c : kSelect) {
    FrameRows f = iteratorOf(TiffTest::fixture(c.file), c.frame);
    ASSERT_TRUE(f.iterator) << c.file;
    const std::string name = typeid(*f.iterator).name();
    // typeid names depend on the compiler and are mangled with GCC and Clang, so the class name is
    // searched for inside them instead of being compared whole.
    EXPECT_NE(name.find(c.iterator), std::string::npos) << c.file << " got " << name;
  }
  // Tiled 16-bit data has no reader.
  FrameRows tiled16 = iteratorOf(TiffTest::fixture("own_tiled16.tif"), 0);
  // Two outcomes are accepted: no frame at all, or a frame whose createRowIterator gives null. The
  // pointer opened is set by iteratorOf even then.
  if (tiled16.opened->frame) {
    EXPECT_FALSE(tiled16.iterator);
  }
}

// Rgba compares pixels with rgbaImage, which has 8 bits per channel. Samples compares raw bytes
// with plainScanlines, so 16-bit and 32-bit values are checked in full, and so is a single band of
// a file with several.
enum class Reference { Rgba, Samples };

struct PixelCase {
  const char* file;
  // This index goes to openFrame. It is not a TIFF directory number; the test asks the frame for
  // that.
  int frame;
  Reference reference;
};

const PixelCase kPixels[] = {
    {"pil_bw1.tif", 0, Reference::Rgba},
    {"cp_bw1_g4.tif", 0, Reference::Rgba},
    {"own_huffword.tif", 0, Reference::Rgba},
    {"own_tiled_bw_minisblack.tif", 0, Reference::Rgba},
    {"own_tiled_bw_miniswhite.tif", 0, Reference::Rgba},
    {"own_palette1.tif", 0, Reference::Rgba},
    {"im_gray4.tif", 0, Reference::Rgba},
    {"own_palette4.tif", 0, Reference::Rgba},
    {"pil_gray8.tif", 0, Reference::Rgba},
    {"np_gray8_miniswhite.tif", 0, Reference::Rgba},
    {"cp_gray8_be.tif", 0, Reference::Rgba},
    {"cp_gray8_zip.tif", 0, Reference::Rgba},
    {"cp_gray8_packbits.tif", 0, Reference::Rgba},
    {"pil_palette8.tif", 0, Reference::Rgba},
    {"pil_rgb.tif", 0, Reference::Rgba},
    {"own_rgb3.tif", 0, Reference::Rgba},
    {"cp_rgb_lzw.tif", 0, Reference::Rgba},
    {"own_tiled_rgb24.tif", 0, Reference::Rgba},
    {"cp_rgb300_jpeg_tiled.tif", 0, Reference::Rgba},
    {"pil_rgba.tif", 0, Reference::Rgba},
    {"own_gray3.tif", 0, Reference::Samples},
    {"own_gray3.tif", 2, Reference::Samples},
    {"own_tiled_gray3.tif", 1, Reference::Samples},
    {"raw_gray16.tif", 0, Reference::Samples},
    {"own_int16_nodata.tif", 0, Reference::Samples},
    {"own_int32.tif", 0, Reference::Samples},
    {"pil_float32.tif", 0, Reference::Samples},
};

// Copies of fixtures in other layouts, made with tiffcp.
struct DerivedCase {
  const char* source;
  // Put unchanged into the tiffcp command line, ahead of the source and target paths.
  const char* options;
  const char* iterator;
};

// Each case makes a copy of a fixture with tiffcp, checks which reader class the new layout gets,
// then compares its pixels with libtiff's RGBA decode. Colour sources come out as four bytes per
// pixel, whatever the planes, strips or tiles of the copy.
TEST(TiffRowIterators, OtherLayoutsEqualLibtiffRgba) {
  const DerivedCase cases[] = {
      {"pil_rgb.tif", "-p separate", "TiffRowIteratorUC32Bit"},
      {"pil_rgb.tif", "-p separate -c lzw", "TiffEncodedRowIterator32Bit"},
      {"pil_rgb.tif", "-c zip -r 3", "TiffEncodedRowIterator32Bit"},
      {"pil_rgb.tif", "-c jpeg -r 16", "TiffEncodedRowIterator32Bit"},
      {"pil_rgb.tif", "-p separate -t -w 16 -l 16", "TiffEncodedTileRowIterator32Bit"},
      {"pil_bw1.tif", "-f lsb2msb -c g4", "TiffRowIterator1Bit"},
      {"pil_bw1.tif", "-c g3:2d", "TiffRowIterator1Bit"},
      {"pil_bw1.tif", "-t -w 16 -l 16 -c packbits", "TiffTileRowIterator1Bit"},
      {"pil_gray8.tif", "-t -w 16 -l 16 -c lzw", "TiffTileRowIterator_8_8Bit"},
  };
  ScratchDirectory scratch;
  int n = 0;
  for (const DerivedCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.options);
    const std::string path = scratch.file("derived" + std::to_string(++n) + ".tif");
    TiffTest::run(std::string("tiffcp ") + c.options + " '" + TiffTest::fixture(c.source) + "' '" +
                  path + "'");
    FrameRows f = iteratorOf(path, 0);
    ASSERT_TRUE(f.iterator);
    EXPECT_NE(std::string(typeid(*f.iterator).name()).find(c.iterator), std::string::npos);
    const std::vector<Bytes> rows = readRows(*f.iterator);
    int w = 0, h = 0;
    // The reference is decoded from the derived copy and not from the source fixture. That is why
    // even the JPEG case, where tiffcp loses detail, can be compared for exact equality.
    const std::vector<std::uint32_t> rgba = rgbaImage(path, 0, w, h);
    ASSERT_EQ(rgba.size(), std::size_t(w) * h);
    const bool bitonal = f.opened->frame->getDataType() == DataType1Bit;
    const bool grey = f.opened->frame->getDataType() == DataType8Bit;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = rgba[std::size_t(y) * w + x];
        if (bitonal) {
          // Pixels are packed from the high bit down and a set bit is black. Column 10 is in byte
          // 10 / 8 = 1, shifted right by 7 - 2 = 5. The reference pixel counts as black when its
          // red is below 128.
          ASSERT_EQ(((rows[y][x / 8] >> (7 - x % 8)) & 1) != 0, TIFFGetR(p) < 128) << y << "," << x;
        } else if (grey) {
          ASSERT_EQ(rows[y][x], TIFFGetR(p)) << y << "," << x;
        } else {
          // Row pixels are four bytes in the order red, green, blue, 255. Column 2 takes bytes 8
          // to 11.
          const std::uint32_t theirs[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(rows[y][4 * x + k], theirs[k]) << y << "," << x;
          ASSERT_EQ(rows[y][4 * x + 3], 255);
        }
      }
  }
}

class TiffRows : public testing::TestWithParam<PixelCase> {};

// Reads the frame's rows once, then checks them in one of two ways. Rgba cases turn each row pixel
// into a colour, according to the data type and palette, and compare it with rgbaImage. Samples
// cases fall through to a byte comparison with the scanlines of an uncompressed copy.
TEST_P(TiffRows, EqualIndependentDecode) {
  const PixelCase& c = GetParam();
  const std::string path = TiffTest::fixture(c.file);
  FrameRows f = iteratorOf(path, c.frame);
  ASSERT_TRUE(f.iterator) << c.file;
  TiffReadFileFrame& frame = *f.opened->frame;
  // libtiff is addressed by directory, while a frame may stand for one band of it: frame 2 of
  // own_gray3.tif reports band 2. The reference has to come from the frame's own directory number.
  const int directory = frame.getDirectory();
  const std::vector<Bytes> rows = readRows(*f.iterator);
  int w = 0, h = 0;
  // The height comes first in getSize.
  frame.getSize(h, w);
  ASSERT_EQ(static_cast<int>(rows.size()), h);
  const DataType type = frame.getDataType();
  if (c.reference == Reference::Rgba) {
    int rw = 0, rh = 0;
    const std::vector<std::uint32_t> rgba = rgbaImage(path, directory, rw, rh);
    // An empty raster from a failed decode stops the test here, before it is indexed.
    ASSERT_EQ(rgba.size(), std::size_t(w) * h);
    // Room for 256 entries of three bytes, red first and blue last. Entries that getPalette leaves
    // alone stay black.
    Bytes palette(256 * 3, 0);
    frame.getPalette(256, palette.data());
    const bool indexed = frame.getDataModelType() == DataModelTypePalette;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = rgba[std::size_t(y) * w + x];
        const Bytes& row = rows[y];
        SCOPED_TRACE(std::string(c.file) + " row " + std::to_string(y) + " col " + std::to_string(x));
        if (type == DataType1Bit) {
          const bool black = (row[x / 8] >> (7 - x % 8)) & 1;
          // The colours of a palette file need not be dark and light, so the threshold of 128
          // cannot tell its two entries apart. For own_palette1.tif, unless it is min-is-white,
          // the set bit is matched with the colour of entry 0 instead.
          if (frame.isMinIsWhite() || std::string(c.file) != "own_palette1.tif")
            ASSERT_EQ(black, TIFFGetR(p) < 128);
          else  // palette bitonal rows: 1 marks entry 0
            ASSERT_EQ(black, TIFFGetR(p) == palette[0] && TIFFGetB(p) == palette[2]);
        } else if (type == DataType8Bit && indexed) {
          // The row holds palette indexes, not colours. Index 5 has its red at palette[15] and its
          // blue at palette[17].
          ASSERT_EQ(palette[3 * row[x]], TIFFGetR(p));
          ASSERT_EQ(palette[3 * row[x] + 2], TIFFGetB(p));
        } else if (type == DataType8Bit) {
          ASSERT_EQ(row[x], TIFFGetR(p));
        } else {
          const int a = row[4 * x + 3];
          // Files without an alpha channel take this branch too. Both sides then give 255, and the
          // scaling below leaves the colours as they are.
          ASSERT_EQ(a, static_cast<int>(TIFFGetA(p)));
          // libtiff's reader associates the alpha.
          for (int k = 0; k < 3; ++k) {
            // The row keeps plain colours, so they are multiplied by alpha before comparing. The
            // division cuts off the fraction: 201 * 128 / 255 is 100.9 and becomes 100, where
            // rounding gives 101. Hence the tolerance of 1.
            const int ours = row[4 * x + k] * a / 255;
            const int theirs = static_cast<int>(k == 0 ? TIFFGetR(p) : k == 1 ? TIFFGetG(p)
                                                                              : TIFFGetB(p));
            ASSERT_LE(std::abs(ours - theirs), 1);
          }
        }
      }
    return;
  }
  ScratchDirectory scratch;
  const std::vector<Bytes> plain = plainScanlines(path, directory, scratch);
  ASSERT_EQ(static_cast<int>(plain.size()), h);
  std::uint16_t spp = 1;
  {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tif);
    TIFFSetDirectory(tif, static_cast<tdir_t>(directory));
    // The Defaulted variant supplies 1 when the file has no such tag.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFClose(tif);
  }
  // Everything that is neither 8-bit nor 16-bit here is a 32-bit integer or float, so 4 bytes.
  const int sampleBytes = type == DataType8Bit ? 1 : type == DataType16Bit ? 2 : 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < sampleBytes; ++b)
        ASSERT_EQ(rows[y][x * sampleBytes + b],
                  plain[y][(std::size_t(x) * spp + frame.getBand()) * sampleBytes + b])
            << c.file << " row " << y << " col " << x;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffRows, testing::ValuesIn(kPixels),
                         [](const testing::TestParamInfo<PixelCase>& info) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // wants them unique. "own_gray3.tif" with frame 2 becomes
                           // own_gray3_tif_2; the frame number keeps it apart from frame 0 of the
                           // same file.
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + "_" + std::to_string(info.param.frame);
                         });

// A large 1-bit, 8-bit or RGB single-strip file written here; libtiff's own
// decode of it is the reference.
struct LargeCase {
  const char* name;
  int compression;
  // Written to the file just for COMPRESSION_CCITTFAX3; the other cases leave it at 0 and it is
  // ignored.
  std::uint32_t group3;
  // The TIFF FillOrder value: 1 stores the high bit first, 2 the low bit first.
  int fillOrder;
  int bits;
  int samples;
  std::uint32_t width, height;
  const char* iterator;
};

// Gives the same row for the same y, mixing long runs with scattered short ones. In row 0, bytes 0
// to 36 are 0xFF, byte 37 is 0 and byte 40 is 0x0F, since 40 * 7 divides by 5. From row 53 on the
// first solid block has moved to bytes 74 to 110.
void patternRow(std::uint8_t* row, std::size_t bytes, std::uint32_t y) {
  for (std::size_t i = 0; i < bytes; ++i)
    row[i] = static_cast<std::uint8_t>(((i / 37 + y / 53) % 3 == 0) ? 0xFF : (i * 7 + y) % 5 == 0 ? 0x0F : 0);
}

// Each case decodes to 12,000,000 bytes in one strip: 1500 * 8000, 4000 * 3000 or 6000 * 2000.
// Size matters for the choice of reader: the small PackBits grey fixture in kSelect gets
// TiffEncodedRowIterator_8_8Bit, the large one here TiffRowIteratorMono8bit. Take care when
// shrinking these images to save time.
TEST(TiffRowIterators, LargeStripRoutesEqualLibtiff) {
  const LargeCase cases[] = {
      {"g4", COMPRESSION_CCITTFAX4, 0, 1, 1, 1, 12000, 8000, "TiffRowIterator1BitCCITT"},
      {"g4_lsb", COMPRESSION_CCITTFAX4, 0, 2, 1, 1, 12000, 8000, "TiffRowIterator1BitCCITT"},
      {"g3_2d", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 1, 1, 1, 12000, 8000, "TiffRowIterator1BitCCITT"},
      {"g3_1d", COMPRESSION_CCITTFAX3, 0, 1, 1, 1, 12000, 8000, "TiffRowIterator1BitCCITT"},
      {"mh", COMPRESSION_CCITTRLE, 0, 1, 1, 1, 12000, 8000, "TiffRowIterator1BitCCITT"},
      {"gray8", COMPRESSION_PACKBITS, 0, 1, 8, 1, 4000, 3000, "TiffRowIteratorMono8bit"},
      {"rgb", COMPRESSION_PACKBITS, 0, 1, 8, 3, 2000, 2000, "TiffRowIteratorMonoRgb"},
  };
  ScratchDirectory scratch;
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.file(std::string(c.name) + ".tif");
    {
      TIFF* tif = TIFFOpen(path.c_str(), "w");
      ASSERT_TRUE(tif);
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
      // libtiff knows this tag once the Group 3 codec is active, so it must follow the compression
      // tag.
      if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, c.group3);
      TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
      // As many rows per strip as the image has puts the whole image into a single strip.
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.height);
      // The size is worked out from the tags set above, so they have to be complete by now.
      Bytes line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      for (std::uint32_t y = 0; y < c.height; ++y) {
        patternRow(line.data(), line.size(), y);
        ASSERT_EQ(TIFFWriteScanline(tif, line.data(), y, 0), 1);
      }
      // Closing writes out the remaining data and the directory. The file can be opened for
      // reading after that.
      TIFFClose(tif);
    }
    FrameRows f = iteratorOf(path, 0);
    ASSERT_TRUE(f.iterator);
    EXPECT_NE(std::string(typeid(*f.iterator).name()).find(c.iterator), std::string::npos);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tif);
    Bytes line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    Oxel::DataBuffer row(f.iterator->getRowBytes());
    // Both decoders advance together, one row each, so neither image has to be held in memory as
    // readRows would do.
    f.iterator->start();
    for (std::uint32_t y = 0; y < c.height; ++y) {
      // A compressed strip is decoded from its start, so the rows are asked for in ascending
      // order.
      ASSERT_EQ(TIFFReadScanline(tif, line.data(), y, 0), 1);
      f.iterator->readRow(row);
      if (c.samples == 3) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
          ASSERT_EQ(0, std::memcmp(row.getData() + 4 * x, line.data() + 3 * x, 3)) << y;
          ASSERT_EQ(row.getData()[4 * x + 3], 255);
        }
      } else if (c.bits == 8) {
        // Min-is-white grey comes inverted.
        for (std::uint32_t x = 0; x < c.width; ++x)
          ASSERT_EQ(row.getData()[x], static_cast<std::uint8_t>(~line[x])) << y;
      } else {
        // Set bits are black on both sides, so nothing is inverted here. 12000 columns fill 1500
        // bytes exactly, which leaves no spare bits at the row end that could differ.
        ASSERT_EQ(0, std::memcmp(row.getData(), line.data(), line.size())) << "row " << y;
      }
      // Unlike readRows, this loop also steps on after the last row, so the large-strip readers
      // have to put up with that call.
      f.iterator->nextRow();
    }
    TIFFClose(tif);
  }
}

// Undecodable data is not reported as an error by the iterator. The rows must be cleared, since
// readRows fills the buffer with 0xAB beforehand and a row left unwritten would fail.
TEST(TiffRowIterators, DamagedDataGivesZeroedRows) {
  // The tile's byte count is far below its size: libtiff refuses the tile.
  FrameRows f = iteratorOf(TiffTest::fixture("own_tiled_256x128.tif"), 0);
  ASSERT_TRUE(f.iterator);
  for (const Bytes& row : readRows(*f.iterator))
    for (std::uint8_t b : row) ASSERT_EQ(b, 0);
  FrameRows truncated = iteratorOf(TiffTest::fixture("bad_truncated_strip.tif"), 0);
  // Refusing the file is as good as reading it. If there is an iterator, it must get through all
  // its rows; their contents are left open.
  if (truncated.iterator) {
    const std::vector<Bytes> rows = readRows(*truncated.iterator);
    EXPECT_EQ(static_cast<int>(rows.size()), truncated.iterator->getNumRows());
  }
}

TEST(TiffRowIterators, SubRegionWindowAndClamp) {
  FrameRows f = iteratorOf(TiffTest::fixture("pil_gray8.tif"), 0);
  ASSERT_TRUE(f.iterator);
  auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(f.iterator.get());
  ASSERT_TRUE(region);
  // The full image is read before a region is set and serves as the reference. The same iterator
  // is started again further down, so a finished pass must not use it up.
  const std::vector<Bytes> whole = readRows(*region);
  // Arguments are row, then column, and the end is inclusive: rows 5 to 7 are 7 - 5 + 1 = 3 rows,
  // columns 10 to 19 are 10 columns.
  region->setRegionStart(5, 10);
  region->setRegionEnd(7, 19);
  EXPECT_EQ(region->getNumRows(), 3);
  EXPECT_EQ(region->getNumColumns(), 10);
  Oxel::DataBuffer row(region->getRowBytes());
  region->start();
  for (int r = 0; r < 3; ++r) {
    std::memset(row.getData(), 0xAB, static_cast<std::size_t>(row.getSize()));
    region->readRow(row);
    // The window is moved to the front of the buffer: output byte 0 is column 10 of the image row.
    EXPECT_EQ(0, std::memcmp(row.getData(), whole[5 + r].data() + 10, 10)) << r;
    EXPECT_EQ(row.getData()[10], 0xAB) << "only the window is written";
    region->nextRow();
  }
  // An end beyond the image is pulled back to the last valid row and column instead of being
  // refused.
  region->setRegionEnd(1000, 1000);
  int lastRow = 0, lastColumn = 0;
  region->getRegionEnd(lastRow, lastColumn);
  EXPECT_EQ(lastRow, 9);
  EXPECT_EQ(lastColumn, 19);
}

// A 300 by 20 image in tiles of 256 by 16 needs two tiles across and two down. The right-hand
// tiles supply just columns 256 to 299 and the lower ones just rows 16 to 19, so each row is
// joined from two tiles and cut off at the image edge.
TEST(TiffRowIterators, TiledRowOf300With256Tiles) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("tiled300.tif");
  {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 300u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 20u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    // Tiles are stored at full size even where they reach past the image, so the buffer is 4096
    // bytes for each of the four.
    Bytes tile(256 * 16);
    for (std::uint32_t ty = 0; ty < 20; ty += 16)
      for (std::uint32_t tx = 0; tx < 300; tx += 256) {
        for (std::uint32_t y = 0; y < 16; ++y)
          for (std::uint32_t x = 0; x < 256; ++x)
            tile[y * 256 + x] = static_cast<std::uint8_t>((tx + x) * 3 + (ty + y));
        // The position is given in pixels, not as a tile number. Values follow image coordinates:
        // pixel (260, 17) is 260 * 3 + 17 = 797, stored as 29.
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
    TIFFClose(tif);
  }
  FrameRows f = iteratorOf(path, 0);
  ASSERT_TRUE(f.iterator);
  // The row is as long as the image is wide, not the 512 bytes of two whole tiles.
  EXPECT_EQ(f.iterator->getRowBytes(), 300);
  const std::vector<Bytes> rows = readRows(*f.iterator);
  ASSERT_EQ(rows.size(), 20u);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 300; ++x)
      ASSERT_EQ(rows[y][x], static_cast<std::uint8_t>(x * 3 + y)) << y << "," << x;
}

TEST(TiffRowIterators, ConverterExpandsPackedPixelsFromTheHighBits) {
  TiffPixelConverter c;
  c.kind = TiffPixelConverter::Bits2n4;
  c.bits = 4;
  // Multiplying by 17 spreads 4 bits over the full byte range: 0 stays 0, 5 becomes 85 and 15
  // becomes 255.
  for (int i = 0; i < 16; ++i) c.map[i] = static_cast<std::uint8_t>(i * 17);
  const std::uint8_t packed[] = {0x0F, 0xF0, 0x50};
  std::uint8_t out[5] = {};
  // Split from the high half down, the bytes give 0, 15, 15, 0, 5 and a spare 0. Five pixels are
  // asked for, so the low half of the last byte is not used.
  c.convert(packed, 3, 0, 5, out);
  const std::uint8_t expected[] = {0, 255, 255, 0, 85};
  EXPECT_EQ(0, std::memcmp(out, expected, 5));
}

}  // namespace
