// The GIF codec: identification, its fixed answers, the tool-made fixtures
// of tests/data/gif against the tools' decodes, and small hand-made files
// for the LZW and structure rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/gif/GifFormatCodec.h"
#include "codecs/native/gif/GifTestSupport.h"
#include "oxel/CodecTypes.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecTransparency.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/StringBuffer.h"

namespace {

using GifTest::GifBuilder;
using Rows = std::vector<std::vector<std::uint8_t>>;

// The stem is joined as given, so callers add the extension themselves: ".gif" for the picture,
// ".ppm" for the expected colours, ".alpha.pgm" for the expected transparency.
std::string fixture(const std::string& stem) { return GifTest::fixtureDir() + "/" + stem; }

// Opens frame 0 and lets go of the file object on return, so the frame has to work on its own
// afterwards. The codec is passed by reference and must outlive the frame; the tests declare it
// first for that reason.
std::unique_ptr<Oxel::ReadImageFileFrameInterface> openFrame(GifFormatCodec& codec,
                                                             const std::string& path) {
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  return std::unique_ptr<Oxel::ReadImageFileFrameInterface>(file->openFrame(0));
}

// Writes the bytes to a temporary file and reads them back through the whole codec, so the
// hand-made cases take the same path as real files. The result holds palette indexes, one vector
// per row, not colours.
Rows decodeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  GifFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp(name, bytes));
  return BmpTest::deliveredRows(*frame);
}

// ---- identification and fixed answers ------------------------------------------

TEST(GifIdentify, AnswersBySignature) {
  struct Case {
    const char* name;
    std::string bytes;
    IdentifyResult expected;
  };
  // The second case gives its length explicitly because the literal holds zero bytes: without the
  // 8 the string would end after "GIF89a" and repeat a plain signature. The rejected cases differ
  // in the version letter, in case or in length, so all six bytes have to match exactly.
  const Case cases[] = {
      {"gif87a", "GIF87a", IdentifyResultThisFormat},
      {"gif89a", std::string("GIF89a\0\0", 8), IdentifyResultThisFormat},
      {"gif89b", "GIF89b...", IdentifyResultNotThisFormat},
      {"lowercase", "gif89a", IdentifyResultNotThisFormat},
      {"short", "GIF89", IdentifyResultNotThisFormat},
      {"empty", "", IdentifyResultNotThisFormat},
  };
  GifFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = BmpTest::writeTemp(std::string(c.name) + ".gif",
                                                std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), c.expected);
  }
  // A path that cannot be opened gets the ordinary negative answer; identification does not throw
  // for it. The empty path behaves the same way.
  EXPECT_EQ(codec.identify(BmpTest::pathOf("/nonexistent/x.gif"), nullptr),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(BmpTest::pathOf(""), nullptr), IdentifyResultNotThisFormat);
  // The file on disk has a good signature, so only the kind of the specifier can cause the refusal
  // below.
  const std::string path = BmpTest::writeTemp("kind.gif", {'G', 'I', 'F', '8', '9', 'a'});
  Oxel::FileSpecifier description(BmpTest::pathOf(path).getName(), FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);
}

TEST(GifCodec, FixedAnswers) {
  GifFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  // The build number is checked as the return value; the variable passed for it is left unchecked.
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 1);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(codec.getCapabilities(), 1);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_FALSE(codec.supportsFeature(CodecFeatureDataStreams));
  // This answer is separate from what a frame carries: transparency is denied here, yet a frame
  // with a marked index still hands out a transparency property.
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  EXPECT_FALSE(codec.supportsProperty(PropertyKindTransparency, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 1);
  EXPECT_FALSE(codec.canCreateFile(BmpTest::pathOf(BmpTest::fixtureDir() + "/new.gif")));
  EXPECT_FALSE(codec.canWrite(Oxel::DataModel(SampleFormatUnsigned, DataType8Bit, 8), 1, 1));
  EXPECT_EQ(codec.createWriteFile(), nullptr);
}

// ---- fixtures against the tools' decodes ----------------------------------------

std::vector<std::string> referencedFixtures() {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(GifTest::fixtureDir())) {
    const std::filesystem::path& p = entry.path();
    // A .gif without a .ppm of the same stem has no reference decode and is skipped here; such
    // files can still be named directly by other tests. New fixtures join the suite by being
    // placed in the folder as a pair.
    if (p.extension() == ".gif" && std::filesystem::exists(fixture(p.stem().string() + ".ppm")))
      stems.push_back(p.stem().string());
  }
  // A directory is listed in no fixed order, so sorting keeps the order of the tests the same on
  // every machine.
  std::sort(stems.begin(), stems.end());
  return stems;
}

class GifFixture : public ::testing::TestWithParam<std::string> {};

// Compares in two steps: first the colours, with the palette applied, against the .ppm, then the
// transparency against the .alpha.pgm where there is one. Two different indexes of equal colour
// therefore pass the first step, since only the visible result counts.
TEST_P(GifFixture, MatchesTheToolsDecode) {
  const std::string stem = GetParam();
  GifFormatCodec codec;
  const std::string path = fixture(stem + ".gif");
  EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
  auto frame = openFrame(codec, path);
  EXPECT_EQ(frame->getDataModelType(), DataModelTypePalette);
  EXPECT_EQ(frame->getDataType(), DataType8Bit);
  EXPECT_EQ(frame->getBitsPerPixel(), 8);
  EXPECT_EQ(frame->getOrientation(), 0);
  const BmpTest::RgbImage want = BmpTest::readPnm(fixture(stem + ".ppm"));
  const BmpTest::RgbImage got = BmpTest::decodeFrame(*frame);
  // The sizes must agree before the loop, which uses positions of the expected picture to index
  // the decoded one.
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  int mismatches = 0;
  // The counter goes up for each wrong pixel but only the first three are reported, so a broken
  // decoder does not flood the log. The position is worked out from the flat index: with a width
  // of 97, index 100 is column 3 of row 1.
  for (std::size_t i = 0; i < want.pixels.size(); ++i)
    if (got.pixels[i] != want.pixels[i] && ++mismatches <= 3)
      ADD_FAILURE() << "pixel " << i % want.width << ", " << i / want.width;
  EXPECT_EQ(mismatches, 0);

  const std::string alphaPath = fixture(stem + ".alpha.pgm");
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
      frame->getProperty(PropertyKindTransparency));
  // A missing alpha file is itself an expectation: the picture has no transparent index, and the
  // frame must then return null rather than a property that is opaque throughout.
  if (!std::filesystem::exists(alphaPath)) {
    EXPECT_EQ(property, nullptr);
    return;
  }
  auto* transparency = dynamic_cast<Oxel::FormatCodecTransparency*>(property.get());
  ASSERT_NE(transparency, nullptr);
  // Alpha is kept per palette index, not per pixel, so it takes all 256 places and is looked up
  // through the delivered rows.
  std::uint8_t alpha[256];
  ASSERT_TRUE(transparency->getPaletteAlpha(alpha));
  const BmpTest::RgbImage wantAlpha = BmpTest::readPnm(alphaPath);
  const Rows rows = BmpTest::deliveredRows(*frame);
  // Only zero against non-zero is compared, because a GIF pixel is either fully transparent or not
  // transparent at all.
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      ASSERT_EQ(alpha[rows[y][x]] == 0, wantAlpha.at(y, x)[0] == 0) << x << ", " << y;
}

// The stem becomes part of the test name, and GoogleTest accepts only letters, digits and
// underscores there, so fixture files have to be named within that set.
INSTANTIATE_TEST_SUITE_P(Tools, GifFixture, ::testing::ValuesIn(referencedFixtures()),
                         [](const auto& info) { return info.param; });

// The descriptor builds its own colour model and row provider on top of the codec. Rows and
// palette taken straight from the frame serve as the expected values, so any difference comes from
// that layer.
TEST(GifFixtures, ReadThroughADescriptorAsThroughTheFrame) {
  GifFormatCodec codec;
  for (const char* stem : {"im_interlace_w13", "own_local16_w13", "pil_transparent_w21"}) {
    SCOPED_TRACE(stem);
    const std::string path = fixture(std::string(stem) + ".gif");
    auto frame = openFrame(codec, path);
    const Rows want = BmpTest::deliveredRows(*frame);
    Oxel::FileReadDescriptor descriptor(BmpTest::pathOf(path), &codec);
    const auto* model = dynamic_cast<const Oxel::RgbPaletteModel*>(descriptor.getDataModel());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getEntryCount(), frame->getPaletteSize());
    std::vector<std::uint8_t> palette(3 * static_cast<std::size_t>(frame->getPaletteSize()));
    frame->getPalette(frame->getPaletteSize(), palette.data());
    // The frame gives red, green and blue bytes in turn, while the model packs them with red
    // lowest: bytes 10, 20, 30 become 0x1E140A. The mask drops the top byte, which the frame's
    // palette has no counterpart for.
    for (int i = 0; i < model->getEntryCount(); ++i)
      EXPECT_EQ(model->getEntryTable()[i].value & 0xFFFFFF,
                palette[3 * i] | palette[3 * i + 1] << 8 | palette[3 * i + 2] << 16u);
    std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
    // The buffer takes its size from the provider, and only as many bytes as the expected row has
    // are compared, so a longer row buffer would not matter.
    Oxel::DataBuffer row(provider->getRowBytes());
    for (const auto& expected : want) {
      ASSERT_GT(provider->getRowsRemaining(), 0);
      provider->getNextRow(row);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), row.getData()));
    }
    // After exactly the expected number of rows nothing may remain; a provider with surplus rows
    // fails here.
    EXPECT_EQ(provider->getRowsRemaining(), 0);
  }
}

TEST(GifFixtures, ALocalTableOf16ReplacesA256EntryGlobalTable) {
  GifFormatCodec codec;
  // The reported size is that of the table in use for the image, so callers must ask for it and
  // not assume 256 entries.
  auto local = openFrame(codec, fixture("own_local16_w13.gif"));
  EXPECT_EQ(local->getPaletteSize(), 16);
  auto global = openFrame(codec, fixture("im_noise_w97.gif"));
  EXPECT_EQ(global->getPaletteSize(), 256);
}

TEST(GifFixtures, WithoutAnyTableThePaletteIsAGrayRamp) {
  GifFormatCodec codec;
  auto frame = openFrame(codec, fixture("own_notable_w13.gif"));
  ASSERT_EQ(frame->getPaletteSize(), 16);
  std::uint8_t palette[48];
  frame->getPalette(16, palette);
  // Sixteen entries spread over 0 to 255 give steps of 255 / 15 = 17. The division by 3 gives the
  // three bytes of an entry the same value: byte 4 belongs to entry 1 and is 17, byte 47 to entry
  // 15 and is 255.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(palette[i], 17 * (i / 3)) << i;
  // The missing table changes only the colours: the indexes must equal those of the fixture that
  // has one.
  auto source = openFrame(codec, fixture("im_pal16_w13.gif"));
  EXPECT_EQ(BmpTest::deliveredRows(*frame), BmpTest::deliveredRows(*source));
}

TEST(GifFixtures, DataCutShortEndsInIndex255) {
  GifFormatCodec codec;
  auto whole = openFrame(codec, fixture("im_noise_w97.gif"));
  auto cut = openFrame(codec, fixture("own_cut_w97.gif"));
  const Rows want = BmpTest::deliveredRows(*whole);
  const Rows got = BmpTest::deliveredRows(*cut);
  ASSERT_EQ(got.size(), want.size());
  std::size_t same = 0;
  bool cutSeen = false;
  // Walks the pixels in reading order and counts matches until the first difference. From there on
  // the flag stays set and every pixel must be 255, even where the whole picture happens to agree.
  // Lost pixels whose true value is 255 still count as matches while no difference has been met.
  for (std::size_t y = 0; y < got.size(); ++y)
    for (std::size_t x = 0; x < got[y].size(); ++x) {
      if (!cutSeen && got[y][x] == want[y][x]) {
        ++same;
        continue;
      }
      cutSeen = true;
      ASSERT_EQ(got[y][x], 255) << x << ", " << y;
    }
  // 3000 data bytes of codes below 12 bits hold well over 2000 pixels.
  EXPECT_GT(same, 2000u);
  // Without this a file that was not cut at all would pass, since every pixel would match.
  EXPECT_TRUE(cutSeen);
}

TEST(GifFixtures, AnEarlyEndCodeLeavesTheRestOfTheRowAndLaterRowsAlone) {
  GifFormatCodec codec;
  auto whole = openFrame(codec, fixture("im_noise_w97.gif"));
  auto ended = openFrame(codec, fixture("own_endcode_w97.gif"));
  const Rows want = BmpTest::deliveredRows(*whole);
  const Rows got = BmpTest::deliveredRows(*ended);
  // The end code follows pixel 1000: row 10, column 30.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(got[y], want[y]) << y;
  // 1000 = 10 * 97 + 30, so row 10 has 30 decoded pixels. The decoder writes nothing after the end
  // code, and the remaining columns still show what row 9 left in them. This differs from data
  // that simply run out, where 255 is filled in.
  for (int x = 0; x < 97; ++x)
    EXPECT_EQ(got[10][x], x < 30 ? want[10][x] : want[9][x]) << x;
  // Later rows get no pixels of their own and so repeat the mixed row 10 unchanged.
  for (std::size_t y = 11; y < got.size(); ++y) EXPECT_EQ(got[y], got[10]) << y;
}

// ---- hand-made files: LZW codes ----------------------------------------------------

// Minimum code size 2: clear 4, end 5, codes of 3 bits until 8 entries.
struct CodeCase {
  const char* name;
  // Pairs of code and bit count. The width is written by hand, so a case has to widen its codes
  // itself at the point where the decoder does.
  std::vector<std::pair<int, int>> codes;
  int width;
  // The expected indexes of the single row, one byte per pixel.
  std::vector<std::uint8_t> row;
};

class GifCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GifCodes, DecodeToTheRow) {
  const CodeCase& c = GetParam();
  // The builder's defaults supply the rest: one row, a global table of four colours and a minimum
  // code size of 2, which the codes of the cases are written for.
  GifBuilder b;
  b.width = c.width;
  b.codes = c.codes;
  const Rows rows = decodeBytes(std::string(c.name) + ".gif", b.build());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], c.row);
}

// The values 0 and 255 tell two endings apart: an end code at the very start leaves the row
// untouched at 0, while missing or impossible codes fill the rest with 255. In growsAndClears,
// code 2 adds entry 6 (1 2) and code 3 adds entry 7 (2 3), so the clear code needs 4 bits; it also
// resets the width, and the 0 after it is read in 3 bits again.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifCodes,
    ::testing::Values(
        // Code 6 is the next free code: the previous string and its first character.
        CodeCase{"nextFreeCode", {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, {1, 1, 1}},
        CodeCase{"definedString", {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {5, 3}}, 4, {2, 1, 2, 1}},
        // Codes read as after a clear when the data start without one.
        CodeCase{"noLeadingClear", {{1, 3}, {3, 3}, {6, 3}, {5, 3}}, 4, {1, 3, 1, 3}},
        CodeCase{"codePastTheNextFree", {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}, 3, {1, 255, 255}},
        CodeCase{"tableCodeAfterAClear", {{4, 3}, {6, 3}, {5, 3}}, 2, {255, 255}},
        CodeCase{"endCodeFirst", {{5, 3}}, 2, {0, 0}},
        CodeCase{"noData", {}, 2, {255, 255}},
        // Entries 6 and 7 fill the 3-bit codes: the clear code then comes in 4 bits.
        CodeCase{"growsAndClears",
                 {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {0, 3}, {5, 3}},
                 4, {1, 2, 3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifCodes, OneByteSubBlocksJoinCodesAcrossThem) {
  GifBuilder b;
  // Seven codes make 24 bits, hence three sub-blocks of one byte. Code 2 takes bits 6 to 8 and so
  // lies across the first two. The last string (2 1) would be pixels 6 and 7, but the row is 6
  // wide and its second pixel is dropped.
  b.width = 6;
  b.subBlockBytes = 1;
  b.codes = {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {3, 4}, {7, 4}, {5, 4}};
  // 1, 2, (1 2), 3, (2 1)
  EXPECT_EQ(decodeBytes("subblocks.gif", b.build())[0],
            (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 2}));
}

TEST(GifCodes, AStringRunsOnIntoTheNextRow) {
  GifBuilder b;
  b.width = 2;
  b.height = 2;
  // Code 6 arrives directly after the first 3, before its entry exists, so it means the previous
  // string plus that string's first character: 3 3. One pixel is already placed, which leaves room
  // for only half of the pair in row 0.
  b.codes = {{4, 3}, {3, 3}, {6, 3}, {1, 3}, {5, 3}};
  // 3, (3 3), 1: the pair spans the row boundary.
  EXPECT_EQ(decodeBytes("span.gif", b.build()),
            (Rows{{3, 3}, {3, 1}}));
}

TEST(GifCodes, InterlacedRowsComeOutInImageOrder) {
  // Ten rows of one pixel, stored as rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, each
  // pixel holding its row number.
  GifBuilder b;
  // GIF stores interlaced rows in four passes: every eighth from 0, every eighth from 4, every
  // fourth from 2, then every second from 1. For ten rows that gives 0 8, 4, 2 6 and 1 3 5 7 9.
  b.width = 1;
  b.height = 10;
  b.interlaced = true;
  // Row numbers up to 9 need 4 bits, which makes 16 the clear code and 17 the end code. The ten
  // pixels add entries 18 to 26, still below 32, so each code stays at 5 bits.
  b.minCodeSize = 4;
  // All sixteen colours are alike on purpose of no effect: the test compares indexes and never
  // looks at the palette.
  b.globalTable.assign(3 * 16, 7);
  b.codes.push_back({16, 5});
  for (int row : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) b.codes.push_back({row, 5});
  b.codes.push_back({17, 5});
  const Rows rows = decodeBytes("interlaced10.gif", b.build());
  ASSERT_EQ(rows.size(), 10u);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(rows[r][0], r);
}

TEST(GifCodes, IndexesPastTheColourCountReadOpaqueBlackThroughTheModel) {
  GifBuilder b;
  b.width = 2;
  b.globalTable = {10, 20, 30, 40, 50, 60};  // two entries, 1-bit codes
  // A minimum code size of 2 allows indexes 0 to 3 although the table has only two colours, so the
  // data can hold an index that has no entry.
  b.minCodeSize = 2;
  b.codes = {{4, 3}, {3, 3}, {0, 3}, {5, 3}};
  const std::string path = BmpTest::writeTemp("pastcount.gif", b.build());
  GifFormatCodec codec;
  Oxel::FileReadDescriptor descriptor(BmpTest::pathOf(path), &codec);
  const auto* model = dynamic_cast<const Oxel::RgbPaletteModel*>(descriptor.getDataModel());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->getEntryCount(), 2);
  // The model's table can be read past its entry count, and the places there must hold a defined
  // colour, since pixels can point at them.
  EXPECT_EQ(model->getEntryTable()[3].value, RgbaColor(0, 0, 0, 255).value);
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  Oxel::DataBuffer row(provider->getRowBytes());
  provider->getNextRow(row);
  // The index is delivered as stored; it is neither clamped to the table nor replaced by 0.
  EXPECT_EQ(row.getData()[0], 3);
}

// ---- structure ---------------------------------------------------------------------

TEST(GifStructure, TheLastMarkingGraphicControlGivesTheTransparentIndex) {
  struct Case {
    const char* name;
    // Whole extension blocks with introducer, label and terminator, written in this order before
    // the image.
    std::vector<std::vector<std::uint8_t>> extensions;
    int index;  // -1: no transparency
  };
  // Bit 0 of the packed byte says whether the index counts. In laterUnmarkedKeeps the second block
  // has 0x04, with bit 0 clear, so its 7 is ignored and the earlier 2 stays. The comment block
  // below holds 0x2C and 0x21 0xF9 as plain data: a reader that searched for those bytes instead
  // of stepping over sub-blocks by length would take them for an image or a graphic control.
  const Case cases[] = {
      {"marked", {GifTest::graphicControl(0x01, 5)}, 5},
      {"notMarked", {GifTest::graphicControl(0x00, 5)}, -1},
      {"laterUnmarkedKeeps", {GifTest::graphicControl(0x01, 2), GifTest::graphicControl(0x04, 7)}, 2},
      {"laterMarkedWins", {GifTest::graphicControl(0x01, 2), GifTest::graphicControl(0x01, 3)}, 3},
      // A comment and an application extension with several sub-blocks are skipped.
      {"afterOtherExtensions",
       {{0x21, 0xFE, 3, 'a', 0x2C, 'c', 2, 0x21, 0xF9, 0},
        {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0},
        GifTest::graphicControl(0x01, 1)},
       1},
  };
  GifFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifBuilder b;
    for (const auto& e : c.extensions) b.beforeImage.insert(b.beforeImage.end(), e.begin(), e.end());
    b.codes = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}};
    auto frame = openFrame(codec, BmpTest::writeTemp(std::string(c.name) + ".gif", b.build()));
    // The extensions must leave the pixel data alone, so the same indexes come out in each case.
    EXPECT_EQ(BmpTest::deliveredRows(*frame)[0], (std::vector<std::uint8_t>{1, 2, 3}));
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
        frame->getProperty(PropertyKindTransparency));
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(frame->getProperties());
    // Without a marked index both ways of asking must agree: no single property and an empty set.
    if (c.index < 0) {
      EXPECT_EQ(property, nullptr);
      EXPECT_EQ(all->getCount(), 0);
      continue;
    }
    auto* transparency = dynamic_cast<Oxel::FormatCodecTransparency*>(property.get());
    ASSERT_NE(transparency, nullptr);
    EXPECT_EQ(transparency->getType(), TransparencyPaletteAlpha);
    EXPECT_EQ(transparency->getAccess(), PropertyAccessReadOnly);
    EXPECT_FALSE(transparency->isRequired());
    std::uint8_t alpha[256];
    ASSERT_TRUE(transparency->getPaletteAlpha(alpha));
    // Exactly one place is transparent. In the first case that is index 5, which lies past the
    // four colours of the table and is still recorded.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(alpha[i], i == c.index ? 0 : 255) << i;
    EXPECT_EQ(all->getCount(), 1);
    ASSERT_NE(all->findByKind(PropertyKindTransparency), nullptr);
  }
}

TEST(GifStructure, FilesWithoutAnImageOrWithoutPixelsAreCorrupt) {
  GifBuilder noPixels;
  noPixels.width = 0;
  GifBuilder noRows;
  noRows.height = 0;
  std::vector<std::uint8_t> noImage = GifBuilder().build();
  // The signature takes 6 bytes, the screen descriptor 7 and four colours 12. What follows is a
  // comment extension and the trailer, so the file is well formed but has no image.
  noImage.resize(6 + 7 + 12);  // header and table only
  noImage.insert(noImage.end(), {0x21, 0xFE, 1, 'x', 0, 0x3B});
  std::vector<std::uint8_t> cutDescriptor = GifBuilder().build();
  // Five more bytes keep the image separator and the left and top position, and the file ends
  // before the width and height.
  cutDescriptor.resize(6 + 7 + 12 + 5);
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"noPixels", noPixels.build()},
      {"noRows", noRows.build()},
      {"noImage", noImage},
      {"cutDescriptor", cutDescriptor},
      {"signatureOnly", {'G', 'I', 'F', '8', '9', 'a'}},
  };
  GifFormatCodec codec;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = BmpTest::writeTemp(std::string(name) + ".gif", bytes);
    // Identification depends on the signature alone, so damaged files are still claimed as GIF and
    // the fault shows only when a frame is opened.
    EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
    std::unique_ptr<Oxel::ReadImageFileInterface> file(
        codec.openReadFileNoResolver(BmpTest::pathOf(path)));
    try {
      // Frees the frame if one is returned after all, so that a failing case does not also leak.
      delete file->openFrame(0);
      ADD_FAILURE() << "no exception";
    } catch (Oxel::FormatCodecException* e) {
      // The library throws pointers, so the handler takes charge of the object first and reads it
      // while the holder is in scope.
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), 8);
      EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Corrupt image file"));
    }
  }
}

TEST(GifStructure, AFileThatIsGoneCannotBeOpened) {
  GifFormatCodec codec;
  // Creating the file object succeeds even for a missing path. The error, with a message other
  // than the one for corrupt files, comes from opening the frame.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf("/nonexistent/x.gif")));
  try {
    delete file->openFrame(0);
    ADD_FAILURE() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Bad File name. Cannot open file."));
  }
}

TEST(GifStructure, ReadFileAndFrameAnswers) {
  GifFormatCodec codec;
  const std::string path = fixture("own_local16_w13.gif");
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  EXPECT_EQ(file->getCodec(), &codec);
  EXPECT_EQ(file->getFileCount(), 1);
  EXPECT_EQ(file->getFrameCount(), 1);
  // The requested index is not checked against the frame count: 3 still yields a frame, and it
  // reports index 1.
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(3));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getFrameIndex(), 1);
  EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
  EXPECT_FALSE(frame->supportsAccess(FrameAccessSubRegions));
  int height = 0, width = 0;
  frame->getSize(height, width);
  EXPECT_EQ(height, 7);
  EXPECT_EQ(width, 13);
  // At most the colour count is copied.
  std::vector<std::uint8_t> palette(3 * 20, 0xAB);
  // Room is offered for 20 entries but the table has 16, so 48 bytes are written and byte 48 must
  // keep its filler value.
  frame->getPalette(20, palette.data());
  EXPECT_EQ(palette[3 * 16], 0xAB);
  // The reopened file has to decode independently of the first one, whose frame is still open
  // here.
  std::unique_ptr<Oxel::ReadImageFileInterface> again(codec.reopenReadFile(*file));
  ASSERT_NE(again, nullptr);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> second(again->openFrame(0));
  EXPECT_EQ(BmpTest::deliveredRows(*second), BmpTest::deliveredRows(*frame));
  // A name that matches no codec text names no property.
  EXPECT_EQ(frame->getPropertyByName(Oxel::AsciiStringBuffer("transparency")), nullptr);
}

TEST(GifStructure, AnIteratorRestartsAndOutlivesItsFrame) {
  GifFormatCodec codec;
  auto frame = openFrame(codec, fixture("pil_interlace_w21.gif"));
  const Rows want = BmpTest::deliveredRows(*frame);
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  // The frame is gone before the first row is read, so the iterator must hold on to whatever it
  // needs from it.
  frame.reset();
  Oxel::DataBuffer row(rows->getRowBytes());
  for (int pass = 0; pass < 2; ++pass) {
    // Starting again after finish has to reset the decoder completely, including its code table
    // and its place in the file, or the second pass would differ.
    rows->start();
    for (std::size_t r = 0; r < want.size(); ++r) {
      rows->readRow(row);
      ASSERT_TRUE(std::equal(want[r].begin(), want[r].end(), row.getData())) << pass << " " << r;
      // The answer is true after the last row too, so it does not signal the end of the picture;
      // callers have to count the rows.
      EXPECT_TRUE(rows->nextRow());
    }
    rows->finish();
  }
}

}  // namespace
