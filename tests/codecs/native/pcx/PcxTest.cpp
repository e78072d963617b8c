// The PCX codec: identification, the row iterators (runs across lines and
// planes, gray detection, palettes), hostile files, the encoder and the
// writer's checks, and outside tools both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/pcx/PcxFormatCodec.h"
#include "codecs/native/pcx/PcxProperties.h"
#include "codecs/native/pcx/PcxWriteFile.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/RowProviderToRowIterator.h"
#include "core/codec/TestCodec.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using OutsideTools::have;
using OutsideTools::run;

using Bytes = std::vector<std::uint8_t>;
using TestCodecs::Row;

// Describes a PCX file by its header fields, and build() turns it into bytes. The defaults give a
// 3 x 2 image of 8 bits in one plane, so a test sets just the fields it is about. The data is
// appended as given: build() does no run encoding, so with encoding 1 a test must supply encoded
// bytes itself.
struct Pcx {
  int version = 5;
  int encoding = 1;
  int bitsPerPlane = 8;
  int planes = 1;
  int width = 3;
  int height = 2;
  // The marker is negative because 0 is a value of its own here: one test needs a header that says
  // 0 bytes per line.
  int bytesPerLine = -1;  // -1: the width's bytes
  int paletteInfo = 1;
  int hdpi = 0;
  int vdpi = 0;
  // Copied to byte 16 without a length check. A longer map would run into the header fields from
  // byte 64 on.
  Bytes colorMap;  // up to 48 bytes
  Bytes data;
  Bytes trailer;  // the 769 bytes after the data, when given

  Bytes build() const {
    Bytes b(128, 0);
    // Stores the low byte first, so 300 becomes 0x2C 0x01.
    auto put16 = [&b](int at, int v) {
      b[at] = static_cast<std::uint8_t>(v);
      b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    b[0] = 10;
    b[1] = static_cast<std::uint8_t>(version);
    b[2] = static_cast<std::uint8_t>(encoding);
    b[3] = static_cast<std::uint8_t>(bitsPerPlane);
    // The header holds the last column and row, not the size: width 3 is stored as 2. The first
    // column and row, at bytes 4 and 6, stay 0.
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, hdpi);
    put16(14, vdpi);
    std::copy(colorMap.begin(), colorMap.end(), b.begin() + 16);
    b[65] = static_cast<std::uint8_t>(planes);
    // Rounds the bits of one plane's line up to whole bytes: 9 pixels of 1 bit give (9 + 7) / 8 =
    // 2. No padding to an even count is added, so tests that want padding set bytesPerLine.
    put16(66, bytesPerLine >= 0 ? bytesPerLine : (width * bitsPerPlane + 7) / 8);
    put16(68, paletteInfo);
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
  }
};

// The 16-entry header map of a gray ramp.
Bytes rampMap() {
  // Entry i is (i, i, i), 48 bytes in all, which fills the map. With it an 8-bit image without a
  // trailer opens as gray.
  Bytes m;
  for (int i = 0; i < 16; ++i) m.insert(m.end(), 3, static_cast<std::uint8_t>(i));
  return m;
}

const ScratchDirectory& scratch() {
  // Made on first use and shared by the tests of this process, so tests that pick the same file
  // name work on the same path.
  static const ScratchDirectory dir;
  return dir;
}

std::string writeTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = scratch().file(name);
  OutsideTools::writeFile(path, bytes);
  return path;
}


// Keeps codec, file and frame together for as long as a test reads. Members are destroyed in
// reverse order, so the frame goes before the file it came from and the file before the codec.
struct Opened {
  PcxFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame;
};

// A header the codec refuses shows up as a null frame, not as a failure here, so callers check
// frame before they use it. The file object is used unchecked: the codec has to return one even
// for the empty file of the cut test.
std::unique_ptr<Opened> openPath(const std::string& path) {
  auto o = std::make_unique<Opened>();
  o->file.reset(o->codec.openReadFileNoResolver(widePath(path)));
  o->frame.reset(o->file->openFrame(0));
  return o;
}

// Each call writes the same r.pcx, so finish reading from one Opened before making the next.
std::unique_ptr<Opened> openBytes(const Bytes& bytes) { return openPath(writeTemp("r.pcx", bytes)); }

// Reads a whole frame in the order the iterator expects: start, then readRow and nextRow for each
// row, then finish. A frame without an iterator gives an empty list, which differs from a list of
// empty rows.
std::vector<Bytes> rowsOf(Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::RowIteratorInterface> it(frame.createRowIterator());
  if (!it) return {};
  std::vector<Bytes> rows;
  Oxel::DataBuffer row(it->getRowBytes());
  it->start();
  for (int r = 0; r < it->getNumRows(); ++r) {
    it->readRow(row);
    // The buffer is reused for the next row, so its bytes are copied out here.
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
    it->nextRow();
  }
  it->finish();
  return rows;
}

// ---- identification -----------------------------------------------------------------

TEST(PcxIdentify, AnswersByVersionAndLayout) {
  struct Case {
    const char* name;
    int version;
    int bitsPerPlane;
    int planes;
    IdentifyResult expected;
  };
  // The v4 case has the same layout as the accepted v3 8-bit case, so its answer hangs on the
  // version alone. The v5 cases have an accepted version, and their layouts alone make them
  // unsupported.
  const Case cases[] = {
      {"v3 1 bit", 3, 1, 1, IdentifyResultThisFormat},
      {"v3 4 bits", 3, 4, 1, IdentifyResultThisFormat},
      {"v3 8 bits", 3, 8, 1, IdentifyResultThisFormat},
      {"v3 24 bits", 3, 8, 3, IdentifyResultThisFormat},
      {"v0 4 planes of 1 bit", 0, 1, 4, IdentifyResultThisFormat},
      {"v4", 4, 8, 1, IdentifyResultNotThisFormat},
      {"v5 2 planes of 8 bits", 5, 8, 2, IdentifyResultUnsupportedVariant},
      {"v5 2 planes of 4 bits", 5, 4, 2, IdentifyResultUnsupportedVariant},
      {"v5 2 bits", 5, 2, 1, IdentifyResultUnsupportedVariant},
      {"v5 2 planes of 1 bit", 5, 1, 2, IdentifyResultUnsupportedVariant},
      {"v5 4 planes of 8 bits", 5, 8, 4, IdentifyResultUnsupportedVariant},
  };
  PcxFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No pixel data or trailer is set, so the answer has to come from the 128 header bytes.
    Pcx p;
    p.version = c.version;
    p.bitsPerPlane = c.bitsPerPlane;
    p.planes = c.planes;
    EXPECT_EQ(codec.identify(widePath(writeTemp("id.pcx", p.build())), nullptr), c.expected);
  }
  Bytes wrongMaker = Pcx().build();
  wrongMaker[0] = 11;
  EXPECT_EQ(codec.identify(widePath(writeTemp("id.pcx", wrongMaker)), nullptr),
            IdentifyResultNotThisFormat);
  // One byte short of a full header, although the first byte is the expected 10.
  EXPECT_EQ(codec.identify(widePath(writeTemp("id.pcx", Bytes(127, 10))), nullptr),
            IdentifyResultNotThisFormat);
}

// ---- reading ------------------------------------------------------------------------

TEST(PcxRead, RunsCarryOnAcrossLines) {
  Pcx p;
  p.colorMap = rampMap();
  // A byte with its top two bits set is a count in the low six bits: 0xC5 means five times the
  // next byte, 7. Three fill row 0 and two start row 1, where the plain 1 completes the line.
  p.data = {0xC5, 0x07, 0x01};
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeGray);
  // The frame was opened as 0 but reports itself as 1.
  EXPECT_EQ(o->frame->getFrameIndex(), 1);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{7, 7, 7}, {7, 7, 1}}));
}

TEST(PcxRead, FourBitPixelsAreNibblesHighFirst) {
  Pcx p;
  p.bitsPerPlane = 4;
  p.width = 5;
  p.height = 1;
  // Five pixels need 3 bytes, so the fourth is padding. The low nibble of 0x5F and the byte 0xEE
  // must not reach the row. Under encoding 1, 0xEE even opens a run that has no value byte.
  p.bytesPerLine = 4;
  p.colorMap.assign(48, 0);
  p.colorMap[3] = 200;  // not a ramp: a palette image
  p.data = {0x12, 0x34, 0x5F, 0xEE};
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypePalette);
  EXPECT_EQ(o->frame->getPaletteSize(), 16);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{1, 2, 3, 4, 5}}));
  // The same pixels in a gray image go through i x 17.
  p.paletteInfo = 2;
  // The map is still no ramp, so paletteInfo 2 alone makes this image gray. The factor 17 spreads
  // 0 to 15 over 0 to 255; pixel value 5 becomes 85.
  auto gray = openBytes(p.build());
  EXPECT_EQ(rowsOf(*gray->frame), (std::vector<Bytes>{{17, 34, 51, 68, 85}}));
}

TEST(PcxRead, PlanesOfOneBitMakePixelValues) {
  Pcx p;
  p.bitsPerPlane = 1;
  p.planes = 4;
  p.width = 8;
  p.height = 1;
  p.colorMap.assign(48, 9);
  // Planes 0 to 3; pixel x has bit p set when bit 7 - x of plane p is set.
  p.encoding = 0;
  // Pixel 0 is set in planes 0 and 2, giving 1 + 4 = 5. Pixel 1 is set in planes 1 and 2, giving 2
  // + 4 = 6, and pixel 7 in plane 3, giving 8. With encoding 0 the 0xC0 is plain data and not a
  // run count.
  p.data = {0x80, 0x40, 0xC0, 0x01};
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getBitsPerPixel(), 4);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{5, 6, 0, 0, 0, 0, 0, 8}}));
}

TEST(PcxRead, EightBitPalettesFromTheTrailer) {
  struct Case {
    const char* name;
    int paletteInfo;
    bool ramp;
    int expectedKind;
  };
  for (const Case c : {Case{"ramp", 1, true, DataModelTypeGray},
                       Case{"info 2", 2, false, DataModelTypeGray},
                       Case{"colours", 1, false, DataModelTypePalette}}) {
    SCOPED_TRACE(c.name);
    Pcx p;
    p.width = 2;
    p.height = 1;
    p.paletteInfo = c.paletteInfo;
    // Without runs the pixel 200 (0xC8) can stand as it is; under encoding 1 it would be read as a
    // count of 8.
    p.encoding = 0;
    p.data = {3, 200};
    // The palette is marked by a byte of 12, followed by 256 entries of 3 bytes, which makes the
    // 769 bytes.
    p.trailer = {12};
    for (int i = 0; i < 256; ++i)
      p.trailer.insert(p.trailer.end(),
                       {static_cast<std::uint8_t>(c.ramp ? i : 255 - i), static_cast<std::uint8_t>(i),
                        static_cast<std::uint8_t>(i)});
    auto o = openBytes(p.build());
    ASSERT_NE(o->frame, nullptr);
    EXPECT_EQ(o->frame->getDataModelType(), c.expectedKind);
    Bytes palette(768);
    o->frame->getPalette(256, palette.data());
    // Byte 9 is the red of entry 3, and byte 600 that of entry 200. Without the ramp they are 252
    // and 55, so the "info 2" case shows that gray pixels go through the palette: 3 and 200 come
    // out as 252 and 55.
    EXPECT_EQ(palette[9], c.ramp ? 3 : 252);
    // Gray images deliver the red of each entry.
    const Bytes expected = c.expectedKind == DataModelTypeGray
                               ? Bytes{palette[9], palette[600]}
                               : Bytes{3, 200};
    EXPECT_EQ(rowsOf(*o->frame), std::vector<Bytes>{expected});
  }
}

TEST(PcxRead, TwentyFourBitRowsStartWithoutAPendingRun) {
  Pcx p;
  p.planes = 3;
  p.width = 2;
  p.height = 2;
  // Row 0: red 1 1, green 2 2, blue a run of 3 reaching past the row; row 1 again.
  p.data = {0xC2, 1, 0xC2, 2, 0xC3, 3, 0xC2, 4, 0xC2, 5, 0xC2, 6};
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeRgb);
  // Two of the three blue bytes belong to row 0 and the third is dropped. Were it carried over, as
  // in the 8-bit image above, row 1 would begin 3, 4, 5 instead of 4, 5, 6. The fourth byte of
  // each pixel is 255.
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{1, 2, 3, 255, 1, 2, 3, 255},
                                                   {4, 5, 6, 255, 4, 5, 6, 255}}));
}

TEST(PcxRead, OneBitRowsAreInvertedAndEqualEntriesBecomeBlackAndWhite) {
  Pcx p;
  p.bitsPerPlane = 1;
  p.width = 9;
  p.height = 1;
  p.colorMap.assign(48, 0);
  p.encoding = 0;
  p.data = {0xF0, 0x7F};
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeBitonal);
  Bytes palette(6);
  o->frame->getPalette(2, palette.data());
  EXPECT_EQ(palette, (Bytes{0, 0, 0, 255, 255, 255}));
  // 0xF0 turns into 0x0F. In 0x7F just the top bit is a pixel, the ninth; it turns from 0 to 1,
  // and the set padding bits turn to 0.
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{0x0F, 0x80}}));
}

TEST(PcxRead, DensityAndHostileHeaders) {
  Pcx p;
  p.hdpi = 300;
  p.vdpi = 150;
  p.data = {1, 2, 3, 4, 5, 6};
  p.encoding = 0;
  auto o = openBytes(p.build());
  ASSERT_NE(o->frame, nullptr);
  // The caller owns the returned property. The density pointer below borrows from d and is valid
  // as long as d is.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> d(o->frame->getProperty(PropertyKindDensity));
  auto* density = dynamic_cast<PcxDensityProperty*>(d.get());
  ASSERT_NE(density, nullptr);
  EXPECT_EQ(density->horizontal(), 300);
  EXPECT_EQ(density->vertical(), 150);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{1, 2, 3}, {4, 5, 6}}));

  Bytes inverted = p.build();
  inverted[4] = 5;  // xmin above xmax
  // Refused headers give a null frame and no exception. The xmax here is 2, from the width of 3.
  EXPECT_EQ(openBytes(inverted)->frame, nullptr);
  Pcx badEncoding = p;
  badEncoding.encoding = 2;
  EXPECT_EQ(openBytes(badEncoding.build())->frame, nullptr);
  // Lines shorter than the width, or of no bytes, read as zeros past their data.
  Pcx shortLines = p;
  // Lines now follow each other every 2 bytes, so row 1 starts at the 3 and the last two data
  // bytes are not used.
  shortLines.bytesPerLine = 2;
  // The temporary Opened lives until the end of this statement, so the frame is still there while
  // rowsOf reads it.
  EXPECT_EQ(rowsOf(*openBytes(shortLines.build())->frame),
            (std::vector<Bytes>{{1, 2, 0}, {3, 4, 0}}));
  Pcx noBytes = p;
  noBytes.bytesPerLine = 0;
  EXPECT_EQ(rowsOf(*openBytes(noBytes.build())->frame), (std::vector<Bytes>{{0, 0, 0}, {0, 0, 0}}));
  // Cut at every byte, with runs and sizes far past the data.
  Pcx big;
  big.planes = 3;
  big.width = 40000;
  big.height = 3;
  // A run of 63 in a row that needs 120000 bytes, then a count whose value byte is missing.
  big.data = {0xFF, 1, 0xC1};
  const Bytes whole = big.build();
  // The upper bound is included so that the uncut file of 131 bytes is read too. Nothing is
  // compared: the loop passes when each cut either gives no frame or reads to the end without a
  // crash or an exception.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    auto cutOpen = openBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    if (cutOpen->frame) rowsOf(*cutOpen->frame);
  }
  Pcx twoBits;
  twoBits.bitsPerPlane = 2;
  auto two = openBytes(twoBits.build());
  ASSERT_NE(two->frame, nullptr);
  // The frame opens, but its layout is one that identify() calls unsupported, so there is no row
  // iterator. The unique_ptr frees the iterator should one come back after all.
  EXPECT_EQ(std::unique_ptr<Oxel::RowIteratorInterface>(two->frame->createRowIterator()), nullptr);
}

// ---- writing ------------------------------------------------------------------------

TEST(PcxWrite, EncodesRunsWithinARow) {
  struct Case {
    Bytes row;
    Bytes encoded;
  };
  // A lone byte below 0xC0 is written as it is. From 0xC0 up it would be read as a count, so even
  // a single one gets 0xC1 in front. Six bits hold at most 63, so 70 equal bytes split into 63
  // (0xFF) and 7 (0xC7).
  const Case cases[] = {
      {{0x10, 0x10, 0x10, 0xC5}, {0xC3, 0x10, 0xC1, 0xC5}},
      {Bytes(70, 9), {0xFF, 9, 0xC7, 9}},
      {{1, 2, 2}, {1, 0xC2, 2}},
      {{0xC0}, {0xC1, 0xC0}},
      {Bytes(63, 0xC9), {0xFF, 0xC9}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    PcxWriteFile::encodeRow(c.row.data(), static_cast<int>(c.row.size()), out);
    EXPECT_EQ(out, c.encoded);
  }
}

// Writes one image through the public descriptor and returns what writeImage returns, 1 on
// success. The order matters: output file, frame, then properties, then the pixels. The checks use
// EXPECT because gtest's fatal ASSERT macros need a function that returns void.
int writeThrough(const Oxel::DataModel& model, int width, std::vector<Row> rows,
                 const std::string& path,
                 const std::function<void(Oxel::FileWriteDescriptorRep&)>& properties = {}) {
  // The writer refuses a path that already exists, and tests write several images to one path.
  std::filesystem::remove(path);
  PcxFormatCodec codec;
  Oxel::FileWriteDescriptor d(&codec);
  Oxel::FileWriteDescriptorRep& rep = *Oxel::getHandleImp(d);
  EXPECT_TRUE(rep.setOutputFile(widePath(path)));
  // The height is taken from rows here, before rows is moved away below.
  EXPECT_TRUE(d.createImageFrame(model, Size{width, static_cast<int>(rows.size())}));
  if (properties) properties(rep);
  return d.writeImage(new TestCodecs::ImageRowsProvider(model, width, std::move(rows)));
}

Bytes grayTrailer() {
  Bytes t{12};
  for (int i = 0; i < 256; ++i) t.insert(t.end(), 3, static_cast<std::uint8_t>(i));
  return t;
}

TEST(PcxWrite, BitonalFramesAreInvertedAndEndWithTheRampTrailer) {
  const std::string path = scratch().file("bw.pcx");
  ASSERT_EQ(writeThrough(Oxel::BitonalModel(), 9, {Row{0xFF, 0x80}, Row{0x00, 0x00}}, path), 1);
  const Bytes b = OutsideTools::readFile(path);
  // Four bytes of pixels: row 0 inverts to 0x00 0x7F, two plain bytes, and row 1 inverts to two
  // 0xFF, which pack into 0xC2 0xFF.
  ASSERT_EQ(b.size(), 128u + 4 + 769);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(b[8] | b[9] << 8, 8);
  EXPECT_EQ(b[10] | b[11] << 8, 1);
  EXPECT_EQ(b[65], 1);
  EXPECT_EQ(b[66] | b[67] << 8, 2);
  // The two entries for 1-bit pixels are thus equal, which our reader takes as black and white.
  // The read back at the end of this test depends on that.
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 64), Bytes(48, 0));
  EXPECT_EQ(Bytes(b.begin() + 128, b.begin() + 132), (Bytes{0x00, 0x7F, 0xC2, 0xFF}));
  EXPECT_EQ(Bytes(b.begin() + 132, b.end()), grayTrailer());
  auto o = openPath(path);
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{0xFF, 0x80}, {0x00, 0x00}}));
}

TEST(PcxWrite, GrayAndPaletteFramesRoundTrip) {
  const std::string path = scratch().file("g.pcx");
  ASSERT_EQ(writeThrough(Oxel::RgbGrayModel(), 3, {Row{5, 5, 200}}, path,
                         [](Oxel::FileWriteDescriptorRep& rep) {
                           EXPECT_TRUE(rep.setProperty(PcxDensityProperty(72, 96)));
                         }),
            1);
  const Bytes b = OutsideTools::readFile(path);
  EXPECT_EQ(b[66] | b[67] << 8, 3);  // not padded to an even count
  EXPECT_EQ(b[12] | b[13] << 8, 72);
  EXPECT_EQ(b[14] | b[15] << 8, 96);
  auto o = openPath(path);
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeGray);
  EXPECT_EQ(rowsOf(*o->frame), std::vector<Bytes>{(Bytes{5, 5, 200})});

  // 1-pixel images are written too.
  ASSERT_EQ(writeThrough(Oxel::RgbGrayModel(), 1, {Row{9}}, path), 1);
  EXPECT_EQ(rowsOf(*openPath(path)->frame), std::vector<Bytes>{Bytes{9}});

  std::vector<RgbaColor> entries;
  // Red falls while green rises and blue stays at 7, so the entries are no gray ramp and the file
  // has to come back as a palette image.
  for (int i = 0; i < 256; ++i) entries.push_back(RgbaColor(255 - i, i, 7, 255));
  const Oxel::RgbPaletteModel palette(8, 256, entries.data());
  ASSERT_EQ(writeThrough(palette, 2, {Row{0, 255}}, path), 1);
  auto p = openPath(path);
  ASSERT_NE(p->frame, nullptr);
  EXPECT_EQ(p->frame->getDataModelType(), DataModelTypePalette);
  Bytes read(768);
  p->frame->getPalette(256, read.data());
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 6), (Bytes{255, 0, 7, 254, 1, 7}));
  EXPECT_EQ(rowsOf(*p->frame), std::vector<Bytes>{(Bytes{0, 255})});
}

TEST(PcxWrite, AWorldFileIsWrittenWithTheFullSize) {
  const std::string path = scratch().file("geo.pcx");
  // A file left by an earlier test run would make the check at the end pass on its own.
  std::filesystem::remove(scratch().file("geo.pxw"));
  ASSERT_EQ(writeThrough(Oxel::RgbGrayModel(), 3, {Row{1, 2, 3}, Row{4, 5, 6}}, path,
                         [](Oxel::FileWriteDescriptorRep& rep) {
                           std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(
                               rep.getProperties());
                           ASSERT_EQ(all->getCount(), 3);  // density, world, .res
                           // The properties come in a fixed order, and one step past the first
                           // lands on the world property. The cast below fails the test if the
                           // order changes.
                           all->reset();
                           all->next();
                           // The change is made on a copy, which takes effect when setProperty
                           // hands it back to the descriptor.
                           std::unique_ptr<Oxel::FormatCodecPropertyInterface> world(
                               all->getCurrent()->clone());
                           auto* correlation = dynamic_cast<Oxel::FormatCodecCorrelation*>(world.get());
                           ASSERT_NE(correlation, nullptr);
                           correlation->setPixelSize(Oxel::Vector2d(3.0, 3.0));
                           EXPECT_TRUE(rep.setProperty(*correlation));
                         }),
            1);
  EXPECT_TRUE(std::filesystem::exists(scratch().file("geo.pxw")));
}

// Runs f and expects a codec exception with exactly this message and code. The codec throws
// pointers, hence the catch by pointer; e is read while owned is still in scope. An exception of
// another type is not caught here and fails the test.
template <class F>
void expectCodecError(F&& f, const char* message, int code) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), code);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(message));
  }
}

// The steps share one file and one frame, and each builds on what the earlier ones set, so their
// order can't be changed freely. Refused calls don't use up the file's single frame: the valid
// write near the end still succeeds.
TEST(PcxWrite, ChecksComeInOrderAndTheOutputIsExclusive) {
  const std::string path = scratch().file("checks.pcx");
  std::filesystem::remove(path);
  PcxFormatCodec codec;
  // Takes the width first, while the frame's setSize takes the height first: setSize(2, 3) matches
  // rows(3, 2). The iterator is a temporary that lives until the writeFrame call it is passed to
  // has finished.
  auto rows = [](int width, int height) {
    return std::make_unique<Oxel::RowProviderToRowIterator>(new TestCodecs::ImageRowsProvider(
        Oxel::RgbGrayModel(), width, std::vector<Row>(static_cast<std::size_t>(height), Row(width, 1))));
  };
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(path)));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    TestCodecs::TestCodec other;
    std::unique_ptr<Oxel::WriteImageFileInterface> otherFile(other.createWriteFile());
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> foreign(otherFile->createFrame());
    expectCodecError([&] { frame->setSize(0, 3); }, "Invalid Bits Per Pixel", 9);
    expectCodecError([&] { frame->setSize(2, 65537); }, "Invalid Bits Per Pixel", 9);
    expectCodecError([&] { frame->setDataModelType(DataModelTypeRgb); }, "Invalid Bits Per Pixel", 6);
    expectCodecError([&] { frame->setBitsPerPixel(4); }, "Invalid Bits Per Pixel", 7);
    expectCodecError([&] { file->writeFrame(frame.get(), nullptr); }, "NULL parameter", 0);
    expectCodecError([&] { file->writeFrame(foreign.get(), rows(3, 2).get()); },
                     "Invalid Frame Attributes", 0);
    // No size has been set on the frame yet, so this error comes from the iterator's own height of
    // 0.
    expectCodecError([&] { file->writeFrame(frame.get(), rows(3, 0).get()); },
                     "Invalid RowIterator dimensions", 2);
    frame->setSize(2, 3);
    expectCodecError([&] { file->writeFrame(frame.get(), rows(2, 2).get()); },
                     "RowIterator-Set Parameters mismatch", 3);
    // The sizes agree now, so the check moves on to the frame's other settings, and no data model
    // has been set.
    expectCodecError([&] { file->writeFrame(frame.get(), rows(3, 2).get()); },
                     "Parameters Set mismatch", 4);
    frame->setDataModelType(DataModelTypePalette);  // 256 entries are needed
    frame->setPaletteSize(16);
    expectCodecError([&] { file->writeFrame(frame.get(), rows(3, 2).get()); },
                     "Parameters Set mismatch", 4);
    expectCodecError([&] { frame->setBitsPerPixel(1); }, "Invalid Bits Per Pixel", 7);
    frame->setDataModelType(DataModelTypeGray);
    EXPECT_EQ(file->writeFrame(frame.get(), rows(3, 2).get()), 1);
    // The arguments are those that were just accepted, so the refusal is due to the frame already
    // written.
    expectCodecError([&] { file->writeFrame(frame.get(), rows(3, 2).get()); },
                     "PCX does not support multiple frames", 5);
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  std::unique_ptr<Oxel::WriteImageFileInterface> again(codec.createWriteFile());
  // An existing file is reported by returning false, not by an exception, and is not overwritten.
  EXPECT_FALSE(again->setOutputFile(widePath(path)));
  std::filesystem::remove(path);
  {
    // A file object that is given a path but no frame must leave nothing on disk once it is
    // destroyed.
    std::unique_ptr<Oxel::WriteImageFileInterface> unused(codec.createWriteFile());
    ASSERT_TRUE(unused->setOutputFile(widePath(path)));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PcxWrite, CanWriteBitonalAndEightBitModels) {
  PcxFormatCodec codec;
  // 65536 is the widest image because the header keeps the width minus 1 in 16 bits: 65535 just
  // fits.
  EXPECT_TRUE(codec.canWrite(Oxel::BitonalModel(), 65536, 1));
  EXPECT_FALSE(codec.canWrite(Oxel::BitonalModel(), 65537, 1));
  EXPECT_TRUE(codec.canWrite(Oxel::RgbGrayModel(), 1, 1));
  EXPECT_TRUE(codec.canWrite(Oxel::RgbPaletteModel(256), 3, 3));
  EXPECT_FALSE(codec.canWrite(Oxel::DataModel(DataModelTypeGray, SampleFormatUnsigned,
                                              DataType8Bit, 4),
                              3, 3));
  EXPECT_FALSE(codec.canWrite(Oxel::RgbGrayModel(), 0, 3));
}

// ---- outside tools ------------------------------------------------------------------



// The frame's pixels as RGB bytes.
std::string rgbOf(Oxel::ReadImageFileFrameInterface& frame) {
  const std::vector<Bytes> rows = rowsOf(frame);
  Bytes palette(768);
  frame.getPalette(frame.getPaletteSize(), palette.data());
  int height = 0, width = 0;
  frame.getSize(height, width);
  std::string out;
  for (const Bytes& row : rows)
    for (int x = 0; x < width; ++x) {
      switch (frame.getDataModelType()) {
        case DataModelTypeRgb: out.append(reinterpret_cast<const char*>(&row[4 * x]), 3); break;
        // Pixel 9 is in byte 1 at bit 6. A set bit is black, since the reader has inverted the
        // file's bits.
        case DataModelTypeBitonal: out.append(3, row[x / 8] >> (7 - x % 8) & 1 ? '\0' : '\xFF'); break;
        case DataModelTypeGray: out.append(3, static_cast<char>(row[x])); break;
        default: out.append(reinterpret_cast<const char*>(&palette[3 * row[x]]), 3); break;
      }
    }
  return out;
}

TEST(PcxTools, ReadsWhatOthersWriteAndOthersReadWhatItWrites) {
  // A missing tool fails the test instead of skipping it.
  for (const char* tool : {"convert-im6.q16", "ppmtopcx", "pcxtoppm", "/usr/bin/python3"})
    ASSERT_TRUE(have(tool)) << tool << " is needed (scripts/build installs it)";
  const std::string src = scratch().file("src.ppm");
  const std::string few = scratch().file("few.ppm");
  const std::string bw = scratch().file("bw.pbm");
  // The odd width of 13 makes padding matter: 13 pixels of 1 bit leave 3 bits over, and a tool
  // that pads lines to an even count adds a byte to 8-bit lines.
  run("convert-im6.q16 -size 13x5 gradient:red-blue -depth 8 '" + src + "'");
  // At most 12 colours, so the image also fits the 16-colour layouts below.
  run("convert-im6.q16 '" + src + "' -colors 12 -depth 8 '" + few + "'");
  run("convert-im6.q16 '" + src + "' -monochrome '" + bw + "'");
  const std::string pil = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "Image.open(sys.argv[1]).convert(sys.argv[3]).save(sys.argv[2])\" ";
  struct Case {
    const char* name;
    std::string command;  // writes OUT
  };
  const Case made[] = {
      {"ppmtopcx 8-bit", "ppmtopcx -8bit '" + few + "' > OUT"},
      {"ppmtopcx 24-bit", "ppmtopcx -24bit '" + src + "' > OUT"},
      {"ppmtopcx planes 4", "ppmtopcx -planes 4 '" + few + "' > OUT"},
      {"ppmtopcx planes 1 packed", "ppmtopcx -packed '" + few + "' > OUT"},
      {"ppmtopcx bitonal", "pnmtopnm '" + bw + "' | ppmtopcx > OUT"},
      {"im 24-bit", "convert-im6.q16 '" + src + "' OUT"},
      {"im 8-bit", "convert-im6.q16 '" + few + "' -type Palette OUT"},
      {"im 1-bit", "convert-im6.q16 '" + bw + "' OUT"},
      {"pil RGB", pil + "'" + src + "' OUT RGB"},
      {"pil L", pil + "'" + src + "' OUT L"},
      {"pil P", pil + "'" + few + "' OUT P"},
      {"pil 1", pil + "'" + bw + "' OUT 1"},
  };
  for (const Case& c : made) {
    SCOPED_TRACE(c.name);
    const std::string out = scratch().file("tool.pcx");
    std::filesystem::remove(out);
    std::string command = c.command;
    // Replaces just the first OUT, so the source paths that come before it in a command must not
    // contain those letters.
    command.replace(command.find("OUT"), 3, "'" + out + "'");
    run(command);
    ASSERT_TRUE(std::filesystem::exists(out));
    PcxFormatCodec codec;
    EXPECT_EQ(codec.identify(widePath(out), nullptr), IdentifyResultThisFormat);
    auto o = openPath(out);
    ASSERT_NE(o->frame, nullptr);
    // Pillow is the reference for 1-bit files: ImageMagick and netpbm ignore
    // the header's two palette entries and disagree with each other. Pillow
    // reads no packed 4-bit files.
    const std::string pil = OutsideTools::pillowRgb(out);
    // An empty string means that Pillow could not read the file. That is accepted for other kinds,
    // but a bitonal file must match, as the ImageMagick comparison below leaves it out.
    if (o->frame->getDataModelType() == DataModelTypeBitonal || !pil.empty()) {
      EXPECT_EQ(rgbOf(*o->frame), pil);
    }
    if (o->frame->getDataModelType() != DataModelTypeBitonal) {
      EXPECT_EQ(rgbOf(*o->frame), run("convert-im6.q16 '" + out + "' -depth 8 rgb:-"));
    }
  }

  // Our files, read by the tools.
  struct Ours {
    const char* name;
    std::shared_ptr<Oxel::DataModel> model;
    std::vector<Row> rows;
  };
  std::vector<RgbaColor> entries;
  for (int i = 0; i < 256; ++i) entries.push_back(RgbaColor(i, 255 - i, i / 2, 255));
  const Ours ours[] = {
      {"gray", std::make_shared<Oxel::RgbGrayModel>(), {Row{0, 50, 50, 50, 255}, Row{9, 8, 7, 6, 5}}},
      {"palette", std::make_shared<Oxel::RgbPaletteModel>(8, 256, entries.data()),
       {Row{0, 1, 2, 200, 255}, Row{255, 255, 255, 0, 0}}},
      {"bitonal", std::make_shared<Oxel::BitonalModel>(), {Row{0xA8}, Row{0x50}}},
  };
  for (const Ours& c : ours) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch().file("ours.pcx");
    ASSERT_EQ(writeThrough(*c.model, 5, c.rows, path), 1);
    auto o = openPath(path);
    ASSERT_NE(o->frame, nullptr);
    // What our own reader makes of the file serves as the expected value, so a match with the
    // tools checks the writer and the reader together.
    const std::string expected = rgbOf(*o->frame);
    // ImageMagick reads 1-bit files by their header palette, which the
    // writer leaves zero.
    if (c.model->getDataModelType() != DataModelTypeBitonal) {
      EXPECT_EQ(run("convert-im6.q16 '" + path + "' -depth 8 rgb:-"), expected);
    }
    EXPECT_EQ(OutsideTools::pillowRgb(path), expected);
    const std::string ppm = run("pcxtoppm '" + path + "'");
    // Keeps the subtraction below from wrapping around when the tool gives too little output.
    // Comparing the tail skips the text header, so its length need not be known.
    ASSERT_GE(ppm.size(), expected.size());
    EXPECT_EQ(ppm.substr(ppm.size() - expected.size()), expected);
  }
}

}  // namespace

// ---- committed fixtures ---------------------------------------------------------

namespace {

class PcxFixture : public ::testing::TestWithParam<std::string> {};

// Each fixture is a pair with the same stem: the .pcx to read and a .ppm with the pixels it must
// give.
TEST_P(PcxFixture, EveryPixelMatchesTheWritingToolsReference) {
  const std::string stem = OutsideTools::fixtureDir("pcx") + "/" + GetParam();
  PcxFormatCodec codec;
  EXPECT_EQ(codec.identify(widePath(stem + ".pcx"), nullptr), IdentifyResultThisFormat);
  auto o = openPath(stem + ".pcx");
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(rgbOf(*o->frame), OutsideTools::ppmRgb(stem + ".ppm"));
}

// The stem doubles as the test's name, so gtest requires it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, PcxFixture, ::testing::ValuesIn(OutsideTools::fixtureStems("pcx", ".pcx")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
