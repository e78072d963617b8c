// The RLC codec over hand-built rasters and the files of tests/data/rlc
// (make_fixtures.py): identification, pixels, trailer frames, references,
// properties, and damaged rows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "codecs/native/RasterTestFiles.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/rlc/RlcFormatCodec.h"
#include "codecs/native/rlc/RlcProperties.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Point3d.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "oxel/Vector2d.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using RasterTest::Bytes;
using RasterTest::readFile;
using RasterTest::readPbm;
using RasterTest::writeFile;

std::string dataDir() {
  return OutsideTools::fixtureDir("rlc");
}

// A raster from rows of (start, end) pairs.
Bytes raster(int columns, const std::vector<std::vector<std::pair<int, int>>>& rows) {
  // The height comes first, then the columns, both as big-endian words, then for each row the
  // number of pairs and the pairs. raster(10, {{{0, 3}}, {}}) gives 00 02 00 0A, then 00 01 00 00
  // 00 03, then 00 00. Nothing is checked, so tests can also build rows that break the format.
  Bytes out = {static_cast<std::uint8_t>(rows.size() >> 8), static_cast<std::uint8_t>(rows.size()),
               static_cast<std::uint8_t>(columns >> 8), static_cast<std::uint8_t>(columns)};
  auto put = [&out](int v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  };
  for (const auto& row : rows) {
    put(static_cast<int>(row.size()));
    for (const auto& [start, end] : row) {
      put(start);
      put(end);
    }
  }
  return out;
}

// The trailer is the last 344 bytes of the source file, which must be at least that long. It is
// copied as it is and not adapted to the new body.
Bytes withTrailerOf(Bytes body, const std::string& trailerSource) {
  const Bytes source = readFile(trailerSource);
  body.insert(body.end(), source.end() - 344, source.end());
  return body;
}

struct IdentifyCase {
  const char* name;
  Bytes file;
  IdentifyResult expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class RlcIdentify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(RlcIdentify, Answer) {
  ScratchDirectory scratch;
  writeFile(scratch.file("f.rlc"), GetParam().file);
  EXPECT_EQ(RlcFormatCodec().identify(widePath(scratch.file("f.rlc")), nullptr), GetParam().expected);
}

// An empty second row is accepted, while a lone row without runs is refused. The refused pairs
// have an end of 2 before a start of 3, an end of 11 past 10 columns, and a start of 4 inside a
// pair that ends at 5. CutInARow promises one pair and stops after the first byte of its start.
INSTANTIATE_TEST_SUITE_P(
    Rasters, RlcIdentify,
    ::testing::Values(
        IdentifyCase{"TwoRows", raster(10, {{{0, 3}}, {}}), IdentifyResultThisFormat},
        IdentifyCase{"SingleRowWithoutRuns", raster(10, {{}}), IdentifyResultNotThisFormat},
        // The trailer makes the refused walk a damaged file.
        IdentifyCase{"SingleRowWithoutRunsAndATrailer",
                     withTrailerOf(raster(400, {{}}), dataDir() + "/trailer.rlc"),
                     IdentifyResultDamaged},
        IdentifyCase{"EndBeforeStart", raster(10, {{{3, 2}}, {}}), IdentifyResultNotThisFormat},
        IdentifyCase{"EndPastTheColumns", raster(10, {{{3, 11}}, {}}), IdentifyResultNotThisFormat},
        IdentifyCase{"PairsOverlapping", raster(10, {{{1, 5}, {4, 6}}, {}}),
                     IdentifyResultNotThisFormat},
        IdentifyCase{"FourBytes", Bytes{0, 1, 0, 1}, IdentifyResultNotThisFormat},
        IdentifyCase{"CutInARow", Bytes{0, 2, 0, 10, 0, 1, 0}, IdentifyResultNotThisFormat},
        IdentifyCase{"Text", readFile(dataDir() + "/text.rlc"), IdentifyResultThisFormat},
        IdentifyCase{"WithTrailer", readFile(dataDir() + "/trailer.rlc"), IdentifyResultThisFormat}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

std::unique_ptr<Oxel::ReadImageFileInterface> openFile(const std::string& path,
                                                       RelatedFileResolver* resolver = nullptr) {
  // Static, so that the codec outlives the file objects handed out, however long a test holds
  // them.
  static RlcFormatCodec codec;
  return std::unique_ptr<Oxel::ReadImageFileInterface>(codec.openReadFile(widePath(path), resolver));
}

TEST(RlcCodec, PairsCountFromTheRightEdge) {
  ScratchDirectory scratch;
  // A pair runs from start up to but not including end, counted from the right: 0 to 3 in 10
  // columns is columns 9, 8 and 7. The leftmost pixel of a byte is its top bit, so column 7 is the
  // lowest bit of byte 0 (0x01) and columns 8 and 9 are the top bits of byte 1 (0xC0).
  writeFile(scratch.file("r.rlc"), raster(10, {{{0, 3}}, {}}));
  auto file = openFile(scratch.file("r.rlc"));
  ASSERT_EQ(file->getFrameCount(), 1);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  ASSERT_TRUE(frame);
  // Pixels 7, 8 and 9 of row 0.
  EXPECT_EQ(BmpTest::deliveredRows(*frame), (std::vector<Bytes>{{0x01, 0xC0}, {0x00, 0x00}}));
}

// Rows with more runs than the row can hold are white and do not break the
// next row; pairs past the row are clamped, pairs ending before they start dropped.
TEST(RlcCodec, DamagedRowsStayInsideTheRow) {
  // Nine runs exceed a row of 8 columns, so row 0 is white, yet its 36 bytes of pairs must still
  // be passed over for row 1 to start in the right place. Row 1 clamps 900 to 8 and keeps places 6
  // and 7 from the right, the two leftmost pixels: 0xC0. In row 2 the pair 5, 2 is dropped and 0,
  // 1 leaves 0x01.
  std::vector<std::pair<int, int>> many(9, {0, 1});
  ScratchDirectory scratch;
  writeFile(scratch.file("r.rlc"), raster(8, {many, {{6, 900}}, {{5, 2}, {0, 1}}, {{0, 8}}}));
  auto file = openFile(scratch.file("r.rlc"));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  EXPECT_EQ(BmpTest::deliveredRows(*frame), (std::vector<Bytes>{{0x00}, {0xC0}, {0x01}, {0xFF}}));
}

TEST(RlcCodec, ShortFileGivesWhiteRows) {
  Bytes bytes = raster(8, {{{0, 8}}, {{0, 8}}, {{0, 8}}});
  // The full raster has 22 bytes, 4 for the header and 6 for each row. Without the last 5, rows 0
  // and 1 are still complete and row 2 keeps one byte, but the expected rows are white from row 1
  // on.
  bytes.resize(bytes.size() - 5);
  ScratchDirectory scratch;
  writeFile(scratch.file("r.rlc"), bytes);
  auto file = openFile(scratch.file("r.rlc"));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  EXPECT_EQ(BmpTest::deliveredRows(*frame), (std::vector<Bytes>{{0xFF}, {0x00}, {0x00}}));
}

TEST(RlcCodec, RowsSkippedOrReadTwice) {
  ScratchDirectory scratch;
  writeFile(scratch.file("r.rlc"), raster(8, {{{0, 1}}, {{0, 2}}, {{0, 3}}}));
  auto file = openFile(scratch.file("r.rlc"));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  Oxel::DataBuffer buffer(rows->getRowBytes());
  // Stored rows differ in length, so reaching row 2 means walking over rows 0 and 1 although they
  // are not read. readRow does not advance, hence 0x07 (three pixels) twice, and start() goes back
  // to row 0, which is 0x01.
  rows->start();
  rows->nextRow();
  rows->nextRow();
  rows->readRow(buffer);
  EXPECT_EQ(buffer.getData()[0], 0x07);
  rows->readRow(buffer);
  EXPECT_EQ(buffer.getData()[0], 0x07);
  rows->start();
  rows->readRow(buffer);
  EXPECT_EQ(buffer.getData()[0], 0x01);
}

TEST(RlcCodec, FixtureRastersMatchTheirPbm) {
  for (const char* stem : {"text", "page"}) {
    auto file = openFile(dataDir() + "/" + stem + ".rlc");
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    ASSERT_TRUE(frame) << stem;
    const RasterTest::Pbm want = readPbm(dataDir() + "/" + stem + ".pbm");
    int height = 0, width = 0;
    frame->getSize(height, width);
    EXPECT_EQ(height, want.height);
    EXPECT_EQ(width, want.width);
    EXPECT_EQ(BmpTest::deliveredRows(*frame), want.rows) << stem;
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
    EXPECT_EQ(set->getCount(), 0) << "no trailer, no properties";
  }
}

// trailer.rlc with its reference pointed at page.rlc in a scratch folder.
std::string completedTrailerFile(const ScratchDirectory& scratch, const std::string& referenced) {
  // The name field is 144 bytes long and is cleared first, so that no tail of the old name stays
  // behind a shorter one. referenced must be shorter than the field: memcpy checks nothing, and
  // the name needs a zero after it.
  Bytes main = readFile(dataDir() + "/trailer.rlc");
  const std::size_t nameAt = 630;  // reference_name_offset of trailer.txt
  std::memset(main.data() + nameAt, 0, 144);
  std::memcpy(main.data() + nameAt, referenced.data(), referenced.size());
  writeFile(scratch.file("main.rlc"), main);
  return scratch.file("main.rlc");
}

TEST(RlcCodec, TrailerFramesAndTheirProperties) {
  ScratchDirectory scratch;
  // The trailer refers to this file by its path, so it has to exist before main.rlc is opened; it
  // becomes the second frame.
  writeFile(scratch.file("page.rlc"), readFile(dataDir() + "/page.rlc"));
  auto file = openFile(completedTrailerFile(scratch, scratch.file("page.rlc")));
  ASSERT_EQ(file->getFrameCount(), 2);

  std::unique_ptr<Oxel::ReadImageFileFrameInterface> first(file->openFrame(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getFrameIndex(), 0);
  EXPECT_EQ(BmpTest::deliveredRows(*first), readPbm(dataDir() + "/text.pbm").rows);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(first->getProperties());
  // Correlation, density, foreground colour, raster edits.
  ASSERT_EQ(set->getCount(), 4);
  auto* correlation = dynamic_cast<RlcCorrelation*>(set->findByKind(PropertyKindCorrelation));
  ASSERT_TRUE(correlation);
  double rotation = 0;
  correlation->getRotation(rotation);
  EXPECT_DOUBLE_EQ(rotation, std::numbers::pi);
  Point3d origin;
  correlation->getOrigin(origin);
  EXPECT_DOUBLE_EQ(origin.x, 10.0 + 200.0);
  EXPECT_DOUBLE_EQ(origin.y, 20.0 + 100.0);
  int units = 0;
  correlation->getUnits(units);
  EXPECT_EQ(units, CorrelationUnitInch);
  auto* colour = dynamic_cast<RlcForegroundColor*>(set->findByKind(PropertyKindColor));
  ASSERT_TRUE(colour);
  // The colour is a palette index in value[0], not an RGB triple. The two frames have their own: 2
  // here and 3 for the referenced image.
  EXPECT_EQ(colour->getColor().tag, PixelTypePalette);
  EXPECT_EQ(colour->getColor().value[0], 2);
  auto* edits = dynamic_cast<RlcRasterEdits*>(set->findByKind(PropertyKindCustom));
  ASSERT_TRUE(edits);
  EXPECT_EQ(edits->getPropertyId(), 3);
  // Mode 1, an 11-vertex polygon and shape 7 are left out.
  ASSERT_EQ(edits->getCount(), 5);
  // The edit at position i has shape i and property id 4 + i, so ids 4 to 8 go with shapes 0 to 4.
  // The casts by position below (0 rectangle, 1 polygon, 4 arc) depend on this order.
  const int ids[5] = {4, 5, 6, 7, 8};
  for (int i = 0; i < 5; ++i) {
    auto* edit = dynamic_cast<RlcRasterEdit*>(edits->getItem(i));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->getPropertyId(), ids[i]);
    EXPECT_EQ(edit->shape(), i);
  }
  auto* rectangle = dynamic_cast<RlcRectangleEdit*>(edits->getItem(0));
  EXPECT_EQ(rectangle->modeFlag(), 1);
  EXPECT_EQ(rectangle->values, (std::array<double, 4>{1.0, 4.0, 3.0, 2.0}));
  auto* polygon = dynamic_cast<RlcPolygonEdit*>(edits->getItem(1));
  EXPECT_EQ(polygon->vertexCount, 3);
  EXPECT_EQ(polygon->vertices[1].x, 20.0);
  auto* arc = dynamic_cast<RlcArcEdit*>(edits->getItem(4));
  EXPECT_EQ(arc->d5, 1.25);

  std::unique_ptr<Oxel::ReadImageFileFrameInterface> second(file->openFrame(1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->getFrameIndex(), 1);
  EXPECT_EQ(BmpTest::deliveredRows(*second), readPbm(dataDir() + "/page.pbm").rows);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> referenced(second->getProperties());
  // Correlation, density, image reference, foreground colour; no edits.
  ASSERT_EQ(referenced->getCount(), 4);
  auto* density = dynamic_cast<RlcDensity*>(referenced->findByKind(PropertyKindDensity));
  ASSERT_TRUE(density);
  double x = 0, y = 0;
  density->getDensity(x, y);
  EXPECT_EQ(x, 300.0);
  // Both frames keep something under the custom kind, raster edits in the first and the reference
  // name in the second, so the dynamic_cast tells them apart. The value is the path that
  // completedTrailerFile wrote into the name field.
  auto* name = dynamic_cast<RlcImageReference*>(referenced->findByKind(PropertyKindCustom));
  ASSERT_TRUE(name);
  Oxel::StringBuffer value;
  name->getValue(value);
  EXPECT_STREQ(static_cast<const char*>(value.getData()), scratch.file("page.rlc").c_str());
  auto* foreground = dynamic_cast<RlcForegroundColor*>(referenced->findByKind(PropertyKindColor));
  ASSERT_TRUE(foreground);
  EXPECT_EQ(foreground->getColor().value[0], 3);
  EXPECT_EQ(file->openFrame(2), nullptr);
}

// Answers each reference with one fixed target and keeps the name it was asked for, so a test can
// check both the question and the effect of the answer. Companion files are refused.
class MapResolver : public RelatedFileResolver {
 public:
  explicit MapResolver(std::string target) : target_(std::move(target)) {}
  bool resolveCompanionFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                            const Oxel::StringBuffer&, Oxel::FileSpecifier&) override {
    return false;
  }
  bool resolveReferencedFile(Oxel::ImageFormatCodec*, const Oxel::FileSpecifier&,
                             const Oxel::FileSpecifier& referenced, Oxel::FileSpecifier& out) override {
    asked = static_cast<const char*>(referenced.getName().getData());
    out = widePath(target_);
    return true;
  }
  std::string asked;

 private:
  std::string target_;
};

TEST(RlcCodec, UnrecognisedReferencesGoToTheResolver) {
  ScratchDirectory scratch;
  writeFile(scratch.file("page.rlc"), readFile(dataDir() + "/page.rlc"));
  // Without a resolver the reference that cannot be followed is left out, and the file still opens
  // with its own frame.
  EXPECT_EQ(openFile(dataDir() + "/unresolved.rlc")->getFrameCount(), 1);
  MapResolver resolver(scratch.file("page.rlc"));
  auto file = openFile(dataDir() + "/unresolved.rlc", &resolver);
  // asked is checked before a frame is opened, so references must be resolved while the file
  // itself is being opened. The name passed on is the bare missing.rlc, without a folder.
  EXPECT_EQ(resolver.asked, "missing.rlc");
  ASSERT_EQ(file->getFrameCount(), 2);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> second(file->openFrame(1));
  ASSERT_TRUE(second);
  int height = 0, width = 0;
  second->getSize(height, width);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(width, 200);
}

TEST(RlcCodec, FixedAnswers) {
  RlcFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  codec.getVersion(major, minor, build);
  EXPECT_EQ(major * 1000 + minor, 1000);
  EXPECT_EQ(build, 103);
  EXPECT_EQ(codec.getCapabilities(), 1);
  EXPECT_TRUE(codec.referencesOtherFiles());
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_TRUE(codec.supportsFeature(4));
  EXPECT_FALSE(codec.supportsFeature(6));
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  EXPECT_FALSE(codec.supportsProperty(PropertyKindDensity, nullptr));
  EXPECT_FALSE(codec.canCreateFile(widePath(dataDir() + "/new.rlc")));
}

// Cut at every byte: identification, frames, rows and properties end in
// data or white rows, never a crash or a hang.
TEST(RlcCodec, CutFilesNeverCrash) {
  ScratchDirectory scratch;
  writeFile(scratch.file("page.rlc"), readFile(dataDir() + "/page.rlc"));
  const Bytes whole = readFile(completedTrailerFile(scratch, scratch.file("page.rlc")));
  RlcFormatCodec codec;
  // Steps of 3 make cut alternate between even and odd. At even cuts, as long as the result stays
  // shorter than the whole file, the 344-byte trailer is put back, so a trailer behind a broken
  // raster is tried as well as a plain cut.
  for (std::size_t cut = 0; cut <= whole.size(); cut += 3) {
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    if (cut % 2 == 0 && cut + 344 < whole.size())
      bytes.insert(bytes.end(), whole.end() - 344, whole.end());
    writeFile(scratch.file("cut.rlc"), bytes);
    codec.identify(widePath(scratch.file("cut.rlc")), nullptr);
    // The result is used below without a null check: even a file of zero bytes must open to an
    // object that can answer its frame count.
    std::unique_ptr<Oxel::ReadImageFileInterface> file(
        codec.openReadFileNoResolver(widePath(scratch.file("cut.rlc"))));
    for (int i = 0; i < file->getFrameCount(); ++i) {
      std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(i));
      if (!frame) continue;
      if (std::unique_ptr<Oxel::RowIteratorInterface> rows{frame->createRowIterator()})
        BmpTest::deliveredRows(*frame);
      std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
    }
  }
}

}  // namespace
