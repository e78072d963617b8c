// The IG4 codec over the files of tests/data/ig4 (strips coded by libtiff,
// records written by make_fixtures.py), and over damaged copies of them.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/native/RasterTestFiles.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "codecs/native/ig4/Ig4Layout.h"
#include "codecs/native/ig4/Ig4Properties.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Point3d.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/Vector2d.h"
#include "platform/BinaryFile.h"
#include "platform/LittleEndian.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string dataDir() {
  return OutsideTools::fixtureDir("ig4");
}

using RasterTest::Pbm;
using RasterTest::readFile;
using RasterTest::readPbm;
using RasterTest::writeFile;

// Reads lines of a key followed by numbers. Reading stops at the first field that is no number,
// and a key that occurs twice collects the values of both lines. A key without numbers gets no
// entry.
std::map<std::string, std::vector<double>> readValues(const std::string& path) {
  std::map<std::string, std::vector<double>> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    double v;
    while (fields >> v) values[key].push_back(v);
  }
  return values;
}

// Gives null when the codec returns no file object. Otherwise the file object is released on
// return and the frame has to work without it.
std::unique_ptr<Oxel::ReadImageFileFrameInterface> openFrame(Ig4FormatCodec& codec,
                                                             const std::string& path) {
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
  if (!file) return nullptr;
  return std::unique_ptr<Oxel::ReadImageFileFrameInterface>(file->openFrame(0));
}

class Ig4Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Ig4Fixture, PixelsAndPropertiesAreThoseWritten) {
  const std::string stem = dataDir() + "/" + GetParam();
  const Pbm want = readPbm(stem + ".pbm");
  // The text file must list origin, scale, resolution and foreground: the checks below index these
  // without testing for them, and a missing key would give an empty list.
  auto values = readValues(stem + ".txt");
  Ig4FormatCodec codec;
  ASSERT_EQ(codec.identify(widePath(stem + ".ig4"), nullptr), IdentifyResultThisFormat);
  auto frame = openFrame(codec, stem + ".ig4");
  ASSERT_TRUE(frame);
  int height = 0, width = 0;
  frame->getSize(height, width);
  EXPECT_EQ(height, want.height);
  EXPECT_EQ(width, want.width);
  EXPECT_EQ(frame->getDataModelType(), 4);
  EXPECT_EQ(frame->getDataType(), DataType1Bit);
  EXPECT_EQ(frame->getFrameIndex(), 0);
  EXPECT_EQ(BmpTest::deliveredRows(*frame), want.rows);

  // Through a read descriptor as well.
  Oxel::FileReadDescriptor descriptor(widePath(stem + ".ig4"), &codec);
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  ASSERT_TRUE(provider);
  Oxel::DataBuffer row(provider->getRowBytes());
  int delivered = 0;
  // The second condition keeps the index within the expected rows if the provider offers too many,
  // and the count after the loop catches too few.
  for (; provider->getRowsRemaining() > 0 && delivered < want.height; ++delivered) {
    provider->getNextRow(row);
    // Rows are packed bits, so the length compared is the byte count of the expected row and not
    // the width in pixels; the buffer may be longer.
    EXPECT_EQ(Bytes(row.getData(), row.getData() + want.rows[0].size()), want.rows[delivered])
        << delivered;
  }
  EXPECT_EQ(delivered, want.height);

  // The set owns its properties. The pointers found in it below are borrowed and stay valid only
  // while it lives.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  ASSERT_GE(set->getCount(), 4);
  // Correlation, density and foreground colour of the header record, then
  // the edit list.
  auto* correlation = dynamic_cast<Ig4Correlation*>(set->findByKind(PropertyKindCorrelation));
  ASSERT_TRUE(correlation);
  Point3d origin;
  correlation->getOrigin(origin);
  EXPECT_EQ(origin.x, values["origin"][0]);
  EXPECT_EQ(origin.y, values["origin"][1]);
  Oxel::Vector2d v;
  correlation->getScale(v);
  EXPECT_EQ(v.x, values["scale"][0]);
  correlation->getPixelSize(v);
  // Pixel size is the inverse of the resolution, in inches: 200 per inch would give 0.005. The
  // comparison allows for rounding because both sides come from a division.
  EXPECT_DOUBLE_EQ(v.x, 1.0 / values["resolution"][0]);
  EXPECT_DOUBLE_EQ(v.y, 1.0 / values["resolution"][0]);
  int units = 0;
  correlation->getUnits(units);
  EXPECT_EQ(units, CorrelationUnitInch);
  auto* density = dynamic_cast<Ig4Density*>(set->findByKind(PropertyKindDensity));
  ASSERT_TRUE(density);
  double x = 0, y = 0;
  density->getDensity(x, y);
  // The same header value as above, this time passed on undivided and equal in both directions.
  EXPECT_EQ(x, values["resolution"][0]);
  EXPECT_EQ(y, values["resolution"][0]);
  EXPECT_EQ(density->getCodecDensityCode(), 2);
  auto* colour = dynamic_cast<Ig4ForegroundColor*>(set->findByKind(PropertyKindColor));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->getPropertyId(), 1);
  EXPECT_EQ(colour->getColor().tag, PixelTypeBitonal);
  EXPECT_EQ(colour->getColor().value[0], values["foreground"][0]);
  auto* edits = dynamic_cast<Ig4RasterEdits*>(set->findByKind(PropertyKindCustom));
  ASSERT_TRUE(edits);
  EXPECT_EQ(edits->getPropertyId(), 2);
  ASSERT_GE(edits->getCount(), 1);
  auto* rectangle = dynamic_cast<Ig4RectangleEdit*>(edits->getItem(0));
  ASSERT_TRUE(rectangle);
  EXPECT_EQ(rectangle->modeFlag(), 1);
  EXPECT_EQ(rectangle->values, (std::array<double, 4>{1.0, 4.0, 3.0, 2.0}));
  // A clone by kind is a copy of the first property of that kind.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> byKind(frame->getProperty(PropertyKindDensity));
  ASSERT_TRUE(dynamic_cast<Ig4Density*>(byKind.get()));
}

INSTANTIATE_TEST_SUITE_P(Files, Ig4Fixture, ::testing::Values("text_r5", "page_r16"));

// Every edit shape, in file order; a record of mode 1 and a polygon of 11
// vertices are left out.
TEST(Ig4Codec, RasterEditsOfEveryShape) {
  // Edits are read through a copy, which shows that cloning keeps the concrete type and the values
  // of each item and not just their number.
  Ig4FormatCodec codec;
  auto frame = openFrame(codec, dataDir() + "/text_r5.ig4");
  ASSERT_TRUE(frame);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  auto* edits = dynamic_cast<Ig4RasterEdits*>(set->findByKind(PropertyKindCustom));
  ASSERT_TRUE(edits);
  ASSERT_EQ(edits->getCount(), 5);
  std::unique_ptr<Ig4RasterEdits> copy(edits->clone());
  // Property ids follow the shape number with an offset of 3, from shape 0 with id 3 up to shape 4
  // with id 7.
  const int ids[5] = {3, 4, 5, 6, 7};
  for (int i = 0; i < 5; ++i) {
    auto* edit = dynamic_cast<Ig4RasterEdit*>(copy->getItem(i));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->getPropertyId(), ids[i]);
    EXPECT_EQ(edit->shape(), i);
  }
  auto* polygon = dynamic_cast<Ig4PolygonEdit*>(copy->getItem(1));
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->modeFlag(), 0);
  EXPECT_EQ(polygon->vertexCount, 3);
  EXPECT_EQ(polygon->vertices[2].x, 30.0);
  EXPECT_EQ(polygon->vertices[2].y, 31.0);
  auto* circle = dynamic_cast<Ig4CircleEdit*>(copy->getItem(2));
  EXPECT_EQ(circle->centre.x, 5.0);
  EXPECT_EQ(circle->radius, 7.0);
  auto* donut = dynamic_cast<Ig4DonutEdit*>(copy->getItem(3));
  EXPECT_EQ(donut->modeFlag(), 1);
  EXPECT_EQ(donut->innerRadius, 1.5);
  EXPECT_EQ(donut->outerRadius, 2.5);
  auto* arc = dynamic_cast<Ig4ArcEdit*>(copy->getItem(4));
  EXPECT_EQ(arc->startAngle, 0.5);
  EXPECT_EQ(arc->endAngle, 1.25);
}

TEST(Ig4Codec, FixedAnswers) {
  Ig4FormatCodec codec;
  int major = 0, minor = 0, build = 0;
  codec.getVersion(major, minor, build);
  // Folds both numbers into one check: major 1 and minor 0 give 1000.
  EXPECT_EQ(major * 1000 + minor, 1000);
  EXPECT_EQ(build, 103);
  EXPECT_EQ(codec.getCapabilities(), 1);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_FALSE(codec.supportsFeature(6));
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  // Density is denied at codec level although the frames do return a density property, so this
  // answer does not tell what a file contains.
  EXPECT_FALSE(codec.supportsProperty(PropertyKindDensity, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 1);
  EXPECT_EQ(codec.createWriteFile(), nullptr);
  EXPECT_FALSE(codec.canCreateFile(widePath(dataDir() + "/new.ig4")));
}

// ---------------------------------------------------------------------------
// Damaged files

struct Damage {
  const char* name;
  // Changes the bytes in place and may also shorten the file. The lambdas below capture nothing,
  // which is what lets them convert to a plain function pointer.
  void (*apply)(Bytes& file);
  // The expected answer of identify, kept apart from the row result because a file can be
  // recognised and still be undecodable.
  IdentifyResult identified;
  bool rows;  // the frame still gives a row iterator
};

// The trailer is the last block of the file, so its position is counted from the end. The file
// must be at least that long, or the unsigned subtraction wraps around.
std::size_t trailerAt(const Bytes& f) { return f.size() - RasterTrailer::kBytes; }
// Directory entries of 16 bytes start 24 bytes into the trailer, so entry 2 lies at trailer + 56.
RecordDirectoryEntry entryOf(const Bytes& f, int i) {
  return RecordDirectoryEntry::decode(f.data() + trailerAt(f) + 24 + 16 * i);
}
// Follows the offset in the third directory entry to the strip table. The pointer goes straight
// into the vector and is lost if the file is resized.
std::uint8_t* stripTable(Bytes& f) { return f.data() + entryOf(f, 2).offset; }

// Damage to the signature, the file kind or the overall size defeats identification. Damage to the
// strip table or the data end leaves the file recognised but without rows. Bad counts of entries
// or edits cost neither. The table holds the strip count at 0, the rows per strip at 2 and 32-bit
// offsets from 8. Height is stored high byte first, so 0x40 in byte 0 claims at least 16384 rows,
// more than the strips cover.
const Damage damages[] = {
    {"Intact", [](Bytes&) {}, IdentifyResultThisFormat, true},
    {"RlcFileKind", [](Bytes& f) { LittleEndian::storeU16(f.data() + trailerAt(f) + 26, 2); },
     IdentifyResultNotThisFormat, false},
    {"BrokenSignature", [](Bytes& f) { f[trailerAt(f) + 9] ^= 1; }, IdentifyResultNotThisFormat,
     false},
    {"OnlyTheTrailer", [](Bytes& f) { f.erase(f.begin(), f.begin() + trailerAt(f)); },
     IdentifyResultNotThisFormat, false},
    {"RowsPerStripZero", [](Bytes& f) { LittleEndian::storeU16(stripTable(f) + 2, 0); },
     IdentifyResultThisFormat, false},
    {"StripCountAbove256", [](Bytes& f) { LittleEndian::storeU16(stripTable(f), 300); },
     IdentifyResultThisFormat, false},
    {"StripCountZero", [](Bytes& f) { LittleEndian::storeU16(stripTable(f), 0); },
     IdentifyResultThisFormat, false},
    {"StripsTooFewForTheHeight", [](Bytes& f) { f[0] = 0x40; }, IdentifyResultThisFormat, false},
    {"OffsetsDescending",
     [](Bytes& f) { LittleEndian::storeU32(stripTable(f) + 12, LittleEndian::loadU32(stripTable(f) + 8) - 1); },
     IdentifyResultThisFormat, false},
    {"OffsetPastTheData", [](Bytes& f) { LittleEndian::storeU32(stripTable(f) + 8, 0x7FFFFFF0); },
     IdentifyResultThisFormat, false},
    {"EndOfDataPastTheFile",
     [](Bytes& f) { LittleEndian::storeU32(f.data() + trailerAt(f) + 24 + 12, 0x7FFFFFF0); },
     IdentifyResultThisFormat, false},
    {"NoEndOfDataEntry", [](Bytes& f) { LittleEndian::storeU16(f.data() + trailerAt(f) + 24, 9); },
     IdentifyResultThisFormat, false},
    {"EntryCountAbove20", [](Bytes& f) { LittleEndian::storeU16(f.data() + trailerAt(f) + 22, 25); },
     IdentifyResultThisFormat, true},
    {"EditCountPastTheBlock",
     [](Bytes& f) { LittleEndian::storeU16(f.data() + trailerAt(f) + 24 + 48 + 6, 900); },
     IdentifyResultThisFormat, true},
};

// GoogleTest looks this up when it prints a parameter; without it a failure would show the raw
// bytes of the structure.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class Ig4Damage : public ::testing::TestWithParam<Damage> {};

TEST_P(Ig4Damage, IdentificationAndRowIterator) {
  const Damage& d = GetParam();
  Bytes bytes = readFile(dataDir() + "/text_r5.ig4");
  d.apply(bytes);
  ScratchDirectory scratch;
  const std::string path = scratch.file("damaged.ig4");
  writeFile(path, bytes);
  Ig4FormatCodec codec;
  EXPECT_EQ(codec.identify(widePath(path), nullptr), d.identified);
  auto frame = openFrame(codec, path);
  // A frame comes back even for files that identify refuses. The failure shows in the null
  // iterator, so callers have to test that as well.
  ASSERT_TRUE(frame);
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  EXPECT_EQ(rows != nullptr, d.rows);
  // Where rows are given at all they must be those of the intact file; a partly decoded picture
  // does not pass.
  if (rows) {
    EXPECT_EQ(BmpTest::deliveredRows(*frame), readPbm(dataDir() + "/text_r5.pbm").rows);
  }
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  // The name is a character pointer, so it is turned into a string first: a bare comparison would
  // compare addresses.
  if (std::string(d.name) == "EditCountPastTheBlock") {
    auto* edits = dynamic_cast<Ig4RasterEdits*>(set->findByKind(PropertyKindCustom));
    ASSERT_TRUE(edits);
    // The directory claims 900 edits, but reading stops within the block and finds the same five
    // as in the intact file.
    EXPECT_EQ(edits->getCount(), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Ig4Damage, ::testing::ValuesIn(damages),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(Ig4Codec, FileOfExactlyTheTrailerSizeIsNotIdentified) {
  Bytes bytes = readFile(dataDir() + "/text_r5.ig4");
  // What is left is a complete, valid trailer, so the refusal can only come from nothing standing
  // in front of it.
  bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(RasterTrailer::kBytes));
  ScratchDirectory scratch;
  writeFile(scratch.file("t.ig4"), bytes);
  EXPECT_EQ(Ig4FormatCodec().identify(widePath(scratch.file("t.ig4")), nullptr),
            IdentifyResultNotThisFormat);
}

// Lays out a file by hand: 1000 bytes of data, a strip table of 1032 bytes and the trailer. The
// table size is 8 bytes of header plus room for 256 offsets of 4 bytes, whatever the number of
// strips in use.
TEST(Ig4Layout, StripSizesRunToTheNextStripAndTheDataEnd) {
  Bytes f(1000 + 1032 + RasterTrailer::kBytes, 0);
  f[1] = 3;  // height 3
  f[3] = 8;  // width 8
  std::uint8_t* table = f.data() + 1000;
  // Three strips of one row each cover the height of 3 exactly; fewer would make the strips
  // unusable.
  LittleEndian::storeU16(table, 3);
  LittleEndian::storeU16(table + 2, 1);
  const std::uint32_t offsets[3] = {100, 400, 900};
  for (int i = 0; i < 3; ++i) LittleEndian::storeU32(table + 8 + 4 * i, offsets[i]);
  std::uint8_t* t = f.data() + 1000 + 1032;
  const std::uint8_t tail[8] = {0x1A, 0x1A, 0x55, 0x64, 0x73, 0x82, 0x43, 0x4A};
  std::memcpy(t + 8, tail, 8);
  // Two directory entries follow: one for the data, whose size marks where the last strip ends,
  // and one for the strip table.
  LittleEndian::storeU16(t + 22, 2);
  RecordDirectoryEntry e;
  e.fileKind = 5;
  e.recordKind = 1;
  e.byteSize = 1000;
  e.encode(t + 24);
  // The same object is filled in again, so the file kind of 5 carries over to the second entry.
  e.recordKind = 3;
  e.offset = 1000;
  e.byteSize = 1032;
  e.encode(t + 40);
  ScratchDirectory scratch;
  writeFile(scratch.file("l.ig4"), f);
  Platform::BinaryFile file;
  ASSERT_TRUE(file.openForReading(Platform::toUtf16(scratch.file("l.ig4"))));
  const Ig4Layout layout = Ig4Layout::read(file);
  // Each strip ends where the next begins: 400 - 100 = 300 and 900 - 400 = 500. The last has no
  // successor and runs to the data end, 1000 - 900 = 100.
  EXPECT_EQ(layout.stripSizes, (std::vector<std::int64_t>{300, 500, 100}));
  EXPECT_TRUE(layout.stripsUsable);
}

// A file cut at every byte: identification, the frame, its rows and its
// properties end in data, a null iterator or the library's exception.
TEST(Ig4Codec, CutFilesNeverCrash) {
  const Bytes whole = readFile(dataDir() + "/text_r5.ig4");
  ScratchDirectory scratch;
  const std::string path = scratch.file("cut.ig4");
  Ig4FormatCodec codec;
  // Because the step is odd, the cuts alternate between even and odd lengths, and the parity below
  // picks the kind of damage: 0 and 14 may get the trailer back, 7 and 21 stay plainly cut.
  for (std::size_t cut = 0; cut <= whole.size(); cut += 7) {
    // Keep the trailer so that the cut reaches the records and strips.
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    // The size condition limits this to files that end up shorter than the original, so bytes are
    // really missing between the kept start and the trailer.
    if (cut % 2 == 0 && cut + RasterTrailer::kBytes < whole.size())
      bytes.insert(bytes.end(), whole.end() - static_cast<std::ptrdiff_t>(RasterTrailer::kBytes), whole.end());
    writeFile(path, bytes);
    // The answer is ignored, as it depends on the cut; the call only has to return.
    codec.identify(widePath(path), nullptr);
    auto frame = openFrame(codec, path);
    if (!frame) continue;
    try {
      // Rows are read only when an iterator exists, since null is a permitted outcome for a
      // damaged file.
      if (std::unique_ptr<Oxel::RowIteratorInterface> rows{frame->createRowIterator()})
        BmpTest::deliveredRows(*frame);
    } catch (Oxel::OXELException* e) {
      Oxel::CaughtException owned(e);
    }
    // This stands outside the try block, so reading the properties of a damaged file must not
    // throw at all.
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  }
}

}  // namespace
