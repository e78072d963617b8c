// Reading CALS rasters: ImageMagick's files and variants with rewritten
// headers (tests/data/cals, made by make_fixtures.py) against the PBM images
// they were made from, identification, the header's properties, and damaged
// or hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsFormatCodec.h"
#include "codecs/native/cals/CalsHeader.h"
#include "codecs/native/cals/CalsStringProperty.h"
#include "codecs/native/cals/CalsTestSupport.h"
#include "core/base/StringBufferText.h"
#include "core/codec/TestCodec.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowProviderInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using CalsTest::Bytes;
using CalsTest::fixtureDir;
using CalsTest::readRows;

std::vector<std::string> fixtureStems() {
  std::vector<std::string> stems = OutsideTools::fixtureStems("cals", ".cal");
  // Raster type 2 is refused at identification: not a fixture to read.
  std::erase(stems, "own_rtype2_w7");
  return stems;
}

// The caller passes in the file's owner, so the file object stays alive beside the frame after
// this call. Callers declare it before the frame, and locals are destroyed in reverse order, so
// the frame goes first.
std::unique_ptr<Oxel::ReadImageFileFrameInterface> openFrame(
    CalsFormatCodec& codec, std::unique_ptr<Oxel::ReadImageFileInterface>& file,
    const std::string& path) {
  file.reset(codec.openReadFileNoResolver(widePath(path)));
  return std::unique_ptr<Oxel::ReadImageFileFrameInterface>(file ? file->openFrame(0) : nullptr);
}

// The code of the library exception the call throws, or -1 when it throws none.
template <class F>
int thrownCode(F&& call) {
  // Only the library's exceptions, which are thrown as pointers, are caught. Another type, such as
  // std::bad_alloc, goes on to the test framework and fails the test, which is what lets the
  // damaged-file test ignore the code and still notice foreign errors.
  try {
    call();
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    return Oxel::exceptionCode(*e);
  }
  return -1;
}

class CalsFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(CalsFixture, PixelsMatchTheImageItWasMadeFrom) {
  const std::string stem = GetParam();
  const RasterTest::Pbm want = RasterTest::readPbm(fixtureDir() + "/" + stem + ".pbm");
  CalsFormatCodec codec;
  const std::string path = fixtureDir() + "/" + stem + ".cal";
  ASSERT_EQ(codec.identify(widePath(path), nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  auto frame = openFrame(codec, file, path);
  ASSERT_NE(frame, nullptr);
  int height = 0, width = 0;
  // getSize fills the height first and the width second, the reverse of the order in an rpelcnt
  // record.
  frame->getSize(height, width);
  EXPECT_EQ(width, want.width);
  EXPECT_EQ(height, want.height);
  EXPECT_EQ(frame->getDataModelType(), DataModelTypeBitonal);
  EXPECT_EQ(frame->getDataType(), DataType1Bit);
  EXPECT_EQ(frame->getBitsPerPixel(), 1);
  EXPECT_EQ(readRows(*frame), want.rows);
  // A second iterator starts again at the first row.
  EXPECT_EQ(readRows(*frame), want.rows);

  // The same bytes through a caller's stream.
  TestCodecs::MemoryStream stream(RasterTest::readFile(path));
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> streamFrame(streamed->openFrame(0));
  ASSERT_NE(streamFrame, nullptr);
  EXPECT_EQ(readRows(*streamFrame), want.rows);
}

// The stem becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique, so a fixture's stem has to follow the same
// rule.
INSTANTIATE_TEST_SUITE_P(AllFixtures, CalsFixture, ::testing::ValuesIn(fixtureStems()),
                         [](const auto& info) { return info.param; });

// The stem holds the two angles: own_rorient_090_270 has a pel path of 090 and a line progression
// of 270 and must give 6. The eight right-angled pairs cover the codes 0 to 7 once each. A pel
// path of 045 gives 0, the same as 000 with 270, so an odd angle does not stop the frame from
// opening.
TEST(CalsRead, OrientationFollowsThePelPathAndLineProgression) {
  struct Case {
    const char* stem;
    int orientation;
  } cases[] = {
      {"own_rorient_000_090", 2}, {"own_rorient_000_270", 0}, {"own_rorient_090_090", 4},
      {"own_rorient_090_270", 6}, {"own_rorient_180_090", 1}, {"own_rorient_180_270", 3},
      {"own_rorient_270_090", 7}, {"own_rorient_270_270", 5}, {"own_rorient_045_090", 0},
      {"own_spaced_w7", 0},       {"im_noise_w7", 0},
  };
  CalsFormatCodec codec;
  for (const Case& c : cases) {
    std::unique_ptr<Oxel::ReadImageFileInterface> file;
    auto frame = openFrame(codec, file, fixtureDir() + "/" + c.stem + ".cal");
    ASSERT_NE(frame, nullptr) << c.stem;
    EXPECT_EQ(frame->getOrientation(), c.orientation) << c.stem;
  }
}

// Starts from the default header and replaces whole records. Numbers count from 1 and a record is
// 128 bytes, so record 9 starts at byte 8 * 128 = 1024. The text is copied without a length check,
// so it must not exceed 128 characters.
Bytes headerWith(std::initializer_list<std::pair<int, const char*>> records) {
  CalsHeader header;
  Bytes bytes(header.bytes(), header.bytes() + CalsHeader::kBytes);
  for (const auto& [number, text] : records) {
    // The record is blanked first, or the tail of a longer default would show behind a shorter
    // text: "rpelcnt:" alone would keep the digits of "rpelcnt: 000001, 000001".
    std::fill_n(bytes.begin() + (number - 1) * 128, 128, ' ');
    std::copy_n(text, std::strlen(text), bytes.begin() + (number - 1) * 128);
  }
  return bytes;
}

TEST(CalsIdentify, RecordsDecideInTheirOrder) {
  const ScratchDirectory dir;
  struct Case {
    const char* name;
    Bytes bytes;
    IdentifyResult expected;
  };
  const Bytes imageMagick = RasterTest::readFile(fixtureDir() + "/im_noise_w7.cal");
  // Position matters as well as the key: dstdocid in record 2 is accepted, but in record 1 with
  // srcdocid behind it the file is refused. A type of 01 without a blank counts as 1. The cut at
  // 800 bytes ends 32 bytes into record 7, which spans bytes 768 to 895, and a partial type record
  // is not enough.
  const Case cases[] = {
      {"tool", imageMagick, IdentifyResultThisFormat},
      {"dst second", headerWith({{1, "figid: x"}, {2, "dstdocid: NONE"}}),
       IdentifyResultThisFormat},
      {"dst first", headerWith({{1, "dstdocid: NONE"}, {2, "srcdocid: NONE"}}),
       IdentifyResultNotThisFormat},
      {"type 2", headerWith({{7, "rtype: 2"}}), IdentifyResultUnsupportedVariant},
      {"type 01", headerWith({{7, "rtype:01"}}), IdentifyResultThisFormat},
      {"no type", headerWith({{7, "rtypo: 1"}}), IdentifyResultNotThisFormat},
      {"header only to record 1", Bytes(imageMagick.begin(), imageMagick.begin() + 128),
       IdentifyResultNotThisFormat},
      {"cut in record 7", Bytes(imageMagick.begin(), imageMagick.begin() + 800),
       IdentifyResultNotThisFormat},
      {"empty", Bytes(), IdentifyResultNotThisFormat},
      {"bmp", Bytes{'B', 'M', 0, 0}, IdentifyResultNotThisFormat},
  };
  CalsFormatCodec codec;
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".cal");
    RasterTest::writeFile(path, c.bytes);
    EXPECT_EQ(codec.identify(widePath(path), nullptr), c.expected) << c.name;
  }
  EXPECT_EQ(codec.identify(widePath(fixtureDir() + "/own_rtype2_w7.cal"), nullptr),
            IdentifyResultUnsupportedVariant);
  EXPECT_EQ(codec.identify(widePath(dir.file("missing.cal")), nullptr), IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(Oxel::FileSpecifier(), nullptr), IdentifyResultNotThisFormat);
}

TEST(CalsRead, HeaderRecordsBecomeProperties) {
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  auto frame = openFrame(codec, file, fixtureDir() + "/own_spaced_w7.cal");
  ASSERT_NE(frame, nullptr);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  ASSERT_EQ(set->getCount(), 8);
  const char* keys[] = {"srcdocid:", "dstdocid:", "txtfilid:", "figid:",
                        "srcgph:",   "doccls:",   "notes:"};
  // The set holds seven text properties in this order and then the density. next() also runs after
  // the seventh, so the cursor rests on the eighth when the loop ends.
  for (int i = 0; i < 7; ++i, set->next()) {
    auto* text = dynamic_cast<CalsStringProperty*>(set->getCurrent());
    ASSERT_NE(text, nullptr) << i;
    EXPECT_EQ(std::string(Oxel::narrowText(text->getName())), keys[i]);
    Oxel::StringBuffer value;
    text->getValue(value);
    EXPECT_EQ(std::string(Oxel::narrowText(value)), "NONE");
    text->getDefaultValue(value);
    EXPECT_EQ(std::string(Oxel::narrowText(value)), "NONE" + std::string(124, ' '));
    EXPECT_FALSE(text->isRequired());
  }
  auto* density = dynamic_cast<CalsDensityProperty*>(set->getCurrent());
  ASSERT_NE(density, nullptr);
  EXPECT_EQ(std::string(Oxel::narrowText(density->getName())), "rdensty:");
  EXPECT_TRUE(density->isRequired());
  double x = 0, y = 0;
  density->getDensity(x, y);
  EXPECT_EQ(x, 400);
  density->getDefaultDensity(x, y);
  EXPECT_EQ(x, 200);

  // getProperty takes a kind, not a position in the set: 3 finds the density, which stands eighth
  // there. The results of getProperty and getPropertyByName are owned here, whereas those of
  // getCurrent are not deleted.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> byKind(frame->getProperty(3));
  auto* kindDensity = dynamic_cast<CalsDensityProperty*>(byKind.get());
  ASSERT_NE(kindDensity, nullptr);
  kindDensity->getDensity(x, y);
  EXPECT_EQ(y, 400);
  kindDensity->getDefaultDensity(x, y);
  EXPECT_EQ(y, 200);
  int unit = 0;
  kindDensity->getUnit(unit);
  EXPECT_EQ(unit, DensityUnitInch);

  std::unique_ptr<Oxel::FormatCodecPropertyInterface> byName(
      frame->getPropertyByName(Oxel::AsciiStringBuffer("rdensty:")));
  auto* namedDensity = dynamic_cast<CalsDensityProperty*>(byName.get());
  ASSERT_NE(namedDensity, nullptr);
  // Found by name, the density reports the file's own 400 as its default; from the set or by kind
  // the default is 200. Code that reads defaults therefore depends on how the property was
  // obtained.
  namedDensity->getDefaultDensity(x, y);
  EXPECT_EQ(x, 400);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> notes(
      frame->getPropertyByName(Oxel::AsciiStringBuffer("notes:")));
  EXPECT_NE(dynamic_cast<CalsStringProperty*>(notes.get()), nullptr);
  // Names match exactly, whatever their encoding.
  const std::u16string wide = u"notes:";
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> wideNotes(frame->getPropertyByName(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16)));
  EXPECT_NE(wideNotes, nullptr);
  // A different case or a lost colon is no match. rtype: and rpelcnt: are header records too, but
  // they are not offered as properties, so the lookup gives null for them.
  for (const char* other : {"Notes:", "notes", "rtype:", "rpelcnt:", ""})
    EXPECT_EQ(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(
                  frame->getPropertyByName(Oxel::AsciiStringBuffer(other))),
              nullptr)
        << other;
  EXPECT_EQ(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(7)), nullptr);
  EXPECT_EQ(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(6)), nullptr);
}

TEST(CalsRead, ThroughADescriptor) {
  CalsFormatCodec codec;
  Oxel::FileReadDescriptor d(widePath(fixtureDir() + "/im_noise_w33.cal"), &codec);
  EXPECT_EQ(d.getDataModel()->getDataModelType(), DataModelTypeBitonal);
  std::unique_ptr<Oxel::RowProviderInterface> rows(d.createRowProvider());
  const RasterTest::Pbm want = RasterTest::readPbm(fixtureDir() + "/im_noise_w33.pbm");
  Oxel::DataBuffer row(rows->getRowBytes());
  for (const Bytes& expected : want.rows) {
    rows->getNextRow(row);
    EXPECT_EQ(Bytes(row.getData(), row.getData() + expected.size()), expected);
  }
}

TEST(CalsRead, SizesOutsideTheirRangeAreCorrupt) {
  const ScratchDirectory dir;
  // Zero, negative, missing and non-numeric counts are tried, and values just past a limit:
  // 2147483648 is one above the largest 32-bit int, 1048577 one above the widest line accepted
  // below.
  const char* counts[] = {"rpelcnt: 000000, 000010", "rpelcnt: 000010, 000000",
                          "rpelcnt: -00010, 000010", "rpelcnt: 000010,-000010",
                          "rpelcnt: 2147483648, 000010", "rpelcnt: 000010, 2147483648",
                          "rpelcnt: 99999999999999999999999, 1", "rpelcnt: 1048577, 000001",
                          "rpelcnt:", "rpelcnt: x, y"};
  CalsFormatCodec codec;
  for (const char* count : counts) {
    const std::string path = dir.file("size.cal");
    RasterTest::writeFile(path, headerWith({{9, count}}));
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
    // Opening the file succeeds; the refusal comes from openFrame. If a frame were returned after
    // all, delete would free it and thrownCode would give -1, which fails the comparison.
    EXPECT_EQ(thrownCode([&] { delete file->openFrame(0); }), 8) << count;
  }
  // The widest line read, and the most lines, still make frames.
  for (const char* count : {"rpelcnt: 1048576, 000001", "rpelcnt: 000001, 2147483647"}) {
    const std::string path = dir.file("edge.cal");
    RasterTest::writeFile(path, headerWith({{9, count}}));
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    ASSERT_NE(frame, nullptr) << count;
  }
}

TEST(CalsRead, MissingFilesAndOtherFramesGiveNoFrame) {
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> missing(
      codec.openReadFileNoResolver(widePath("/nonexistent/none.cal")));
  // Opening a missing path still gives a file object; the failure appears as a null frame. The
  // same null answers a frame index other than 0, here 1 and -1.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->openFrame(0), nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(widePath(fixtureDir() + "/im_noise_w7.cal")));
  EXPECT_EQ(file->openFrame(1), nullptr);
  EXPECT_EQ(file->openFrame(-1), nullptr);
  EXPECT_EQ(file->getFrameCount(), 1);
  EXPECT_EQ(codec.openReadFile(static_cast<Oxel::DataStreamInterface*>(nullptr)), nullptr);
}

// Every cut of a file and pixel data of noise: frames refuse or rows end,
// with the library's errors only; a short header keeps the default records
// it did not replace.
TEST(CalsRead, DamagedFilesEndInTheLibrarysErrors) {
  const Bytes whole = RasterTest::readFile(fixtureDir() + "/im_noise_w33.cal");
  CalsFormatCodec codec;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TestCodecs::MemoryStream stream(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    // Stays null when openFrame throws, since the assignment is then not reached. The unique_ptr
    // below takes over a frame that was made.
    Oxel::ReadImageFileFrameInterface* raw = nullptr;
    const int code = thrownCode([&] { raw = file->openFrame(0); });
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(raw);
    if (!frame) {
      // A refusal must be an exception with code 8. A null frame without one would give -1 and
      // fail here.
      EXPECT_EQ(code, 8) << cut;
      continue;
    }
    int height = 0, width = 0;
    frame->getSize(height, width);
    // The pixel count is record 9, at byte 1024. A shorter cut holds none of it, so the default
    // "rpelcnt: 000001, 000001" applies and the width is 1.
    if (cut < 1024) {
      EXPECT_EQ(width, 1) << "the default record stays: " << cut;
    }
    thrownCode([&] { readRows(*frame); });
  }
  std::mt19937 random(1105);
  for (int round = 0; round < 200; ++round) {
    // The header stays whole and only the 64 bytes after it are noise, so the frame must open and
    // only the reading of rows meets the damage.
    Bytes noisy(whole.begin(), whole.begin() + CalsHeader::kBytes);
    for (int i = 0; i < 64; ++i) noisy.push_back(static_cast<std::uint8_t>(random()));
    TestCodecs::MemoryStream stream(noisy);
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    ASSERT_NE(frame, nullptr);
    thrownCode([&] { readRows(*frame); });
  }
}

// The four bytes read as bits: 1 and 1 are the two V0 codes, then 000000000001 twice is the
// block's end, which makes 2 + 24 = 26 bits, and six zero bits fill the last byte. One V0 codes a
// whole white row here because the line above it is white as well.
TEST(CalsRead, AnEarlyEndOfBlockEndsTheRows) {
  // Two rows of a 16-row image, then the end of the facsimile block.
  Bytes file = headerWith({{9, "rpelcnt: 000016, 000016"}});
  // V0 V0, then EOFB (two end-of-line codes), byte padded.
  for (std::uint8_t b : {0xC0, 0x04, 0x00, 0x40}) file.push_back(b);
  TestCodecs::MemoryStream stream(file);
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(read->openFrame(0));
  ASSERT_NE(frame, nullptr);
  const std::vector<Bytes> rows = readRows(*frame);
  // The end code must stop the rows before the declared 16, yet the two coded rows have to arrive;
  // the exact count between those bounds is left open. Sixteen pixels take two bytes, and zero
  // bits are white.
  EXPECT_LT(rows.size(), 16u);
  EXPECT_GE(rows.size(), 2u);
  for (const Bytes& row : rows) EXPECT_EQ(row, Bytes(2, 0));
}

}  // namespace
