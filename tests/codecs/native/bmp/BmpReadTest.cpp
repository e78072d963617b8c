// Reading BMP frames: derived models, pixel transformations, orientation,
// sub-regions, density, side-file correlations, streams and damaged headers.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpDensityProperty.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpReadFileFrame.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "core/codec/TestCodec.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"

namespace {

using BmpTest::BmpBuilder;
using Bytes = std::vector<std::uint8_t>;

// Writes small BMP files from hand-built headers, palettes and pixels, opens them, and compares
// what the frame reports and the rows it delivers with values worked out by hand. openBytes goes
// through a temporary file on disk, while streamOpenError and some tests use a memory stream; both
// then follow the path codec, file, frame, row iterator. An Opened keeps those first three
// together, and its members are destroyed in reverse order, so the frame goes before its file and
// the file before its codec. Library exceptions arrive as pointers, so each handler hands its
// pointer to a CaughtException.
struct Opened {
  BmpFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame;
};

// The Opened is on the heap before the file is opened, so the codec keeps its address when the
// result is returned; a file hands that address back from getCodec. An exception from openFrame
// passes on to the calling test.
std::unique_ptr<Opened> openBytes(const std::string& name, const Bytes& bytes) {
  auto o = std::make_unique<Opened>();
  o->file.reset(o->codec.openReadFileNoResolver(BmpTest::pathOf(BmpTest::writeTemp(name, bytes))));
  o->frame.reset(o->file->openFrame(0));
  return o;
}

// Code of the FormatCodecException that opening the bytes as a stream raises; -1 for none.
int streamOpenError(const Bytes& bytes) {
  BmpFormatCodec codec;
  TestCodecs::MemoryStream stream(bytes);
  // This stands outside the try block, so an exception from opening the file itself is not turned
  // into a code; the damage is expected to show in openFrame.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    // Reaching this line means that the headers were accepted; no row is read, so -1 says nothing
    // about the pixels.
    return -1;
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    // The return value is worked out before owned is destroyed, so the exception can still be
    // asked for its code here.
    return e->getCode();
  }
}

// Entries are given as red, green, blue and stored in the file's palette order, so {255, 0, 0}
// becomes the bytes 0, 0, 255, 0.
Bytes bgrx(std::initializer_list<std::array<int, 3>> rgbEntries) {
  Bytes out;
  for (const auto& e : rgbEntries) {
    out.push_back(static_cast<std::uint8_t>(e[2]));
    out.push_back(static_cast<std::uint8_t>(e[1]));
    out.push_back(static_cast<std::uint8_t>(e[0]));
    out.push_back(0);
  }
  return out;
}

// One palette entry, blue, green, red and the reserved byte.
void appendEntry(std::vector<std::uint8_t>& palette, int blue, int green, int red) {
  palette.push_back(static_cast<std::uint8_t>(blue));
  palette.push_back(static_cast<std::uint8_t>(green));
  palette.push_back(static_cast<std::uint8_t>(red));
  palette.push_back(0);
}

// Builds a palette whose entry i is the gray level i. If odd names an entry, its blue is one
// higher: odd = 5 gives blue 6, green 5, red 5. The default of -1 matches no index, so the ramp
// stays whole.
BmpBuilder gray8(int entries, int odd = -1) {
  BmpBuilder b;
  b.width = 4;
  b.height = 1;
  b.bitCount = 8;
  b.colorsUsed = static_cast<std::uint32_t>(entries);
  for (int i = 0; i < entries; ++i) {
    const int blue = i == odd ? i + 1 : i;
    appendEntry(b.palette, blue, i, i);
  }
  // Four one-byte pixels fill a row exactly, so it needs no padding. The last one selects entry 5,
  // the entry that the palette test alters.
  b.pixels = {0, 1, 2, 5};
  return b;
}

TEST(BmpRead, TwentyFourBitPixelBecomesRgbaWord) {
  BmpBuilder b;
  b.width = 1;
  b.height = 1;
  b.pixels = {10, 20, 30, 0};  // blue, green, red, pad
  auto o = openBytes("w24.bmp", b.build());
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeRgb);
  EXPECT_EQ(o->frame->getDataType(), DataType32Bit);
  EXPECT_EQ(o->frame->getBitsPerPixel(), 24);
  EXPECT_EQ(o->frame->getPaletteSize(), 0);
  const auto rows = BmpTest::deliveredRows(*o->frame);
  std::uint32_t word;
  std::memcpy(&word, rows[0].data(), 4);
  // Red 30 (0x1E) is the low byte, followed by green 20 (0x14), blue 10 (0x0A) and an opaque alpha
  // of 0xFF that the file does not hold.
  EXPECT_EQ(word, 0xFF0A141Eu);
}

TEST(BmpRead, ThirtyTwoBitDropsTheFourthByte) {
  BmpBuilder b;
  b.width = 2;
  b.height = 1;
  b.bitCount = 32;
  // The fourth bytes differ, 77 and 0, yet both pixels must come out with alpha 0xFF, which shows
  // that the stored byte is not taken as alpha.
  b.pixels = {10, 20, 30, 77, 1, 2, 3, 0};
  auto o = openBytes("w32.bmp", b.build());
  const auto rows = BmpTest::deliveredRows(*o->frame);
  std::uint32_t words[2];
  std::memcpy(words, rows[0].data(), 8);
  EXPECT_EQ(words[0], 0xFF0A141Eu);
  EXPECT_EQ(words[1], 0xFF010203u);
}

// One entry that is off by one in a single channel is enough to turn the frame from gray to
// palette, even though the other 255 entries still match.
TEST(BmpRead, GrayOnlyWhenEveryEntryEqualsItsIndex) {
  auto gray = openBytes("gray.bmp", gray8(256).build());
  EXPECT_EQ(gray->frame->getDataModelType(), DataModelTypeGray);
  EXPECT_EQ(gray->frame->getPaletteSize(), 256);
  auto palette = openBytes("pal.bmp", gray8(256, 5).build());
  EXPECT_EQ(palette->frame->getDataModelType(), DataModelTypePalette);
  std::uint8_t entries[6 * 3];
  palette->frame->getPalette(6, entries);
  // Entries are three bytes each, so entry 5 starts at 5 * 3 = 15 and its blue, the altered
  // channel, is at 17.
  EXPECT_EQ(entries[15], 5);  // red, green, blue of entry 5
  EXPECT_EQ(entries[17], 6);
  // A palette frame delivers the index itself, not the colour it stands for.
  EXPECT_EQ(BmpTest::deliveredRows(*palette->frame)[0][3], 5);
}

TEST(BmpRead, PaletteCountIsTheColoursUsedCappedByTheDepth) {
  auto few = openBytes("few.bmp", gray8(3).build());
  EXPECT_EQ(few->frame->getPaletteSize(), 3);
  BmpBuilder many = gray8(16);
  many.bitCount = 4;
  many.colorsUsed = 300;  // past what 4 bits can index
  // Four pixels of 4 bits take two bytes; the two zeros pad the row to a multiple of four.
  many.pixels = {0x01, 0x23, 0, 0};
  auto capped = openBytes("capped.bmp", many.build());
  EXPECT_EQ(capped->frame->getPaletteSize(), 16);
}

// The stored byte 0xA5 is 10100101 and its inverse 0x5A is 01011010. A palette of white then black
// leaves the bits alone; black then white inverts them, and so does the red and blue pair, which
// is neither.
TEST(BmpRead, OneBitInvertsUnlessWhiteThenBlack) {
  struct Case {
    Bytes palette;
    std::uint8_t expected;
  } cases[] = {
      {bgrx({{0, 0, 0}, {255, 255, 255}}), 0x5A},
      {bgrx({{255, 255, 255}, {0, 0, 0}}), 0xA5},
      {bgrx({{255, 0, 0}, {0, 0, 255}}), 0x5A},
  };
  for (const Case& c : cases) {
    BmpBuilder b;
    b.width = 8;
    b.height = 1;
    b.bitCount = 1;
    b.palette = c.palette;
    b.pixels = {0xA5, 0, 0, 0};
    auto o = openBytes("bw.bmp", b.build());
    EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeBitonal);
    EXPECT_EQ(o->frame->getDataType(), DataType1Bit);
    EXPECT_EQ(BmpTest::deliveredRows(*o->frame)[0][0], c.expected);
  }
}

TEST(BmpRead, FourBitGrayRampDeliversSeventeenTimesTheIndex) {
  // A 4-bit frame is gray when its entries are the levels 17 i it delivers;
  // entries equal to their index are dark colours, kept as a palette.
  const struct {
    int step;
    DataModelType type;
    std::array<int, 3> delivered;
  } cases[] = {{17, DataModelTypeGray, {3 * 17, 15 * 17, 7 * 17}},
               {1, DataModelTypePalette, {3, 15, 7}}};
  for (const auto& c : cases) {
    BmpBuilder b;
    b.width = 3;
    b.height = 1;
    b.bitCount = 4;
    for (int i = 0; i < 16; ++i) {
      const auto v = static_cast<std::uint8_t>(c.step * i);
      appendEntry(b.palette, v, v, v);
    }
    // The high nibble is the left pixel, so the indices are 3, 15 and 7, and the last nibble is
    // unused. Each pixel is delivered as a byte of its own: 51, 255, 119 for the gray ramp and the
    // bare indices for the palette.
    b.pixels = {0x3F, 0x70, 0, 0};
    auto o = openBytes("g4.bmp", b.build());
    EXPECT_EQ(o->frame->getDataModelType(), c.type);
    const auto row = BmpTest::deliveredRows(*o->frame)[0];
    for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], c.delivered[x]) << c.step << " " << x;
  }
}

// Without masks a 16-bit file counts as 555. With compression 3 the masks decide, and a six-bit
// green mask (0x07E0) gives 565 and 16 significant bits instead of 15.
TEST(BmpRead, SixteenBitLayoutFollowsTheMasks) {
  struct Case {
    std::vector<std::uint32_t> masks;
    std::uint32_t compression;
    PackedLayout layout;
    int bits;
  } cases[] = {
      {{}, 0, PackedLayout555, 15},
      {{0x7C00, 0x03E0, 0x001F}, 3, PackedLayout555, 15},
      {{0xF800, 0x07E0, 0x001F}, 3, PackedLayout565, 16},
  };
  for (const Case& c : cases) {
    BmpBuilder b;
    b.width = 2;
    b.height = 1;
    b.bitCount = 16;
    b.compression = c.compression;
    b.masks = c.masks;
    b.pixels = {0x34, 0x12, 0x78, 0x56};
    auto o = openBytes("w16.bmp", b.build());
    EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeRgb5b);
    EXPECT_EQ(o->frame->getDataType(), DataType16Bit);
    EXPECT_EQ(o->frame->getSampleFormat(), SampleFormatPacked5Bit);
    EXPECT_EQ(o->frame->getPackedLayout(), c.layout);
    EXPECT_EQ(o->frame->getBitsPerPixel(), c.bits);
    // The pixel words pass through unchanged; the reported layout tells the caller how to split
    // them.
    EXPECT_EQ(BmpTest::deliveredRows(*o->frame)[0], (Bytes{0x34, 0x12, 0x78, 0x56}));
  }
}

BmpBuilder numbered24(int width, int height) {
  // Stored row s, column c holds blue s, green c, red 9.
  BmpBuilder b;
  b.width = width;
  b.height = height;
  // Rows are padded to whole 32-bit words: a width of 5 needs 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes with one of padding.
  const int stride = (width * 24 + 31) / 32 * 4;
  // A negative height marks a top-down file; the number of stored rows is its absolute value.
  const int rows = height < 0 ? -height : height;
  b.pixels.assign(static_cast<std::size_t>(stride * rows), 0);
  for (int s = 0; s < rows; ++s)
    for (int c = 0; c < width; ++c) {
      b.pixels[s * stride + 3 * c] = static_cast<std::uint8_t>(s);
      b.pixels[s * stride + 3 * c + 1] = static_cast<std::uint8_t>(c);
      b.pixels[s * stride + 3 * c + 2] = 9;
    }
  return b;
}

// Meant for rows of numbered24 files, where blue carries the stored row number. Delivered pixels
// are in the order red, green, blue, alpha, so blue is at offset 2.
int storedRowOf(const Bytes& row) { return row[2]; }  // blue byte of the first RgbaColor

// Both files deliver stored row 2 first and row 0 last. That is upright for a bottom-up file,
// hence orientation 0, but upside down for a top-down one, which reports orientation 2 and offers
// no sub-regions. The reported height stays positive for both.
TEST(BmpRead, RowsComeOutLastStoredRowFirst) {
  auto bottomUp = openBytes("bu.bmp", numbered24(2, 3).build());
  EXPECT_EQ(bottomUp->frame->getOrientation(), 0);
  EXPECT_TRUE(bottomUp->frame->supportsAccess(FrameAccessSubRegions));
  auto topDown = openBytes("td.bmp", numbered24(2, -3).build());
  EXPECT_EQ(topDown->frame->getOrientation(), 2);
  EXPECT_FALSE(topDown->frame->supportsAccess(FrameAccessSubRegions));
  int height = 0, width = 0;
  topDown->frame->getSize(height, width);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(width, 2);
  for (auto* frame : {bottomUp->frame.get(), topDown->frame.get()}) {
    EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
    EXPECT_FALSE(frame->supportsAccess(FrameAccessDirectTiles));
    const auto rows = BmpTest::deliveredRows(*frame);
    EXPECT_EQ(storedRowOf(rows[0]), 2);
    EXPECT_EQ(storedRowOf(rows[2]), 0);
  }
}

TEST(BmpRead, SubRegionsReadOnlyTheirBytes) {
  auto o = openBytes("region.bmp", numbered24(5, 4).build());
  std::unique_ptr<Oxel::RowIteratorInterface> rows(o->frame->createRowIterator());
  auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
  ASSERT_TRUE(region);
  // The region is set before the row size is asked for and before start. Both corners are
  // inclusive: rows 1 to 2 and columns 2 to 4 make two rows of three columns.
  region->setRegionStart(1, 2);
  region->setRegionEnd(2, 99);  // clamped to the last column
  int r = 0, c = 0;
  region->getRegionEnd(r, c);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(rows->getNumRows(), 2);
  EXPECT_EQ(rows->getNumColumns(), 3);
  Oxel::DataBuffer buffer(rows->getRowBytes());
  rows->start();
  rows->readRow(buffer);
  std::uint32_t first;
  std::memcpy(&first, buffer.getData(), 4);
  // Region rows count in delivered order, so with four rows delivered row 1 is stored row 4 - 1 -
  // 1 = 2. In the word, 02 is blue (the row), the next 02 green (the column) and 09 red.
  EXPECT_EQ(first, 0xFF020209u);  // stored row 2 (delivered row 1), column 2
  rows->nextRow();
  rows->readRow(buffer);
  // Pixels are four bytes wide and the buffer begins at column 2, so offset 8 is the third pixel,
  // column 4.
  std::memcpy(&first, buffer.getData() + 8, 4);
  EXPECT_EQ(first, 0xFF010409u);  // stored row 1, column 4
  rows->finish();
}

// A region whose end column lies before its start column holds no pixels:
// reading it is refused like a buffer that is too small.
TEST(BmpRead, RegionEndingBeforeItsStartIsRefused) {
  BmpBuilder gray = gray8(256);
  gray.width = 8;
  gray.pixels.assign(8, 3);
  // The 24-bit file has its pixels widened to four bytes and the 8-bit one delivers single bytes;
  // the refusal has to hold for both.
  for (const Bytes& bytes : {numbered24(6, 2).build(), gray.build()}) {
    auto o = openBytes("inverted.bmp", bytes);
    std::unique_ptr<Oxel::RowIteratorInterface> rows(o->frame->createRowIterator());
    auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
    ASSERT_TRUE(region);
    region->setRegionStart(0, 5);
    region->setRegionEnd(1, 1);
    Oxel::DataBuffer buffer(rows->getRowBytes());
    rows->start();
    try {
      rows->readRow(buffer);
      // ADD_FAILURE records the failure and lets the loop go on to the second file, where FAIL
      // would leave the test.
      ADD_FAILURE() << "no exception";
    } catch (Oxel::FormatCodecException* e) {
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), 6);
    }
  }
}

TEST(BmpRead, OneBitSubRegionStartsAtTheByteOfItsFirstColumn) {
  BmpBuilder b;
  b.width = 20;
  b.height = 1;
  b.bitCount = 1;
  // White then black is the palette that is not inverted, so the delivered bytes can be compared
  // directly with the stored ones.
  b.palette = bgrx({{255, 255, 255}, {0, 0, 0}});
  b.pixels = {0x11, 0x22, 0x33, 0};
  auto o = openBytes("bw20.bmp", b.build());
  std::unique_ptr<Oxel::RowIteratorInterface> rows(o->frame->createRowIterator());
  auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
  // No end is set, so the region runs to the last column, 19. Column 8 is the first bit of the
  // second byte; the third byte holds columns 16 to 19 in its high bits and is expected whole,
  // padding bits included.
  region->setRegionStart(0, 8);
  Oxel::DataBuffer buffer(rows->getRowBytes());
  rows->start();
  rows->readRow(buffer);
  EXPECT_EQ(buffer.getData()[0], 0x22);
  EXPECT_EQ(buffer.getData()[1], 0x33);
}

// A region of a 1-bit or 4-bit frame delivers its own columns from its first
// one, wherever in a stored byte that column lies.
TEST(BmpRead, PackedSubRegionsStartAtTheirFirstColumn) {
  const struct {
    int bits;
    Bytes palette;
  } cases[] = {{1, bgrx({{255, 255, 255}, {0, 0, 0}})},
               {1, bgrx({{0, 0, 0}, {255, 255, 255}})},
               {4, bgrx({{0, 0, 1}, {0, 0, 2}})}};
  constexpr int kWidth = 21;
  // Reads one delivered pixel. One-bit rows stay packed with the leftmost pixel in the highest
  // bit, so x = 10 is byte 1 shifted right by 5; 4-bit rows already have one byte per pixel.
  auto pixel = [](int bits, const Bytes& row, int x) {
    return bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
  };
  for (const auto& c : cases) {
    BmpBuilder b;
    b.width = kWidth;
    b.height = 1;
    b.bitCount = c.bits;
    // The 4-bit pixels use indices beyond these two entries, which does no harm here since
    // delivered values are compared, not colours.
    b.colorsUsed = 2;
    b.palette = c.palette;
    b.pixels = {0xB4, 0x96, 0x3C, 0xE1, 0x5A, 0xC3, 0x78, 0x0F, 0x99, 0x66, 0xA5, 0x00};
    // 21 columns take 3 bytes at one bit and 11 at four bits, padded to 4 and 12.
    b.pixels.resize(c.bits == 1 ? 4 : 12);
    auto o = openBytes("packed.bmp", b.build());
    // The row read without a region is the reference, so the test needs no hand-worked values and
    // holds for the inverted palette too.
    const Bytes full = BmpTest::deliveredRows(*o->frame)[0];
    // Starts 0 to 9 cover all eight bit positions in a byte and go on into the next byte.
    for (int first = 0; first <= 9; ++first) {
      // The end moves back one column for every two starts, from 20 down to 16, so regions also
      // end at different places within a byte.
      const int last = kWidth - 1 - first / 2;
      std::unique_ptr<Oxel::RowIteratorInterface> rows(o->frame->createRowIterator());
      auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
      region->setRegionStart(0, first);
      region->setRegionEnd(0, last);
      Oxel::DataBuffer buffer(rows->getRowBytes());
      rows->start();
      rows->readRow(buffer);
      const Bytes got(buffer.getData(), buffer.getData() + buffer.getSize());
      for (int x = first; x <= last; ++x)
        ASSERT_EQ(pixel(c.bits, got, x - first), pixel(c.bits, full, x))
            << c.bits << " bits, region from " << first << ", column " << x;
    }
  }
}

TEST(BmpRead, DensityInPixelsPerCentimetre) {
  BmpBuilder b = numbered24(1, 1);
  // The header counts pixels per metre, so 3780 becomes 37.8 per centimetre.
  b.xResolution = 3780;
  b.yResolution = 0;  // taken as the x resolution
  auto o = openBytes("dpi.bmp", b.build());
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
      o->frame->getProperty(PropertyKindDensity));
  auto* density = dynamic_cast<BmpDensityProperty*>(property.get());
  ASSERT_TRUE(density);
  double x = 0, y = 0;
  density->getDensity(x, y);
  EXPECT_DOUBLE_EQ(x, 37.8);
  EXPECT_DOUBLE_EQ(y, 37.8);
  int unit = 0;
  density->getUnit(unit);
  EXPECT_EQ(unit, DensityUnitCentimetre);
  EXPECT_EQ(density->getCodecDensityCode(), 3);
  EXPECT_EQ(density->getAccess(), PropertyAccessReadWrite);
  // The property accepts only the unit it is kept in, although its access is read and write.
  EXPECT_FALSE(density->setUnit(DensityUnitInch));
  EXPECT_TRUE(density->setUnit(DensityUnitCentimetre));
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> copy(density->clone());
  dynamic_cast<BmpDensityProperty*>(copy.get())->getDensity(x, y);
  EXPECT_DOUBLE_EQ(x, 37.8);
  // The name is codec text 106, empty in this library.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> byName(
      o->frame->getPropertyByName(Oxel::AsciiStringBuffer("")));
  EXPECT_TRUE(byName);
  EXPECT_FALSE(o->frame->getPropertyByName(Oxel::AsciiStringBuffer("Density")));
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(o->frame->getProperties());
  EXPECT_EQ(all->getCount(), 1);

  // Without a resolution in the header there is no density property, yet getProperties still
  // returns a set, which is empty.
  auto none = openBytes("nodpi.bmp", numbered24(1, 1).build());
  EXPECT_FALSE(none->frame->getProperty(PropertyKindDensity));
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> empty(none->frame->getProperties());
  EXPECT_EQ(empty->getCount(), 0);
}

TEST(BmpRead, WorldFileBesideTheImageBecomesACorrelation) {
  BmpBuilder b = numbered24(2, 3);
  b.xResolution = 3780;
  b.yResolution = 3780;
  const std::string image = BmpTest::writeTemp("geo.bmp", b.build());
  const std::string world = std::filesystem::path(image).replace_extension(".bpw").string();
  // The temporary stream is closed at the end of this statement, so the six lines are on disk
  // before the codec looks for them.
  std::ofstream(world) << "2\n0\n0\n-2\n100\n200\n";
  BmpFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFile(BmpTest::pathOf(image), nullptr));
  for (int pass = 0; pass < 2; ++pass) {  // every frame of the file has it
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
        frame->getProperty(PropertyKindCorrelation));
    auto* correlation = dynamic_cast<Oxel::FormatCodecCorrelation*>(property.get());
    ASSERT_TRUE(correlation);
    EXPECT_TRUE(correlation->isValid());
    Point3d origin;
    correlation->getOrigin(origin);
    // A world file gives the centre of the upper left pixel, here (100, 200) with pixels 2 wide.
    // Half a pixel to the left is the edge at 99.
    EXPECT_DOUBLE_EQ(origin.x, 99.0);
    // The top edge is 200 + 1 = 201, and three rows of 2 lead down to the bottom edge at 195. A
    // missing row count would leave the origin at another height.
    EXPECT_DOUBLE_EQ(origin.y, 201.0 - 2.0 * 3);  // the image's rows were handed over
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(frame->getProperties());
    EXPECT_EQ(all->getCount(), 2);  // density and the world file
  }
  std::filesystem::remove(world);
}

// Notes what the frame tells an external correlation.
struct CorrelationLog {
  std::vector<std::string> calls;
};
// The log lives outside the class so that calls made on a copy from clone are noted as well as
// those on the original.
CorrelationLog correlationLog;

// Records the two calls the test is about, setImageSize and read; the other overrides do nothing
// and exist to make the class concrete.
class RecordingCorrelation : public Oxel::FormatCodecExternalCorrelation {
 public:
  RecordingCorrelation* clone() const override { return new RecordingCorrelation(*this); }
  void getFileSpecifier(Oxel::FileSpecifier&) const override {}
  void getDirectory(Oxel::FileSpecifier&) const override {}
  void getBaseName(Oxel::StringBuffer&) const override {}
  void getExtension(Oxel::StringBuffer&) const override {}
  void setBaseName(const Oxel::StringBuffer&) override {}
  void setDirectory(const Oxel::FileSpecifier&) override {}
  void read() override {
    Oxel::Vector2d size;
    getPixelSize(size);
    int units = -1;
    getUnits(units);
    // std::to_string keeps six decimals, so the small sizes are scaled by a million first: 1 /
    // 3780 = 0.000264550265 is logged as 264.550265.
    correlationLog.calls.push_back("read " + std::to_string(size.x * 1e6) + " " +
                                   std::to_string(size.y * 1e6) + " " + std::to_string(units));
  }
  void write() override {}
  void setOrientationMode(int) override {}
  void setImageSize(int rows, int columns) override {
    correlationLog.calls.push_back("size " + std::to_string(rows) + " " + std::to_string(columns));
  }
  void setBitsPerPixel(int) override {}
};

// Pixel size is the inverse of the resolution, and a zero y takes the x value. A zero x is not
// replaced by y: the size falls back to 1 by 1 with units 0, as the third case shows.
TEST(BmpRead, ExternalCorrelationsGetTheImageAndPixelSize) {
  struct Case {
    int x, y;
    const char* read;
  } cases[] = {
      {3780, 7560, "read 264.550265 132.275132 4"},
      {3780, 0, "read 264.550265 264.550265 4"},
      {0, 3780, "read 1000000.000000 1000000.000000 0"},
  };
  for (const Case& c : cases) {
    BmpBuilder b = numbered24(2, 3);
    b.xResolution = c.x;
    b.yResolution = c.y;
    TestCodecs::MemoryStream stream(b.build());
    auto* set = new CorrelationPropertySetIterator(0, nullptr, Oxel::FileSpecifier(), nullptr);
    RecordingCorrelation recorder;
    set->add(&recorder);
    // Cleared after add, so that the log holds just what constructing the frame causes.
    correlationLog.calls.clear();
    BmpReadFileFrame frame(&stream, false, set, Oxel::FileSpecifier());
    // The order matters: the image size, rows before columns, must be handed over before read is
    // called, and the pixel size must be set by then, as read logs it.
    EXPECT_EQ(correlationLog.calls, (std::vector<std::string>{"size 3 2", c.read}));
  }
}

TEST(BmpRead, FromASeekableStream) {
  BmpFormatCodec codec;
  // The cast selects the stream overload; a null stream gives a null file and no exception.
  EXPECT_FALSE(codec.openReadFile(static_cast<Oxel::DataStreamInterface*>(nullptr)));
  TestCodecs::MemoryStream stream(numbered24(3, 2).build());
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->getFileSpecifier()->getKind(), FileSpecifierNone);
  EXPECT_EQ(file->getFrameCount(), 1);
  // A file opened from a stream has no file specifier to open again, so reopening returns null.
  EXPECT_FALSE(codec.reopenReadFile(*file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  ASSERT_TRUE(frame);
  // Frames are opened by a zero-based number but report an index that starts at one.
  EXPECT_EQ(frame->getFrameIndex(), 1);
  const auto rows = BmpTest::deliveredRows(*frame);
  EXPECT_EQ(storedRowOf(rows[0]), 1);
  EXPECT_EQ(rows[0][4 + 1], 1);  // green of column 1
}

// A stream without seeking.
class PlainStream : public Oxel::DataStreamInterface {
 public:
  void read(int, void*, int* delivered) override { *delivered = -1; }
  bool write(int, const void*) override { return false; }
  bool open(int) override { return true; }
  bool rewind() override { return true; }
  void close() override {}
};

TEST(BmpRead, StreamsThatCannotSeekGiveNoFrame) {
  BmpFormatCodec codec;
  PlainStream plain;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&plain));
  // The file object is still created; the missing seek support shows as a null frame, not as an
  // exception.
  EXPECT_FALSE(file->openFrame(0));
}

TEST(BmpRead, ReopenGivesAnIndependentFile) {
  const std::string path = BmpTest::writeTemp("reopen.bmp", numbered24(2, 2).build());
  BmpFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  // The second file is made while the first is still open, names the same path and belongs to the
  // same codec, and it opens a frame of its own.
  std::unique_ptr<Oxel::ReadImageFileInterface> again(codec.reopenReadFile(*file));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->getFileSpecifier(), *file->getFileSpecifier());
  EXPECT_EQ(again->getCodec(), &codec);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(again->openFrame(0));
  EXPECT_TRUE(frame);
}

TEST(BmpRead, MissingFileThrowsFromOpenFrame) {
  BmpFormatCodec codec;
  // Opening the file object does not touch the disk in a way that fails here; the error appears
  // when a frame is asked for.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf("/nonexistent/dir/x.bmp")));
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    FAIL() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()),
                 "Bad File name. Cannot open file.");
  }
}

// An unsupported depth such as 2 does not stop the frame from opening, and its properties can be
// read, so a caller has to check createRowIterator for null.
TEST(BmpRead, DepthsWithoutAnIteratorGiveAFrameWithoutRows) {
  BmpBuilder b = numbered24(2, 2);
  b.bitCount = 2;
  auto o = openBytes("two.bmp", b.build());
  ASSERT_TRUE(o->frame);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeRgb);
  EXPECT_EQ(o->frame->getBitsPerPixel(), 2);
  EXPECT_FALSE(o->frame->createRowIterator());
}

TEST(BmpRead, DamagedHeadersThroughAStreamRaise) {
  // The intact file is checked as well, so that a refusal of its altered copies comes from the
  // alteration.
  const Bytes good = numbered24(3, 2).build();
  Bytes shortData = good;
  // Two rows of 12 bytes are promised and one byte is missing, which is already refused when the
  // frame is opened.
  shortData.resize(good.size() - 1);
  BmpBuilder zeroBits = numbered24(3, 2);
  zeroBits.bitCount = 0;
  BmpBuilder badMasks = numbered24(2, 2);
  badMasks.bitCount = 16;
  badMasks.compression = 3;
  // These masks fit neither 555 nor 565. The file is well formed but its layout is not supported,
  // hence code 6 where the other cases give 8.
  badMasks.masks = {0xF, 0xF0, 0xF00};
  BmpBuilder rleBits;
  rleBits.bitCount = 24;
  // Compression 1 is RLE8, which goes with 8 bits per pixel and not with 24.
  rleBits.compression = 1;
  rleBits.pixels = {0, 1};
  Bytes header = good;
  // The file header and the info header together take 14 + 40 = 54 bytes, so 40 bytes end within
  // the second.
  header.resize(40);
  Bytes noSignature = good;
  noSignature[1] = 'X';
  EXPECT_EQ(streamOpenError(good), -1);
  EXPECT_EQ(streamOpenError(shortData), 8);
  EXPECT_EQ(streamOpenError(zeroBits.build()), 8);
  EXPECT_EQ(streamOpenError(rleBits.build()), 8);
  EXPECT_EQ(streamOpenError(header), 8);
  EXPECT_EQ(streamOpenError(noSignature), 8);
  EXPECT_EQ(streamOpenError(badMasks.build()), 6);
}

TEST(BmpRead, SmallCallerBuffersAreRefused) {
  auto o = openBytes("buf.bmp", numbered24(5, 1).build());
  std::unique_ptr<Oxel::RowIteratorInterface> rows(o->frame->createRowIterator());
  // Five columns of four bytes need 20 bytes, so 8 cannot hold a row.
  Oxel::DataBuffer small(8);
  rows->start();
  try {
    rows->readRow(small);
    FAIL() << "no exception";
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 6);
  }
}

}  // namespace
