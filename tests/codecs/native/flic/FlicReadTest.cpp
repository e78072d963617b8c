// The FLIC codec: identification, its fixed answers, the generated fixtures
// of tests/data/flic against ffmpeg's decode, the replay of each chunk type
// on hand-made files, and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/flic/FlicFormatCodec.h"
#include "oxel/CodecTypes.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/OutsideTools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

std::string fixtureDir() {
  return OutsideTools::fixtureDir("flic");
}

// Low byte first, as the file stores its numbers: 0xAF12 goes out as 0x12, 0xAF. Bits above the
// low 16 are dropped.
void put16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk of that type: its size (padded to even), type and payload.
Bytes chunk(int type, Bytes payload) {
  // The pad byte goes in before the size is worked out, so the size field counts it: three payload
  // bytes give a chunk of size 10, not 9.
  if (payload.size() % 2) payload.push_back(0);
  Bytes out;
  put32(out, static_cast<std::uint32_t>(6 + payload.size()));
  put16(out, type);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The frame's 16-byte header is its size, type, subchunk count and eight zero bytes, and the size
// covers header and body together. A negative count stores the real number of subchunks; another
// value lets a caller store a count that differs from it.
Bytes frameChunk(const std::vector<Bytes>& subchunks, int count = -1) {
  Bytes body;
  for (const Bytes& s : subchunks) body.insert(body.end(), s.begin(), s.end());
  Bytes out;
  put32(out, static_cast<std::uint32_t>(16 + body.size()));
  put16(out, 0xF1FA);
  put16(out, count < 0 ? static_cast<int>(subchunks.size()) : count);
  out.resize(out.size() + 8, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Builds a whole file in memory: a 128-byte header followed by the chunks in the order given. The
// chunks are not checked, so callers can put damaged ones or ones of other types at the top level.
Bytes flic(int width, int height, const std::vector<Bytes>& chunks, int frames = 1,
           int magic = 0xAF12) {
  Bytes out;
  // The leading size field stays 0 whatever the real length, so tests built on this pass only with
  // a reader that does not limit itself by that field.
  put32(out, 0);
  put16(out, magic);
  put16(out, frames);
  put16(out, width);
  put16(out, height);
  // Fills the header up to 128 bytes with zeros; only the first 12 carry values.
  out.resize(128, 0);
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// The file object is destroyed on return while the frame lives on, so each test that uses this
// also relies on a frame not needing its file any more. The codec belongs to the caller and is
// declared before the frame, so it is destroyed after it.
std::unique_ptr<Oxel::ReadImageFileFrameInterface> openFrame(FlicFormatCodec& codec,
                                                             const std::string& path) {
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  return std::unique_ptr<Oxel::ReadImageFileFrameInterface>(file->openFrame(0));
}

// The frame's rows of pixels, as a flat list top row first.
Bytes pixelsOf(const std::string& name, const Bytes& file) {
  FlicFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp(name, file));
  Bytes out;
  for (const Bytes& row : BmpTest::deliveredRows(*frame)) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// Reads the palette after frame 0 has been opened, as 256 entries of three bytes: entry n starts
// at byte 3 * n.
Bytes paletteOf(const std::string& name, const Bytes& file) {
  FlicFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp(name, file));
  Bytes out(768);
  frame->getPalette(256, out.data());
  return out;
}

// ---- identification and fixed answers ------------------------------------------

TEST(FlicIdentify, AnswersByTheMagicAtOffset4) {
  struct Case {
    const char* name;
    Bytes bytes;
    IdentifyResult expected;
  };
  // The magic is stored low byte first, so 0x12, 0xAF reads as 0xAF12. The "flc" case starts with
  // nines to show that the size field plays no part, and "short" ends one byte before the magic is
  // complete.
  const Case cases[] = {
      {"fli", {0, 0, 0, 0, 0x11, 0xAF}, IdentifyResultThisFormat},
      {"flc", {9, 9, 9, 9, 0x12, 0xAF, 1, 2}, IdentifyResultThisFormat},
      {"af13", {0, 0, 0, 0, 0x13, 0xAF}, IdentifyResultNotThisFormat},
      {"swapped", {0, 0, 0, 0, 0xAF, 0x12}, IdentifyResultNotThisFormat},
      {"short", {0, 0, 0, 0, 0x12}, IdentifyResultNotThisFormat},
      {"empty", {}, IdentifyResultNotThisFormat},
  };
  FlicFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file gets the same extension, so a difference in the answers can only come from the
    // bytes.
    const std::string path = BmpTest::writeTemp(std::string(c.name) + ".flc", c.bytes);
    EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), c.expected);
  }
  // A file that cannot be opened, or an empty path, is answered with "not this format" and not
  // with an exception.
  EXPECT_EQ(codec.identify(BmpTest::pathOf("/nonexistent/x.flc"), nullptr),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(BmpTest::pathOf(""), nullptr), IdentifyResultNotThisFormat);
  // The file has a valid magic, but the specifier is of the description kind and holds just its
  // name, so the codec must refuse it without regard to the content.
  const std::string path = BmpTest::writeTemp("kind.flc", {0, 0, 0, 0, 0x12, 0xAF});
  Oxel::FileSpecifier description(BmpTest::pathOf(path).getName(), FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);
}

TEST(FlicCodec, FixedAnswers) {
  FlicFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(codec.getCapabilities(), 1);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_FALSE(codec.supportsFeature(CodecFeatureDataStreams));
  EXPECT_FALSE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 2);
  // Asking must not create the file as a side effect. A new.flc left behind here would also be
  // picked up by fixtures() as one more case in the next run.
  EXPECT_FALSE(codec.canCreateFile(BmpTest::pathOf(fixtureDir() + "/new.flc")));
  EXPECT_FALSE(std::filesystem::exists(fixtureDir() + "/new.flc"));
  EXPECT_FALSE(codec.canWrite(Oxel::DataModel(SampleFormatUnsigned, DataType8Bit, 8), 1, 1));
  EXPECT_EQ(codec.createWriteFile(), nullptr);
}

// ---- fixtures against ffmpeg -------------------------------------------------------

std::vector<std::string> fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixtureDir())) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".fli" || ext == ".flc") names.push_back(entry.path().filename().string());
  }
  // The order of a directory listing is unspecified; sorting keeps the order of the generated
  // tests the same on each machine.
  std::sort(names.begin(), names.end());
  return names;
}

// The parameter is a fixture's file name without its directory.
class FlicFixture : public ::testing::TestWithParam<std::string> {};

// Checks the frame's fixed properties, then turns it into RGB and compares it with the .ppm file
// of the same base name. Both extensions are four characters long, so cutting four off the name
// leaves the base.
TEST_P(FlicFixture, MatchesFfmpegsDecode) {
  const std::string name = GetParam();
  const std::string path = fixtureDir() + "/" + name;
  FlicFormatCodec codec;
  EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), IdentifyResultThisFormat);
  auto frame = openFrame(codec, path);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getFrameIndex(), 0);
  EXPECT_EQ(frame->getDataModelType(), DataModelTypePalette);
  EXPECT_EQ(frame->getDataType(), DataType8Bit);
  EXPECT_EQ(frame->getBitsPerPixel(), 8);
  EXPECT_EQ(frame->getPaletteSize(), 256);
  EXPECT_EQ(frame->getOrientation(), 0);
  const BmpTest::RgbImage got = BmpTest::decodeFrame(*frame);
  const BmpTest::RgbImage want =
      BmpTest::readPnm(fixtureDir() + "/" + name.substr(0, name.size() - 4) + ".ppm");
  // The sizes must agree before the pixels are compared, because the loop below indexes both
  // images by the expected one's length. An ASSERT stops here where an EXPECT would go on and read
  // out of range.
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  // ffmpeg widens 6-bit palette values to 8 bits; this reader shifts them by 2.
  const int mask = name.find("c64") != std::string::npos ? 0xFC : 0xFF;
  // The mask brings ffmpeg's widened values down to the shifted ones: 63 is 255 there and 252
  // here, and 255 & 0xFC is 252. Each differing component is counted, but only the first three are
  // reported, so a badly decoded image does not flood the output.
  int mismatches = 0;
  for (std::size_t i = 0; i < want.pixels.size(); ++i)
    for (int c = 0; c < 3; ++c)
      if (got.pixels[i][c] != (want.pixels[i][c] & mask) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << i % want.width << ", " << i / want.width;
  EXPECT_EQ(mismatches, 0);
}

// The fixtures are listed when the tests are registered, before the first one runs, so a missing
// directory stops the program there and not inside a test.
INSTANTIATE_TEST_SUITE_P(Generated, FlicFixture, ::testing::ValuesIn(fixtures()),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names. The dot is replaced and the extension kept, so a .fli and a
                           // .flc with the same base name still get different test names.
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

TEST(FlicFile, ReportsTheHeadersFrameCountButOpensOnlyFrame0) {
  FlicFormatCodec codec;
  // The header claims ten frames although a single one follows, which shows that the count is
  // taken from the header and not found by scanning the chunks.
  const std::string path = BmpTest::writeTemp(
      "ten.flc", flic(2, 2, {frameChunk({chunk(16, {1, 2, 3, 4})})}, 10));
  std::unique_ptr<Oxel::ReadImageFileInterface> file(
      codec.openReadFileNoResolver(BmpTest::pathOf(path)));
  EXPECT_EQ(file->getCodec(), &codec);
  EXPECT_EQ(file->getFrameCount(), 10);
  EXPECT_EQ(file->getFileCount(), 1);
  // An index other than 0 gives null and no exception, even for frame 1, which the header's count
  // includes.
  EXPECT_EQ(file->openFrame(1), nullptr);
  EXPECT_EQ(file->openFrame(-1), nullptr);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
  EXPECT_FALSE(frame->supportsAccess(FrameAccessSubRegions));
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->getCount(), 0);
  EXPECT_EQ(frame->getProperty(PropertyKindCorrelation), nullptr);
  EXPECT_EQ(frame->getPropertyByName(Oxel::AsciiStringBuffer("")), nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> again(codec.reopenReadFile(*file));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getFrameCount(), 10);

  // These eight bytes hold the magic and a frame count of 3, but the header is incomplete. The
  // file still opens, and it answers 0 frames instead of the 3 it could have read.
  const std::string shortHeader = BmpTest::writeTemp("shortheader.flc", {0, 0, 0, 0, 0x12, 0xAF, 3, 0});
  std::unique_ptr<Oxel::ReadImageFileInterface> cut(
      codec.openReadFileNoResolver(BmpTest::pathOf(shortHeader)));
  EXPECT_EQ(cut->getFrameCount(), 0);
}

// ---- chunk replay --------------------------------------------------------------------

TEST(FlicPalette, SixBitValuesAreShiftedAndPacketsSkipAndStopAt256) {
  Bytes six;
  // A palette chunk starts with its packet count; each packet is a number of entries to skip, a
  // number of entries to set and their colours. The skip counts from the entry after the last one
  // set: entry 1 leaves the position at 2, and skipping 2 more leads to entry 4. The values are
  // shifted left by 2, so 63, 0, 32 become 252, 0, 128.
  put16(six, 2);
  six.insert(six.end(), {1, 1, 63, 0, 32});  // skip 1: entry 1
  six.insert(six.end(), {2, 1, 1, 2, 3});    // skip 2 more: entry 4
  const Bytes p = paletteOf("six.flc", flic(1, 1, {frameChunk({chunk(11, six)})}));
  EXPECT_EQ(Bytes(p.begin() + 3, p.begin() + 6), (Bytes{252, 0, 128}));
  EXPECT_EQ(Bytes(p.begin() + 12, p.begin() + 15), (Bytes{4, 8, 12}));
  // Entry 0 was skipped over and keeps its initial black.
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{0, 0, 0}));

  // Type 4 holds 8-bit values, which are taken as they are. The first packet fills the table and
  // leaves the position at 256; the second would start at 506. Were that position to wrap at 256,
  // it would land on entry 250 and overwrite the red values checked below with 1.
  Bytes all;
  put16(all, 2);
  all.push_back(0);
  all.push_back(0);  // count 0: 256 entries
  for (int i = 0; i < 256; ++i) all.insert(all.end(), {static_cast<std::uint8_t>(i), 7, 9});
  all.insert(all.end(), {250, 10});  // past the table: cut at entry 255
  for (int i = 0; i < 10; ++i) all.insert(all.end(), {1, 1, 1});
  const Bytes q = paletteOf("eight.flc", flic(1, 1, {frameChunk({chunk(4, all)})}));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(q[3 * i], i) << i;
}

// The name serves both as the temporary file's name and as the test's name, so it must be unique
// and made of letters and digits. The pixels are the whole image, width times height bytes, top
// row first.
struct ReplayCase {
  const char* name;
  int width;
  int height;
  std::vector<Bytes> subchunks;
  Bytes pixels;
};

class FlicReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(FlicReplay, DrawsThePixels) {
  const ReplayCase& c = GetParam();
  // Each case is a file with a single frame, so its delta chunks draw over the zeros of a new
  // image or over what an earlier subchunk of the same frame drew.
  EXPECT_EQ(pixelsOf(std::string(c.name) + ".flc", flic(c.width, c.height, {frameChunk(c.subchunks)})),
            c.pixels);
}

Bytes words(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) put16(out, v);
  return out;
}
// Takes its first argument by value, so the pieces can be joined in nested calls without changing
// the ones passed in.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, FlicReplay,
    ::testing::Values(
        // Byte run: the stored packet count is ignored; 3 repeats 7, -2 copies 1, 2.
        ReplayCase{"byteRun", 5, 1, {chunk(15, {0, 3, 7, 0xFE, 1, 2})}, {7, 7, 7, 1, 2}},
        // A run past the width is cut at the line; a count of 0 draws nothing.
        ReplayCase{"byteRunCut", 3, 2, {chunk(15, {9, 0, 1, 5, 4, 1, 0x7F, 6})}, {4, 4, 4, 6, 6, 6}},
        ReplayCase{"copyShort", 2, 2, {chunk(16, {1, 2, 3})}, {1, 2, 3, 0}},
        ReplayCase{"blackAfterCopy", 2, 1, {chunk(16, {1, 2}), chunk(13, {})}, {0, 0}},
        // Byte delta from line 1: skip 1, copy 2; then skip 0, repeat 9 twice
        // past the width.
        ReplayCase{"byteDelta", 3, 3,
                   {chunk(16, Bytes(9, 1)), chunk(12, cat(words({1, 2}), {1, 1, 2, 5, 6, 1, 1, 0xFE, 9}))},
                   {1, 1, 1, 1, 5, 6, 1, 9, 9}},
        ReplayCase{"byteDeltaPastTheHeight", 2, 2, {chunk(12, cat(words({2, 1}), {1, 0, 1, 5}))}, {0, 0, 0, 0}},
        // Word delta: two lines with packets, the first skipping a line
        // (0xFFFF = -1) and setting the last pixel; copy one word, repeat one twice.
        ReplayCase{"wordDelta", 5, 3,
                   {chunk(7, cat(words({2, 0xFFFF, 0x8000 | 9, 1}),
                                 cat({1, 1, 3, 4}, cat(words({1}), {0, 0xFE, 5, 6}))))},
                   {0, 0, 0, 0, 0, 0, 3, 4, 0, 9, 5, 6, 5, 6, 0}},
        // A word with top bits 01 ends the chunk; what was drawn stays.
        ReplayCase{"wordDeltaUndefinedWord", 2, 2,
                   {chunk(7, cat(words({2, 1}), cat({0, 1, 7, 8}, words({0x4000, 1}))))},
                   {7, 8, 0, 0}},
        ReplayCase{"wordDeltaSkipPastTheHeight", 2, 2,
                   {chunk(7, words({1, 0xFFFD, 1, 0x0100, 0x0807}))}, {0, 0, 0, 0}},
        // Chunks after one of size below 6 are not read.
        ReplayCase{"tinySubchunk", 2, 1,
                   {chunk(16, {1, 2}), {3, 0, 0, 0, 13, 0}, chunk(16, {5, 5})}, {1, 2}},
        ReplayCase{"unknownTypeSkipped", 2, 1, {chunk(16, {1, 2}), chunk(18, {0, 0, 0, 0}), chunk(12, cat(words({0, 1}), {1, 1, 1, 4}))},
                   {1, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlicChunks, ChunksBeforeTheFirstFrameAreSkippedAndLaterFramesIgnored) {
  // The copy chunk with the nines stands outside a frame and must not be drawn, although the same
  // type inside one is. The header's frame count is 0, which does not stop frame 0 from opening.
  const Bytes file = flic(2, 1,
                          {chunk(0xF100, {1, 2, 3, 4}), chunk(16, {9, 9}),
                           frameChunk({chunk(16, {1, 2})}), frameChunk({chunk(16, {3, 4})})},
                          0);
  EXPECT_EQ(pixelsOf("prefix.flc", file), (Bytes{1, 2}));
}

TEST(FlicChunks, AChunkPastItsFrameOrTheFileIsCutThereAndIsTheLast) {
  // The chunk's true size is 10, and changing the low byte makes it 100. Cut at the frame's end,
  // it also swallows the type 13 chunk that follows; were that one still replayed, the pixels
  // would all be 0.
  Bytes longCopy = chunk(16, {1, 2, 3, 4});
  longCopy[0] = 100;  // claims more than the frame holds
  Bytes frame = frameChunk({longCopy, chunk(13, {})});
  EXPECT_EQ(pixelsOf("cutchunk.flc", flic(2, 2, {frame})), (Bytes{1, 2, 3, 4}));
  Bytes file = flic(3, 2, {frameChunk({chunk(16, {1, 2, 3, 4, 5, 6})})});
  // Removes the last three pixel bytes, while the frame and its chunk still state their full
  // sizes. The bytes that remain are drawn and the rest of the image stays 0.
  file.resize(file.size() - 3);
  EXPECT_EQ(pixelsOf("truncated.flc", file), (Bytes{1, 2, 3, 0, 0, 0}));
}

TEST(FlicChunks, AFrameWhoseHeaderCannotBeReadIsCorrupt) {
  FlicFormatCodec codec;
  // The width and height lie within the 100 bytes that remain, so this case fails for the length
  // of the header alone.
  Bytes shortHeader = flic(2, 2, {});
  shortHeader.resize(100);
  const std::pair<const char*, Bytes> cases[] = {
      {"shortHeader", shortHeader}, {"width0", flic(0, 2, {})}, {"height0", flic(2, 0, {})}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Opening the file must succeed even for these headers; the error is expected only when the
    // frame is opened.
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(
        BmpTest::pathOf(BmpTest::writeTemp(std::string(name) + ".flc", bytes))));
    try {
      // The delete only matters when no exception comes: it frees the frame before the failure is
      // recorded.
      delete file->openFrame(0);
      ADD_FAILURE() << "no exception";
    } catch (Oxel::FormatCodecException* e) {
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), 8);
      EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Corrupt image file"));
    }
  }
}

TEST(FlicRows, AnIteratorOutlivesItsFrameAndCopiesNothingPastTheLastRow) {
  FlicFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp(
                                    "outlive.flc", flic(2, 2, {frameChunk({chunk(16, {1, 2, 3, 4})})})));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  // From here on both the file and the frame are gone, so the iterator must keep alive whatever it
  // reads from.
  frame.reset();
  EXPECT_EQ(rows->getNumRows(), 2);
  EXPECT_EQ(rows->getNumColumns(), 2);
  EXPECT_EQ(rows->getRowBytes(), 2);
  Oxel::DataBuffer row(2);
  rows->start();
  rows->readRow(row);
  EXPECT_EQ(Bytes(row.getData(), row.getData() + 2), (Bytes{1, 2}));
  EXPECT_TRUE(rows->nextRow());
  rows->readRow(row);
  EXPECT_EQ(Bytes(row.getData(), row.getData() + 2), (Bytes{3, 4}));
  // Moving past the last row still answers true, so the return value cannot be used to detect the
  // end; callers have to count rows with getNumRows().
  EXPECT_TRUE(rows->nextRow());
  // 0xEE is not a pixel of this image, so it survives only if the read past the end leaves the
  // buffer alone.
  row.getData()[0] = 0xEE;
  rows->readRow(row);
  EXPECT_EQ(row.getData()[0], 0xEE);
  rows->finish();
}

TEST(FlicHostile, AHugeFrameCostsOnlyTheRowsDrawn) {
  // 65535 x 65535 pixels, one line drawn.
  const Bytes file =
      flic(65535, 65535, {frameChunk({chunk(12, cat(words({3, 1}), {1, 0, 2, 7, 8}))})});
  // At one byte per pixel the full image would take more than 4 GB. Opening it must therefore not
  // allocate the whole, and rows that were not drawn have to come out as zeros.
  FlicFormatCodec codec;
  auto frame = openFrame(codec, BmpTest::writeTemp("huge.flc", file));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  for (int r = 0; r < 5; ++r) {
    rows->readRow(row);
    EXPECT_EQ(row.getData()[0], r == 3 ? 7 : 0) << r;
    EXPECT_EQ(row.getData()[1], r == 3 ? 8 : 0) << r;
    rows->nextRow();
  }
}

// Cuts each fixture at each possible length, from 0 bytes to the whole file. A cut either is not
// identified, raises the codec's exception or delivers all its rows; another kind of exception is
// not caught and fails the test.
TEST(FlicHostile, EveryCutOfAFileReadsOrIsCorrupt) {
  FlicFormatCodec codec;
  for (const char* name : {"flc_prefix_deltas_w64.flc", "fli_c64_byterun_w13.fli"}) {
    SCOPED_TRACE(name);
    std::ifstream in(fixtureDir() + "/" + name, std::ios::binary);
    const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A fixture that cannot be opened reads as empty, and the loop would then have almost nothing
    // to test.
    ASSERT_FALSE(whole.empty());
    int read = 0;
    for (std::size_t n = 0; n <= whole.size(); ++n) {
      // A new name for each cut: emptying a written file makes the file system flush it.
      const std::string path = BmpTest::writeTemp(
          std::string(name) + "_cut" + std::to_string(n),
          Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      // Cuts shorter than six bytes lack the complete magic and are passed over.
      if (codec.identify(BmpTest::pathOf(path), nullptr) != IdentifyResultThisFormat) continue;
      std::unique_ptr<Oxel::ReadImageFileInterface> file(
          codec.openReadFileNoResolver(BmpTest::pathOf(path)));
      try {
        std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
        // Opening alone is not enough: fetching the rows also runs the code that delivers pixels
        // from a cut chunk.
        BmpTest::deliveredRows(*frame);
        ++read;
      } catch (Oxel::FormatCodecException* e) {
        Oxel::CaughtException owned(e);
        // Only a cut inside the 128-byte header may raise; from there on, missing data has to be
        // tolerated.
        EXPECT_LT(n, 128u);
      }
    }
    // The lengths from 128 up to and including the full size must be readable, which makes size -
    // 128 + 1. A file of 200 bytes would give 73. A shorter cut that was read by mistake would
    // also upset this count.
    EXPECT_EQ(read, static_cast<int>(whole.size()) - 127);
  }
}

}  // namespace
