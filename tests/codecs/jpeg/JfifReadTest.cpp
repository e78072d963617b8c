// Reading JPEG frames: tool-made fixtures against djpeg's and ImageMagick's
// decodes, batches, densities, comments, iterators, streams and damaged data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JfifRowIterator.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "core/codec/TestCodec.h"
#include "oxel/CodecStrings.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/StringBuffer.h"
#include "platform/TestPaths.h"

namespace {

using namespace JpegTest;

// Code of the FormatCodecException the call raises; -1 for none.
template <class Call>
int codecErrorOf(Call&& call) {
  try {
    call();
    return -1;
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    // The text is checked here, so callers only compare the code. Exceptions of other types are
    // not caught and fail the test that made the call.
    EXPECT_TRUE(stringBuffersEqual(e->getMessage(), Oxel::AsciiStringBuffer("Corrupt image file")));
    return e->getCode();
  }
}

// The kind is the data model the frame must report, and the expected data type and bits per pixel
// are derived from it.
struct ReferenceCase {
  const char* file;
  const char* reference;
  int kind;
  int tolerance;  // largest sample difference allowed
};

class JfifReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(JfifReferenceTest, RowsMatchTheReference) {
  const ReferenceCase& c = GetParam();
  auto opened = openPath(fixture(c.file));
  ASSERT_NE(opened->frame, nullptr);
  EXPECT_EQ(opened->frame->getDataModelType(), c.kind);
  // A colour frame reports the 32-bit data type but 24 bits per pixel, while gray has 8 bits for
  // both.
  EXPECT_EQ(opened->frame->getDataType(), c.kind == DataModelTypeGray ? DataType8Bit : DataType32Bit);
  EXPECT_EQ(opened->frame->getBitsPerPixel(), c.kind == DataModelTypeGray ? 8 : 24);
  const Image got = decodeFrame(*opened->frame);
  Image want = readPnm(fixture(c.reference));
  // Size and channels are asserted first, because the loop below indexes the reference by the
  // length of the decoded samples.
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.channels, want.channels);
  int worst = 0;
  // Keeps the single largest difference, so one bad sample is enough to fail. A tolerance of 0
  // demands identical samples.
  for (std::size_t i = 0; i < got.samples.size(); ++i)
    worst = std::max(worst, std::abs(got.samples[i] - want.samples[i]));
  EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JfifReferenceTest,
    ::testing::Values(ReferenceCase{"rgb_w13.jpg", "rgb_w13.ppm", DataModelTypeRgb, 0},
                      ReferenceCase{"gray_w7.jpg", "gray_w7.pgm", DataModelTypeGray, 0},
                      ReferenceCase{"progressive_w13.jpg", "progressive_w13.ppm", DataModelTypeRgb, 0},
                      ReferenceCase{"cmyk_w5.jpg", "cmyk_w5.ppm", DataModelTypeRgb, 0},
                      // ImageMagick's own decode and conversion of the same file.
                      ReferenceCase{"cmyk_w5.jpg", "cmyk_w5_im.ppm", DataModelTypeRgb, 8}),
    [](const auto& info) {
      // Named after the reference because cmyk_w5.jpg is used twice and gtest needs unique names:
      // "cmyk_w5_im.ppm" becomes cmyk_w5_im.
      std::string name = info.param.reference;
      return name.substr(0, name.find('.'));
    });

// The lines of every batch the iterator decodes.
std::vector<int> batchesOf(const std::string& file) {
  auto opened = openPath(fixture(file));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(opened->frame->createRowIterator());
  // The batch size is asked from the concrete iterator class, so the general interface pointer has
  // to be cast.
  auto* jfif = dynamic_cast<JfifRowIterator*>(rows.get());
  std::vector<int> batches;
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  // The first batch is noted right after start, before a row is read.
  batches.push_back(jfif->batchLines());
  int inBatch = 0;
  for (int r = 0; r < rows->getNumRows(); ++r) {
    rows->readRow(row);
    // The last row of a batch has been read, so the step to the next row enters a new batch, whose
    // size is noted after nextRow. With ten rows, sizes are noted at the start and after the
    // fourth and eighth rows, giving 4, 4 and 2. No step is made after the final row.
    if (++inBatch == batches.back() && r + 1 < rows->getNumRows()) {
      rows->nextRow();
      batches.push_back(jfif->batchLines());
      inBatch = 0;
    } else if (r + 1 < rows->getNumRows()) {
      rows->nextRow();
    }
  }
  rows->finish();
  return batches;
}

TEST(JfifRowIteratorTest, DecodesFourLinesAtATimeAndCmykOneLine) {
  // The sizes add up to the ten rows of the picture, so the last batch is a short one.
  EXPECT_EQ(batchesOf("rgb_w13.jpg"), (std::vector<int>{4, 4, 2}));
  EXPECT_EQ(batchesOf("cmyk_w5.jpg"), (std::vector<int>{1, 1, 1}));
}

TEST(JfifRowIteratorTest, ReadRowPastTheEndGivesZeros) {
  auto opened = openPath(fixture("gray_w7.jpg"));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(opened->frame->createRowIterator());
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  // Here nextRow follows the last row too, which leaves the iterator one past the end.
  for (int r = 0; r < rows->getNumRows(); ++r) {
    rows->readRow(row);
    rows->nextRow();
  }
  // Fills the buffer with another value first, so the zeros found below must have been written by
  // readRow.
  std::memset(row.getData(), 0xAB, static_cast<std::size_t>(row.getSize()));
  rows->readRow(row);
  // One gray byte for each of the seven pixels in a row.
  EXPECT_EQ(Bytes(row.getData(), row.getData() + row.getSize()), Bytes(7, 0));
  rows->finish();
}

TEST(JfifRowIteratorTest, FinishDecodesTheRowsLeft) {
  auto opened = openPath(fixture("rgb_w13.jpg"));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(opened->frame->createRowIterator());
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  // Only the first row is read, so finish is called with the rest of the picture still to come and
  // must not raise an error.
  rows->readRow(row);
  EXPECT_NO_THROW(rows->finish());
}

TEST(JfifRowIteratorTest, LaterIteratorsRewindAndReadAgain) {
  auto opened = openPath(fixture("rgb_w13.jpg"));
  const Image first = decodeFrame(*opened->frame);
  const Image second = decodeFrame(*opened->frame);
  EXPECT_EQ(first, second);
  // Two decodes could be equal and both wrong, so the result is also held against the reference.
  EXPECT_EQ(first, readPnm(fixture("rgb_w13.ppm")));
}

TEST(JfifStreamTest, ReadsAStreamAndRewindsItForLaterIterators) {
  // Declared before the file and the frames, so the stream outlives the objects that read from it.
  TestCodecs::MemoryStream stream(readBytes(fixture("rgb_w13.jpg")));
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  const Image want = readPnm(fixture("rgb_w13.ppm"));
  EXPECT_EQ(decodeFrame(*frame), want);
  // The first decode left the stream behind the image data, so this one works only if the stream
  // is set back.
  EXPECT_EQ(decodeFrame(*frame), want);
  // A second frame reads the header from the start again.
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> again(file->openFrame(0));
  EXPECT_EQ(decodeFrame(*again), want);
  EXPECT_EQ(file->openFrame(1), nullptr);
  // A file opened over a stream has no name to report.
  EXPECT_EQ(file->getFileSpecifier()->getKind(), FileSpecifierNone);
}

TEST(JfifStreamTest, EmptyStreamIsCorrupt) {
  TestCodecs::MemoryStream stream;
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  // Only openFrame is inside the checked call, so the error has to come from there and not from
  // openReadFile. The delete frees a frame that is returned against expectation.
  EXPECT_EQ(codecErrorOf([&] { delete file->openFrame(0); }), 8);
}

// A stream or file cut inside the scan data decodes as far as the data go,
// as djpeg decodes it.
TEST(JfifStreamTest, TruncatedDataDecodesAsFarAsItGoes) {
  const Image whole = readPnm(fixture("rgb_w13.ppm"));
  TestCodecs::MemoryStream stream(readBytes(fixture("truncated_w13.jpg")));
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  // The same cut data is decoded over a stream and then over a file, as the two sources must fill
  // in the missing part alike.
  const Image fromStream = decodeFrame(*frame);
  auto opened = openPath(fixture("truncated_w13.jpg"));
  const Image fromFile = decodeFrame(*opened->frame);
  EXPECT_EQ(fromStream, fromFile);
  EXPECT_EQ(fromStream, readPnm(fixture("truncated_w13.ppm")));
  // Makes sure the cut really changes the picture, or the comparisons above would say nothing
  // about missing data.
  EXPECT_NE(fromStream, whole);
}

TEST(JfifReadFileTest, UnreadableFileGivesAnEmptyFrame) {
  auto opened = openPath(tempPath("missing.jpg"));
  ASSERT_NE(opened->frame, nullptr);
  // Starting from 0 shows that getSize itself writes the -1 for both sides.
  int height = 0, width = 0;
  opened->frame->getSize(height, width);
  EXPECT_EQ(height, -1);
  EXPECT_EQ(width, -1);
  // Callers must be ready for a null iterator here, although the frame itself is not null.
  EXPECT_EQ(opened->frame->createRowIterator(), nullptr);
}

TEST(JfifReadFileTest, FrameAnswers) {
  auto opened = openPath(fixture("rgb_w13.jpg"));
  Oxel::ReadImageFileFrameInterface& frame = *opened->frame;
  EXPECT_TRUE(frame.supportsAccess(FrameAccessSequentialRows));
  EXPECT_FALSE(frame.supportsAccess(FrameAccessSubRegions));
  EXPECT_EQ(frame.getFrameIndex(), 0);
  EXPECT_EQ(frame.getSampleFormat(), SampleFormatUnsigned);
  EXPECT_EQ(frame.getPaletteSize(), 0);
  EXPECT_EQ(frame.getOrientation(), 0);
  EXPECT_EQ(opened->file->getFrameCount(), 1);
  EXPECT_EQ(opened->file->openFrame(1), nullptr);
  // No density (unit 0, 1 x 1) and no comment.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame.getProperties());
  // A picture without properties still gives a set, which is empty, whereas asking for a single
  // property gives null.
  EXPECT_EQ(set->getCount(), 0);
  EXPECT_EQ(frame.getProperty(PropertyKindDensity), nullptr);
}

// Image bytes with the JFIF header's unit and densities replaced.
Bytes withDensity(int unit, int x, int y) {
  Bytes bytes = readBytes(fixture("gray_w7.jpg"));
  // In a JFIF file that starts with SOI and the APP0 segment, the unit is at byte 13, after 2
  // bytes of SOI, 4 of marker and length, 5 of identifier and 2 of version. The densities follow
  // with the high byte first: 300 is stored as 0x01, 0x2C.
  bytes[13] = static_cast<std::uint8_t>(unit);
  bytes[14] = static_cast<std::uint8_t>(x >> 8);
  bytes[15] = static_cast<std::uint8_t>(x);
  bytes[16] = static_cast<std::uint8_t>(y >> 8);
  bytes[17] = static_cast<std::uint8_t>(y);
  return bytes;
}

// The expected unit is not looked at when present is false, so those rows simply carry 0.
struct DensityCase {
  const char* name;
  int unit, x, y;
  bool present;
  int wantUnit;
};

class JfifDensityReadTest : public ::testing::TestWithParam<DensityCase> {};

TEST_P(JfifDensityReadTest, FollowsTheJfifHeader) {
  const DensityCase& c = GetParam();
  auto opened = openPath(writeTemp(std::string("density_") + c.name + ".jpg",
                                   withDensity(c.unit, c.x, c.y)));
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
      opened->frame->getProperty(PropertyKindDensity));
  ASSERT_EQ(property != nullptr, c.present);
  // When no density is expected and none came, the test is done. Going on would use a null
  // pointer.
  if (!property) return;
  auto* density = dynamic_cast<JfifDensity*>(property.get());
  ASSERT_NE(density, nullptr);
  double x = 0, y = 0;
  int unit = -1;
  density->getDensity(x, y);
  density->getUnit(unit);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(unit, c.wantUnit);
  EXPECT_EQ(density->getAccess(), PropertyAccessReadWrite);
  EXPECT_EQ(density->getCodecDensityCode(), 1);
}

// Unit 0 with 1 x 1 carries no information and gives no property, but 2 x 1 is kept as an aspect
// ratio, and 1 x 1 counts once a real unit is given. A zero on either axis drops the property, and
// the unknown unit 5 is read as no unit.
INSTANTIATE_TEST_SUITE_P(
    Headers, JfifDensityReadTest,
    ::testing::Values(DensityCase{"none_1x1", 0, 1, 1, false, 0},
                      DensityCase{"aspect_2x1", 0, 2, 1, true, DensityUnitNone},
                      DensityCase{"inch_300", 1, 300, 300, true, DensityUnitInch},
                      DensityCase{"cm_118x59", 2, 118, 59, true, DensityUnitCentimetre},
                      DensityCase{"inch_1x1", 1, 1, 1, true, DensityUnitInch},
                      DensityCase{"zero_x", 1, 0, 72, false, 0},
                      DensityCase{"zero_y", 2, 72, 0, false, 0},
                      DensityCase{"unit_5", 5, 72, 72, true, DensityUnitNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JfifDensityReadTest, ToolWrittenDensities) {
  // The second file has different values for x and y, so swapped axes would show.
  for (auto [file, x, y] : {std::tuple{"dpi300_w7.jpg", 300, 300}, std::tuple{"pil_dpi_w7.jpg", 72, 96}}) {
    auto opened = openPath(fixture(file));
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(
        opened->frame->getProperty(PropertyKindDensity));
    auto* density = dynamic_cast<JfifDensity*>(property.get());
    ASSERT_NE(density, nullptr) << file;
    double gotX = 0, gotY = 0;
    int unit = -1;
    density->getDensity(gotX, gotY);
    density->getUnit(unit);
    EXPECT_EQ(gotX, x) << file;
    EXPECT_EQ(gotY, y) << file;
    EXPECT_EQ(unit, DensityUnitInch) << file;
  }
}

std::vector<Bytes> commentsOf(Oxel::FormatCodecPropertySetIterator& set) {
  std::vector<Bytes> out;
  // Goes through the set in its own order. The cast lets only comments through, so a density in
  // the same set is skipped.
  for (set.reset(); !set.isDone(); set.next())
    if (auto* comment = dynamic_cast<JfifComment*>(set.getCurrent())) {
      Oxel::StringBuffer text;
      comment->getValue(text);
      EXPECT_EQ(text.getEncoding(), StringEncoding8Bit);
      EXPECT_EQ(comment->getMaxLength(), JfifComment::kReadMaxLength);
      const auto* p = static_cast<const std::uint8_t*>(text.getData());
      // Copies by length and not up to a terminator, so whatever byte values a comment holds are
      // compared in full.
      out.emplace_back(p, p + text.getLength());
    }
  return out;
}

TEST(JfifCommentReadTest, CommentsInFileOrderWithTheirBytes) {
  auto opened = openPath(fixture("comments_w7.jpg"));
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(opened->frame->getProperties());
  // The bytes 0x01 and 0xFF are not printable ASCII and must come through unchanged. An octal
  // escape ends after three digits, so the text behind it is not drawn into the number.
  const std::string second = "second\001\377 bytes";
  EXPECT_EQ(commentsOf(*set),
            (std::vector<Bytes>{Bytes{'f', 'i', 'r', 's', 't', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'},
                                Bytes(second.begin(), second.end())}));
  // By name: the first comment.
  Oxel::StringBuffer name;
  loadCodecString(JfifStringCommentName, name);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> byName(opened->frame->getPropertyByName(name));
  ASSERT_NE(dynamic_cast<JfifComment*>(byName.get()), nullptr);
  Oxel::StringBuffer text;
  dynamic_cast<JfifComment*>(byName.get())->getValue(text);
  // "first comment" has 5 + 1 + 7 = 13 characters, which tells it apart from the second one.
  EXPECT_EQ(text.getLength(), 13);
}

// Damaged files: each gives the library's error or a frame, never a crash.
struct DamagedCase {
  const char* name;
  Bytes bytes;
};

Bytes cut(const std::string& file, std::size_t keep) {
  Bytes bytes = readBytes(fixture(file));
  // The minimum matters because resize with a larger count would append zeros instead of leaving
  // the file whole.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

Bytes patched(const std::string& file, std::size_t at, std::initializer_list<std::uint8_t> with) {
  Bytes bytes = readBytes(fixture(file));
  std::size_t i = at;
  // Replaces bytes without moving the rest. An offset outside the file throws std::out_of_range.
  for (std::uint8_t b : with) bytes.at(i++) = b;
  return bytes;
}

// Index of the first byte of a marker's segment (its FF).
std::size_t markerAt(const std::string& file, int marker) {
  const Bytes bytes = readBytes(fixture(file));
  // A plain search for the byte pair from offset 2, behind SOI, that does not follow segment
  // lengths. A hit can never be at 0, so 0 is free to mean that the marker was not found.
  for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
  return 0;
}

// Reads every row and property of a frame over a file and over a stream;
// the only exception allowed is "Corrupt image file".
void readEverything(const std::string& name, const Bytes& bytes) {
  const std::string path = writeTemp(name, bytes);
  // Takes over the frame, which may be null, and deletes it before the file object that made it
  // goes away.
  auto readFrame = [](Oxel::ReadImageFileFrameInterface* frame) {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> owned(frame);
    if (!owned) return;
    // The properties are read before the size check, so pictures too large to decode are covered
    // up to this point.
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(owned->getProperties());
    int height = 0, width = 0;
    owned->getSize(height, width);
    // Skips the decoding of pictures above four million pixels. The patched size FF DC by FF DC is
    // 65500 x 65500, about 4.29 billion, which does not fit an int, hence the long long.
    if (static_cast<long long>(height) * width > 4000000) return;
    if (owned->getDataModelType() != 0) decodeFrame(*owned);
  };
  JfifFormatCodec codec;
  const int fileCode = codecErrorOf([&] {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
    readFrame(file->openFrame(0));
  });
  // -1 means that a frame, or no frame, came back without an exception. Codes other than 8 are
  // failures.
  EXPECT_TRUE(fileCode == -1 || fileCode == 8) << name;
  TestCodecs::MemoryStream stream(bytes);
  const int streamCode = codecErrorOf([&] {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    readFrame(file->openFrame(0));
  });
  // The same bytes must end the same way whether they come from a file or from a stream.
  EXPECT_EQ(streamCode, fileCode) << name;
}

TEST(JfifDamagedTest, EveryDamageEndsInTheLibrarysError) {
  const std::size_t sof = markerAt("rgb_w13.jpg", 0xC0);
  const std::size_t sos = markerAt("rgb_w13.jpg", 0xDA);
  const std::size_t dht = markerAt("rgb_w13.jpg", 0xC4);
  // An offset of 0 would put the patches below on the start of the file instead of the frame
  // header.
  ASSERT_NE(sof, 0u);
  // Offsets count from the FF of each marker. In the frame header the length is at +2, height at
  // +5, width at +7, component count at +9 and first sampling factors at +11. In the Huffman
  // segment the code counts begin at +5, so five bytes of FF claim 1275 codes where a table can
  // hold 256. A scan header for three components takes 14 bytes, which puts +16 inside the
  // compressed data.
  const std::vector<DamagedCase> cases = {
      {"empty", {}},
      {"soi_only", {0xFF, 0xD8}},
      {"three_bytes", {0xFF, 0xD8, 0xFF}},
      {"bad_length", readBytes(fixture("bad_length.jpg"))},
      {"header_cut", cut("rgb_w13.jpg", sof + 6)},
      {"scan_cut", cut("rgb_w13.jpg", sos + 20)},
      {"sof_length_zero", patched("rgb_w13.jpg", sof + 2, {0, 0})},
      {"sof_length_huge", patched("rgb_w13.jpg", sof + 2, {0xFF, 0xFF})},
      {"zero_height", patched("rgb_w13.jpg", sof + 5, {0, 0})},
      {"zero_width", patched("rgb_w13.jpg", sof + 7, {0, 0})},
      {"huge_size", patched("rgb_w13.jpg", sof + 5, {0xFF, 0xDC, 0xFF, 0xDC})},
      {"huge_progressive", patched("progressive_w13.jpg", markerAt("progressive_w13.jpg", 0xC2) + 5,
                                   {0xFF, 0xDC, 0xFF, 0xDC})},
      {"bad_sampling", patched("rgb_w13.jpg", sof + 11, {0x00})},
      {"five_components", patched("rgb_w13.jpg", sof + 9, {5})},
      {"huffman_garbage", patched("rgb_w13.jpg", dht + 5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"scan_garbage", patched("rgb_w13.jpg", sos + 16, {0xFF, 0xC0, 0xFF, 0xD9})},
      {"sos_before_sof", patched("rgb_w13.jpg", sof, {0xFF, 0xFE})},
  };
  // The case name becomes part of the file name, so a failure message tells which damage it was.
  for (const DamagedCase& c : cases) readEverything(std::string("damaged_") + c.name + ".jpg", c.bytes);
}

}  // namespace
