// The PICT codec: identification, its fixed answers, the fixtures of
// tests/data/pict against their references, the transfer modes, PackBits
// rows and damaged pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/pict/PictFormatCodec.h"
#include "codecs/native/pict/PictTransferMode.h"
#include "oxel/CodecTypes.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/OutsideTools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string fixtureDir() {
  return OutsideTools::fixtureDir("pict");
}

using OutsideTools::readFile;

// The file object is destroyed on return, so the tests count on a frame that stays usable without
// it. The frame opened as number 0 reports index 1 in MatchesItsReference.
std::unique_ptr<Oxel::ReadImageFileFrameInterface> openFrame(PictFormatCodec& codec,
                                                             const std::string& path) {
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  return std::unique_ptr<Oxel::ReadImageFileFrameInterface>(file->openFrame(0));
}

// High byte first and only the low 16 bits: -100 goes out as 0xFF9C, and 0x10EF00 as 0xEF00.
// Negative sides and the colours of large table indexes rely on this cut.
void be16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
// Sides go out as top, left, bottom, right, not as a width and height.
// ACanvasTooLargeToHoldIsCorrupt patches bottom and right by byte offset and depends on this
// order.
void rect(Bytes& out, int top, int left, int bottom, int right) {
  for (int v : {top, left, bottom, right}) be16(out, v);
}

// A version 2 picture of one 8-bit 0x98 block (or bitmap 0x90 when
// rowBytes has bit 15 clear) whose rows are stored as given.
struct PictBuilder {
  int top = 0, left = 0, height = 1, width = 8;
  // Bit 15 makes build() add the pixel-map fields and the colour table; the low bits give the
  // bytes of an unpacked row. 0x8008 thus means 8 bytes a row, which fits a width of 8 at one byte
  // a pixel. Change width and this word together.
  int rowBytesWord = 0x8008;
  int tableSize = 2;  // entries, stored as size - 1
  int destinationShift = 0;
  Bytes rows;  // stored rows (lengths included)
  bool endOpcode = true;

  Bytes build() const {
    // A PICT file starts with 512 bytes that are not part of the picture, so the size word is at
    // 512, the frame's top at 514 and its bottom at 518.
    Bytes out(512, 0);
    be16(out, 0);
    rect(out, top, left, top + height, left + width);
    for (int v : {0x0011, 0x02FF, 0x0098, rowBytesWord}) be16(out, v);
    rect(out, top, left, top + height, left + width);
    if (rowBytesWord & 0x8000) {
      for (int v : {0, 0}) be16(out, v);  // version, pack type
      out.resize(out.size() + 12, 0);     // pack size, resolutions
      for (int v : {0, 8, 1, 8}) be16(out, v);
      out.resize(out.size() + 12, 0);
      out.resize(out.size() + 4, 0);  // seed
      be16(out, 0);
      // The table stores its last index, so 2 entries give 1 and 257 give 256. Entry i is then
      // four words, its index, red, green and blue: entry 1 is 1, 0x1100, 0xEE00, 0x8000.
      be16(out, tableSize - 1);
      for (int i = 0; i < tableSize; ++i)
        for (int v : {i, i * 0x1100, 0xFF00 - i * 0x1100, 0x8000}) be16(out, v);
    }
    rect(out, top, left, top + height, left + width);
    rect(out, top, left + destinationShift, top + height, left + width + destinationShift);
    be16(out, 0);
    out.insert(out.end(), rows.begin(), rows.end());
    // Version 2 opcodes start at even offsets. A row of 3 bytes, such as length, flag and value,
    // leaves an odd size, and without the pad the end opcode would be one byte off.
    if (out.size() % 2) out.push_back(0);
    if (endOpcode) be16(out, 0x00FF);
    return out;
  }
};

Bytes rowsOf(PictFormatCodec& codec, const std::string& name, const Bytes& bytes) {
  auto frame = openFrame(codec, BmpTest::writeTemp(name, bytes));
  Bytes out;
  for (const Bytes& r : BmpTest::deliveredRows(*frame)) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// ---- fixed answers and identification -------------------------------------------

TEST(PictCodec, FixedAnswers) {
  PictFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(codec.getCapabilities(), 1);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_FALSE(codec.supportsFeature(CodecFeatureDataStreams));
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  EXPECT_FALSE(codec.supportsProperty(PropertyKindDensity, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 2);
  EXPECT_FALSE(codec.canCreateFile(BmpTest::pathOf(fixtureDir() + "/new.pict")));
  EXPECT_FALSE(codec.canWrite(Oxel::DataModel(SampleFormatUnsigned, DataType8Bit, 8), 1, 1));
  EXPECT_EQ(codec.createWriteFile(), nullptr);
}

TEST(PictIdentify, AnswersCaseByCase) {
  PictBuilder ok;
  ok.rows = {2, 0xF9, 1};  // row bytes 8: length 2, then 1 repeated 8 times
  PictBuilder upsideDown = ok;
  upsideDown.top = 100;
  upsideDown.height = -200;  // bottom 0xFF9C: passes the unsigned test, height < 0
  PictBuilder bigTable = ok;
  bigTable.tableSize = 257;
  // The length byte promises 5 bytes and a single one follows, with no end opcode behind it, so
  // the block runs past the end of the file.
  PictBuilder cutBlock = ok;
  cutBlock.rows = {5, 0xF9};
  cutBlock.endOpcode = false;
  PictBuilder noEnd = ok;
  noEnd.endOpcode = false;
  // A version 1 picture has one-byte opcodes: 0x11 0x01 is the version and 0xFF the end. It is
  // well formed but holds no pixel block, so the answer is an unsupported variant and not a
  // foreign file.
  Bytes version1(512, 0);
  for (int v : {0, 0, 0, 1, 1}) be16(version1, v);  // size, frame 0, 0, 1, 1
  version1.insert(version1.end(), {0x11, 0x01, 0xFF});
  const struct {
    const char* name;
    Bytes bytes;
    IdentifyResult expected;
  } cases[] = {
      {"plain", ok.build(), IdentifyResultThisFormat},
      {"noEndOpcode", noEnd.build(), IdentifyResultThisFormat},
      {"version1NoBlock", version1, IdentifyResultUnsupportedVariant},
      {"negativeHeight", upsideDown.build(), IdentifyResultUnsupportedVariant},
      {"tableOf257", bigTable.build(), IdentifyResultUnsupportedVariant},
      {"blockPastTheEnd", cutBlock.build(), IdentifyResultUnsupportedVariant},
      {"headerOnly", Bytes(512, 0), IdentifyResultNotThisFormat},
      {"allZero", Bytes(1100, 0), IdentifyResultNotThisFormat},
      {"empty", {}, IdentifyResultNotThisFormat},
  };
  PictFormatCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codec.identify(BmpTest::pathOf(BmpTest::writeTemp(std::string(c.name) + ".pict", c.bytes)),
                             nullptr),
              c.expected);
  }
  EXPECT_EQ(codec.identify(BmpTest::pathOf("/nonexistent/x.pict"), nullptr),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(BmpTest::pathOf(""), nullptr), IdentifyResultNotThisFormat);
  for (const char* name : {"own_noblock.pict", "own_shifted.pict"})
    EXPECT_EQ(codec.identify(BmpTest::pathOf(fixtureDir() + "/" + name), nullptr),
              IdentifyResultUnsupportedVariant)
        << name;
}

// ---- fixtures -----------------------------------------------------------------------

std::vector<std::string> referencedFixtures() {
  // A picture without a .ppm beside it is left out without a failure, so losing a reference
  // quietly removes its test.
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(fixtureDir())) {
    const auto& p = entry.path();
    if (p.extension() == ".pict" &&
        std::filesystem::exists(fixtureDir() + "/" + p.stem().string() + ".ppm"))
      stems.push_back(p.stem().string());
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

class PictFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(PictFixture, MatchesItsReference) {
  const std::string stem = GetParam();
  const std::string path = fixtureDir() + "/" + stem + ".pict";
  PictFormatCodec codec;
  EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
  auto frame = openFrame(codec, path);
  EXPECT_EQ(frame->getFrameIndex(), 1);
  EXPECT_EQ(frame->getOrientation(), 0);
  // One indexed block gives a palette image, anything else RGB.
  const bool palette = stem.find("pal") != std::string::npos || stem.find("rowbytes") != std::string::npos ||
                       stem.find("bitmap") != std::string::npos;
  EXPECT_EQ(frame->getDataModelType(), palette ? DataModelTypePalette : DataModelTypeRgb);
  EXPECT_EQ(frame->getBitsPerPixel(), palette ? 8 : 24);
  const BmpTest::RgbImage want = BmpTest::readPnm(fixtureDir() + "/" + stem + ".ppm");
  const BmpTest::RgbImage got = BmpTest::decodeFrame(*frame);
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  // Each differing pixel is counted, but only the first three are reported, so a wholly wrong
  // image does not flood the log. The increment sits behind &&, so equal pixels leave the count
  // alone.
  int mismatches = 0;
  for (std::size_t i = 0; i < want.pixels.size(); ++i)
    if (got.pixels[i] != want.pixels[i] && ++mismatches <= 3)
      ADD_FAILURE() << "pixel " << i % want.width << ", " << i / want.width;
  EXPECT_EQ(mismatches, 0);
}

// The stem becomes part of the test name, so GoogleTest allows only letters, digits and
// underscores in the names of these fixtures.
INSTANTIATE_TEST_SUITE_P(Pictures, PictFixture, ::testing::ValuesIn(referencedFixtures()),
                         [](const auto& info) { return info.param; });

TEST(PictFrame, AnswersOfAPaletteFrame) {
  PictFormatCodec codec;
  const std::string path = fixtureDir() + "/im_pal16_w40.pict";
  auto frame = openFrame(codec, path);
  const int n = frame->getPaletteSize();
  ASSERT_GE(n, 2);
  // 0xAB marks bytes that getPalette has not touched. Asking for one entry too many, or for none,
  // must leave the first byte as it was; asking for exactly n must stop after 3 * n bytes.
  Bytes palette(3 * 300, 0xAB);
  frame->getPalette(n + 1, palette.data());
  EXPECT_EQ(palette[0], 0xAB);
  frame->getPalette(0, palette.data());
  EXPECT_EQ(palette[0], 0xAB);
  frame->getPalette(n, palette.data());
  EXPECT_EQ(palette[3 * n], 0xAB);
  EXPECT_EQ(frame->getProperty(PropertyKindDensity), nullptr);
  EXPECT_EQ(frame->getProperty(PropertyKindCorrelation), nullptr);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
  ASSERT_NE(properties, nullptr);
  EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
  EXPECT_FALSE(frame->supportsAccess(FrameAccessSubRegions));
  Oxel::FileReadDescriptor descriptor(BmpTest::pathOf(path), &codec);
  const auto* model = dynamic_cast<const Oxel::RgbPaletteModel*>(descriptor.getDataModel());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->getEntryCount(), n);
}

// Table colours are 16-bit words and the palette keeps their high bytes: entry 3 is stored as
// 0x3300, 0xCC00, 0x8000 and delivered as 0x33, 0xCC, 0x80. Red of entry 255 wraps, since 255 *
// 0x11 is 0x10EF and leaves 0xEF.
TEST(PictFrame, A256EntryTableGivesThePaletteItsHighBytes) {
  PictBuilder b;
  b.tableSize = 256;
  b.rows = {2, 0xF9, 200};
  PictFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp("table256.pict", b.build()));
  ASSERT_EQ(frame->getPaletteSize(), 256);
  Bytes palette(3 * 256);
  frame->getPalette(256, palette.data());
  for (int i : {0, 3, 255})
    EXPECT_EQ(Bytes(palette.begin() + 3 * i, palette.begin() + 3 * i + 3),
              (Bytes{static_cast<std::uint8_t>(i * 0x11), static_cast<std::uint8_t>(0xFF - i * 0x11),
                     0x80}))
        << i;
  EXPECT_EQ(BmpTest::deliveredRows(*frame)[0], Bytes(8, 200));
}

TEST(PictFrame, RgbRowsEndEachPixelWith255) {
  PictFormatCodec codec;
  auto frame = openFrame(codec, fixtureDir() + "/im_rgb32_w70.pict");
  ASSERT_EQ(frame->getDataType(), DataType32Bit);
  for (const Bytes& row : BmpTest::deliveredRows(*frame)) {
    ASSERT_EQ(row.size(), 4u * 70);
    for (std::size_t x = 0; x < 70; ++x) ASSERT_EQ(row[4 * x + 3], 255) << x;
  }
}

// Opening a picture that identify refuses still yields a frame. The refusal shows as a null row
// iterator, which callers have to test for before reading.
TEST(PictFrame, AnInvalidPictureReportsNoRows) {
  PictFormatCodec codec;
  auto frame = openFrame(codec, fixtureDir() + "/own_shifted.pict");
  EXPECT_EQ(frame->createRowIterator(), nullptr);
}

// ---- PackBits and drawing -------------------------------------------------------------

TEST(PictRows, PackBitsFlagsRepeatAndCopyUnitsAndStayInTheirRow) {
  struct Case {
    const char* name;
    Bytes stored;
    Bytes pixels;
  };
  // The first stored byte is the row's length. A flag above 0x80 repeats the next byte 257 - flag
  // times, so 0xFE gives 3 and 0xF9 gives 8; a flag below 0x80 copies flag + 1 bytes. In the first
  // case 0x02 asks for 3 bytes but the length leaves one, and in the second 0xFE has no value
  // byte; the rest of both rows stays 0.
  const Case cases[] = {
      {"repeat", {4, 0xFE, 1, 0x02, 0}, {1, 1, 1, 0, 0, 0, 0, 0}},
      {"copy", {5, 0x02, 1, 0, 1, 0xFE}, {1, 0, 1, 0, 0, 0, 0, 0}},
      // 0x81 repeats 128 times: cut at the row's 8 bytes.
      {"overrun", {2, 0x81, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
      // Index 5 is past the 2-entry table: stored as it is.
      {"pastTheTable", {2, 0xF9, 5}, {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  PictFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictBuilder b;
    b.rows = c.stored;
    EXPECT_EQ(rowsOf(codec, std::string(c.name) + ".pict", b.build()), c.pixels);
  }
}

// Six row bytes are below the limit of 8, so the row has neither a length byte nor flags and the
// stored bytes are the pixels. Bit 15 stays set in 0x8006 to keep the colour table.
TEST(PictRows, RowsUnderEightBytesAreStoredRaw) {
  PictBuilder b;
  b.width = 6;
  b.rowBytesWord = 0x8006;
  b.rows = {0, 1, 1, 0, 1, 1};
  PictFormatCodec codec;
  EXPECT_EQ(rowsOf(codec, "raw.pict", b.build()), (Bytes{0, 1, 1, 0, 1, 1}));
}

TEST(PictModes, CombineSourceAndCanvas) {
  // Some modes judge the source colour as a whole, so black and white are needed beside s: mode 1
  // gives black for black but leaves the canvas for s.
  const PictColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  // Some sums and differences of s and d leave the 16-bit range. Blue 0xF000 + 0x5000 is 0x14000,
  // which mode 34 wraps to 0x4000 and mode 33 holds at 0xFFFF; green 0x4000 - 0x8000 wraps to
  // 0xC000 in mode 38.
  const PictColor s{0x1000, 0x8000, 0xF000}, d{0x3000, 0x4000, 0x5000};
  // Mode 32 uses the operand as a weight out of 0x10000: red is 0x1000 * 0x8000 / 0x10000 = 0x0800
  // from the source plus 0x1800 from the canvas. Mode 33 uses it as a ceiling and mode 35 as a
  // floor.
  const PictColor op{0x8000, 0x2000, 0xFFFF};
  const struct {
    int mode;
    PictColor source;
    PictColor result;
  } cases[] = {
      {0, s, s},
      {0x40, s, s},  // the dither flag is dropped
      {1, black, black},
      {1, s, d},
      {2, s, {0x3000 ^ 0xEFFF, 0x4000 ^ 0x7FFF, 0x5000 ^ 0x0FFF}},
      {3, black, white},
      {4, white, black},
      {4, black, white},
      {4, s, d},
      {5, white, black},
      {6, s, {0x2000, 0xC000, 0xA000}},
      {7, white, white},
      {7, s, d},
      {32, s, {0x0800 + 0x1800, 0x1000 + 0x3800, 0xEFFF + 0}},
      {33, s, {0x4000, 0x2000, 0xFFFF}},
      {34, s, {0x4000, 0xC000, 0x4000}},
      {35, s, {0x8000, 0x2000, 0xFFFF}},
      {36, white, d},
      {36, s, s},
      {37, s, {0x3000, 0x8000, 0xF000}},
      {38, s, {0x2000, 0xC000, 0x6000}},
      {39, s, {0x1000, 0x4000, 0x5000}},
      {50, s, white},
      {50, black, black},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const PictColor got = PictTransferMode(c.mode, op).apply(c.source, d);
    EXPECT_EQ(got.red, c.result.red);
    EXPECT_EQ(got.green, c.result.green);
    EXPECT_EQ(got.blue, c.result.blue);
  }
}

// ---- damaged pictures ----------------------------------------------------------------

TEST(PictHostile, EveryCutOfAPictureIdentifiesAndReadsSafely) {
  PictFormatCodec codec;
  for (const char* name : {"im_rgb32_w70.pict", "own_mode32_blend_w16.pict", "own_v1_bitmap_w21.pict"}) {
    SCOPED_TRACE(name);
    const Bytes whole = readFile(fixtureDir() + "/" + name);
    ASSERT_FALSE(whole.empty());
    for (std::size_t n = 512; n <= whole.size(); ++n) {
      // A new name for each cut: emptying a written file makes the file system flush it.
      const std::string path = BmpTest::writeTemp(
          std::string(name) + "_cut" + std::to_string(n),
          Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      const IdentifyResult answer = codec.identify(BmpTest::pathOf(path), nullptr);
      auto frame = openFrame(codec, path);
      std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
      // identify and the frame have to agree: a row iterator exists exactly when the answer is
      // this format. The iterator made here is only a probe; the rows are then read through the
      // frame.
      EXPECT_EQ(rows != nullptr, answer == IdentifyResultThisFormat) << n;
      if (rows) BmpTest::deliveredRows(*frame);
    }
  }
}

TEST(PictHostile, ACanvasTooLargeToHoldIsCorrupt) {
  // A one-row block in a frame of 32767 x 32767 pixels.
  PictBuilder small;
  small.rows = {2, 0xF9, 1};
  Bytes bytes = small.build();
  // Offsets 6 and 8 after the 512 bytes are the frame's bottom and right. The block's own
  // rectangles stay 8 by 1, so only the canvas grows.
  for (int at : {6, 8}) {
    bytes[512 + at] = 0x7F;
    bytes[512 + at + 1] = 0xFF;
  }
  PictFormatCodec codec;
  const std::string path = BmpTest::writeTemp("hugecanvas.pict", bytes);
  ASSERT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
  auto f = openFrame(codec, path);
  std::unique_ptr<Oxel::RowIteratorInterface> rows(f->createRowIterator());
  ASSERT_NE(rows, nullptr);
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  // Identification and the iterator both succeed for this picture; the canvas is refused only when
  // the first row is read, with code 8.
  try {
    rows->readRow(row);
    ADD_FAILURE() << "no exception";
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 8);
  }
}

}  // namespace
