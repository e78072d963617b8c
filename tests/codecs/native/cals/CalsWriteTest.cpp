// Writing CALS rasters: the header's records, the frame's setters and
// properties, writeFrame's checks in order, create-new output, round trips
// over files and streams, and ImageMagick reading what was written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/native/cals/CalsCompatabilityProperty.h"
#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsFormatCodec.h"
#include "codecs/native/cals/CalsHeader.h"
#include "codecs/native/cals/CalsStringProperty.h"
#include "codecs/native/cals/CalsTestSupport.h"
#include "codecs/native/cals/CalsWriteFileFrame.h"
#include "core/base/StringBufferText.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/RowProviderToRowIterator.h"
#include "core/codec/TestCodec.h"
#include "oxel/BitonalModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using CalsTest::Bytes;
using CalsTest::readRows;
using TestCodecs::Row;

// Rows of packed bits: noise, or alternating columns (a change at every pixel).
std::vector<Row> pattern(int width, int height, bool alternating, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::vector<Row> rows;
  const int bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    Row row(static_cast<std::size_t>(bytes), 0);
    // The first pixel goes into the high bit: x = 9 sets 0x40 in byte 1. Alternating rows start
    // with a clear bit in row 0 and a set one in row 1, so eight pixels give 0x55 and then 0xAA.
    // Bits past the width stay zero, which the byte comparisons after reading back rely on.
    for (int x = 0; x < width; ++x)
      if (alternating ? (x + y) % 2 != 0 : random() % 2 != 0)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    rows.push_back(row);
  }
  return rows;
}

Oxel::RowIteratorInterface* iteratorOver(int width, std::vector<Row> rows) {
  return new Oxel::RowProviderToRowIterator(
      new TestCodecs::ImageRowsProvider(Oxel::BitonalModel(), width, std::move(rows)));
}

// Writes through a descriptor; answers writeImage's answer.
int writeThroughDescriptor(const std::string& path, int width, const std::vector<Row>& rows,
                           const std::vector<const Oxel::FormatCodecPropertyInterface*>& props = {}) {
  CalsFormatCodec codec;
  Oxel::FileWriteDescriptor d(&codec);
  // The steps have an order: the output, then the frame, then that frame's properties, then the
  // rows. setOutputFile must succeed even for a path that exists or whose folder is missing, since
  // the overwrite test calls this helper with both; the refusal comes as a 0 from writeImage.
  EXPECT_TRUE(Oxel::getHandleImp(d)->setOutputFile(widePath(path)));
  EXPECT_TRUE(d.createImageFrame(Oxel::BitonalModel(), Size{width, static_cast<int>(rows.size())}));
  for (const auto* p : props) EXPECT_TRUE(Oxel::getHandleImp(d)->setProperty(*p));
  return d.writeImage(new TestCodecs::ImageRowsProvider(Oxel::BitonalModel(), width, rows));
}

std::vector<Bytes> readBack(const std::string& path, int* orientation = nullptr) {
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  if (!frame) return {};
  if (orientation) *orientation = frame->getOrientation();
  return readRows(*frame);
}

// Records count from 1, so record 9 is bytes 1024 to 1151; the file must reach the record's end.
std::string recordText(const Bytes& file, int record) {
  return std::string(file.begin() + (record - 1) * 128, file.begin() + record * 128);
}

// The text must not exceed 128 characters, because the unsigned subtraction would wrap to a huge
// count of blanks.
std::string padded(const std::string& text) { return text + std::string(128 - text.size(), ' '); }

// Eleven records carry a default and the last five are blank, 16 * 128 = 2048 bytes in all. The
// default density is 0300 here, though clearing a frame's properties writes 0200; the two defaults
// are separate.
TEST(CalsHeader, DefaultRecordsAndTheirFormats) {
  CalsHeader header;
  const Bytes bytes(header.bytes(), header.bytes() + CalsHeader::kBytes);
  const char* expected[] = {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE",
                            "figid: NONE",    "srcgph: NONE",   "doccls: NONE",
                            "rtype: 1",       "rorient: 000, 270",
                            "rpelcnt: 000001, 000001", "rdensty: 0300", "notes: NONE"};
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(recordText(bytes, r), padded(expected[r - 1])) << r;
  for (int r = 12; r <= 16; ++r) EXPECT_EQ(recordText(bytes, r), std::string(128, ' ')) << r;

  // Counts are padded with zeros to six digits, but six is not a limit: 12345678 has eight digits
  // and reads back whole.
  header.setPixelCount(800, 1000);
  EXPECT_EQ(std::string(header.record(CalsHeader::PixelCount)), padded("rpelcnt: 000800, 001000"));
  header.setPixelCount(12345678, 3);
  EXPECT_EQ(header.width(), 12345678);
  EXPECT_EQ(header.height(), 3);
  // A text too long for its record is cut so that key, blank and value fit.
  header.setRecord(CalsHeader::Notes, std::string(300, 'n'));
  // Key and blank take 7 of the 128 bytes, so 121 characters of the value remain. The record after
  // it has to stay blank, which shows that the excess does not spill over.
  EXPECT_EQ(std::string(header.record(CalsHeader::Notes)), "notes: " + std::string(121, 'n'));
  EXPECT_EQ(std::string(header.record(CalsHeader::Notes + 1)), std::string(128, ' '));
}

TEST(CalsWrite, FrameSettersRewriteRecordsAndRefuseOtherModels) {
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  auto* cals = dynamic_cast<CalsWriteFileFrame*>(frame.get());
  ASSERT_NE(cals, nullptr);
  // setSize takes the height first, while the record puts the width first: 1000 rows of 800 pixels
  // become "000800, 001000".
  frame->setSize(1000, 800);
  EXPECT_EQ(std::string(cals->header().record(CalsHeader::PixelCount)),
            padded("rpelcnt: 000800, 001000"));
  frame->setDataModelType(DataModelTypeBitonal);
  frame->setBitsPerPixel(1);
  frame->setStorageBits(1);
  struct Refusal {
    std::function<void()> call;
    const char* message;
    int code;
  } refusals[] = {
      {[&] { frame->setDataModelType(DataModelTypeGray); }, "Invalid Color Model", 6},
      {[&] { frame->setBitsPerPixel(8); }, "Invalid Bits Per Pixel", 7},
      {[&] { frame->setStorageBits(0); }, "Invalid Bits Per Pixel", 7},
  };
  for (const Refusal& r : refusals) {
    try {
      r.call();
      ADD_FAILURE() << r.message;
    } catch (Oxel::OXELException* e) {
      Oxel::CaughtException owned(e);
      EXPECT_EQ(std::string(Oxel::narrowText(e->getMessage())), r.message);
      EXPECT_EQ(Oxel::exceptionCode(*e), r.code);
    }
  }

  // A property finds its record by name, not by kind: "Notes:" is refused with the same kind 1115
  // that "notes:" was accepted with. rtype: is a real record but cannot be set this way. These
  // refusals are a false answer, not an exception.
  const CalsStringProperty notes("notes:", 1115, Oxel::AsciiStringBuffer("drawing 7"));
  EXPECT_TRUE(frame->setProperty(notes));
  EXPECT_EQ(std::string(cals->header().record(CalsHeader::Notes)), padded("notes: drawing 7"));
  EXPECT_FALSE(frame->setProperty(CalsStringProperty("Notes:", 1115, Oxel::AsciiStringBuffer("x"))));
  EXPECT_FALSE(frame->setProperty(CalsStringProperty("rtype:", 1115, Oxel::AsciiStringBuffer("2"))));

  CalsDensityProperty density(200, 200);
  // One number is stored for both directions, so the two densities must be equal and whole. The
  // refused calls leave 300 in place, and the record below shows it as 0300.
  EXPECT_TRUE(density.setDensity(300, 300));
  EXPECT_FALSE(density.setDensity(300, 200));
  EXPECT_FALSE(density.setDensity(300.5, 300.5));
  EXPECT_FALSE(density.setUnit(DensityUnitCentimetre));
  EXPECT_TRUE(frame->setProperty(density));
  EXPECT_EQ(std::string(cals->header().record(CalsHeader::Density)), padded("rdensty: 0300"));

  EXPECT_TRUE(frame->setProperty(CalsCompatabilityProperty(true)));
  EXPECT_TRUE(cals->compatibility());
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  ASSERT_GE(set->getCount(), 9);
  // Eight steps from the first entry reach the ninth, where the compatibility flag is expected;
  // the count check above allows entries after it.
  for (int i = 0; i < 8; ++i) set->next();
  auto* flag = dynamic_cast<CalsCompatabilityProperty*>(set->getCurrent());
  ASSERT_NE(flag, nullptr);
  bool value = false;
  flag->getValue(value);
  EXPECT_TRUE(value);

  // Clearing rewrites the records at once: the notes go back to NONE and the density to 0200, not
  // to the 0300 of a fresh CalsHeader.
  frame->clearProperties();
  EXPECT_EQ(std::string(cals->header().record(CalsHeader::Notes)), padded("notes: NONE"));
  EXPECT_EQ(std::string(cals->header().record(CalsHeader::Density)), padded("rdensty: 0200"));

  // Only 8-bit text of more than one byte is taken as a value.
  CalsStringProperty text("figid:", 1111, Oxel::AsciiStringBuffer("a"));
  EXPECT_FALSE(text.setValue(Oxel::AsciiStringBuffer("")));
  const std::u16string wide = u"wide";
  EXPECT_FALSE(text.setValue(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16)));
  EXPECT_TRUE(text.setValue(Oxel::AsciiStringBuffer("b")));
}

TEST(CalsWrite, ChecksComeInTheirOrder) {
  const ScratchDirectory dir;
  CalsFormatCodec codec;
  TestCodecs::TestCodec other;
  std::unique_ptr<Oxel::WriteImageFileInterface> foreignFile(other.createWriteFile());
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> foreign(foreignFile->createFrame());
  // The cases run from null arguments to a foreign frame, an empty image and size mismatches. With
  // no rows the frame's height is 0 as well, so the sizes agree and only the emptiness can be
  // refused. Widths 4 and 5 both take one byte a row, so the mismatch must be found in pixels, not
  // bytes.
  struct Case {
    const char* name;
    bool nullFrame, nullRows, foreignFrame;
    int frameWidth, frameHeight, rowsWidth, rowsHeight;
    const char* message;
    int code;
  } cases[] = {
      {"null frame", true, false, false, 4, 2, 4, 2, "NULL parameter", 0},
      {"null rows", false, true, false, 4, 2, 4, 2, "NULL parameter", 0},
      {"foreign frame", false, false, true, 4, 2, 4, 2, "Invalid Frame Attributes", 0},
      {"no rows", false, false, false, 4, 0, 4, 0, "Invalid RowIterator dimensions", 2},
      {"width", false, false, false, 4, 2, 5, 2, "RowIterator-Set Parameters mismatch", 3},
      {"height", false, false, false, 4, 2, 4, 3, "RowIterator-Set Parameters mismatch", 3},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".cal");
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(path)));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    frame->setSize(c.frameHeight, c.frameWidth);
    std::unique_ptr<Oxel::RowIteratorInterface> rows(
        iteratorOver(c.rowsWidth, pattern(c.rowsWidth, c.rowsHeight, false)));
    try {
      file->writeFrame(c.nullFrame ? nullptr : c.foreignFrame ? foreign.get() : frame.get(),
                       c.nullRows ? nullptr : rows.get());
      ADD_FAILURE() << c.name;
    } catch (Oxel::OXELException* e) {
      Oxel::CaughtException owned(e);
      EXPECT_EQ(std::string(Oxel::narrowText(e->getMessage())), c.message) << c.name;
      EXPECT_EQ(Oxel::exceptionCode(*e), c.code) << c.name;
    }
    // A refused write must leave nothing at the path, or a later attempt would meet its own
    // leftover, since existing files are not overwritten.
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }

  // A second frame, also after a first that failed.
  const std::string path = dir.file("twice.cal");
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  ASSERT_TRUE(file->setOutputFile(widePath(path)));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  frame->setSize(2, 4);
  std::unique_ptr<Oxel::RowIteratorInterface> first(iteratorOver(4, pattern(4, 2, false)));
  EXPECT_EQ(file->writeFrame(frame.get(), first.get()), 1);
  // A fresh iterator is used, so the refusal cannot come from the first one being used up.
  std::unique_ptr<Oxel::RowIteratorInterface> second(iteratorOver(4, pattern(4, 2, false)));
  try {
    file->writeFrame(frame.get(), second.get());
    ADD_FAILURE() << "second frame";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(std::string(Oxel::narrowText(e->getMessage())), "Cals does not support multiple frames");
    EXPECT_EQ(Oxel::exceptionCode(*e), 5);
  }
}

TEST(CalsWrite, AnExistingFileIsNeverOverwritten) {
  const ScratchDirectory dir;
  const std::string path = dir.file("kept.cal");
  const Bytes original{'k', 'e', 'e', 'p'};
  RasterTest::writeFile(path, original);
  RasterTest::writeFile(dir.file("kept.caw"), original);  // its world file stays too
  EXPECT_EQ(writeThroughDescriptor(path, 8, pattern(8, 3, false)), 0);
  EXPECT_EQ(RasterTest::readFile(path), original);
  // Listing the folder also catches a temporary file left behind by the refused write, which a
  // check of the target alone would miss.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename() == "kept.cal" || entry.path().filename() == "kept.caw")
        << entry.path();
  // No directory to create it in.
  EXPECT_EQ(writeThroughDescriptor(dir.file("no/such.cal"), 8, pattern(8, 3, false)), 0);
}

TEST(CalsWrite, RowsThatStopEarlyLeaveNoFile) {
  const ScratchDirectory dir;
  const std::string path = dir.file("stopped.cal");
  CalsFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  ASSERT_TRUE(file->setOutputFile(widePath(path)));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  // Three rows of eight pixels agree with what the iterator claims, so the sizes match and the
  // write gets as far as the rows.
  frame->setSize(3, 8);
  // An iterator that says it has three rows but stops after the first.
  struct Stopping : Oxel::RowIteratorInterface {
    int getRowBytes() override { return 1; }
    void readRow(Oxel::DataBuffer& row) override { row.getData()[0] = 0x5A; }
    bool nextRow() override { return false; }
    int getNumRows() override { return 3; }
    int getNumColumns() override { return 8; }
    void start() override {}
    void finish() override {}
  } rows;
  // The shortage is reported as 0, not thrown, and nothing may remain at the path.
  EXPECT_EQ(file->writeFrame(frame.get(), &rows), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The header as written, byte for byte, and round trips of noise and of
// alternating columns (close to width bytes a coded row), over files and
// over a caller's stream.
TEST(CalsWrite, RoundTripsAndTheHeaderAsWritten) {
  const ScratchDirectory dir;
  struct Case {
    int width, height;
    bool alternating;
  } cases[] = {{1, 5, false}, {7, 4, false}, {8, 3, true}, {33, 9, false}, {33, 6, true},
               {2000, 4, false}, {2000, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.alternating ? " alternating" : " noise"));
    const std::vector<Row> rows = pattern(c.width, c.height, c.alternating);
    const std::string path = dir.file("rt" + std::to_string(c.width) + ".cal");
    // Widths 33 and 2000 occur twice and so share a path; without the removal the second write
    // would be refused because the file exists.
    std::filesystem::remove(path);
    ASSERT_EQ(writeThroughDescriptor(path, c.width, rows), 1);
    const Bytes written = RasterTest::readFile(path);
    ASSERT_GT(written.size(), 2048u);
    CalsHeader expected;
    expected.setPixelCount(c.width, c.height);
    // No properties were set, so apart from the pixel count the header must equal a default one.
    // Its 2048 bytes are 16 records of 128, and the coded rows follow.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 2048),
              Bytes(expected.bytes(), expected.bytes() + 2048));
    std::vector<Bytes> want(rows.begin(), rows.end());
    EXPECT_EQ(readBack(path), want);

    CalsFormatCodec codec;
    TestCodecs::MemoryStream stream;
    {
      // The descriptor lives in its own block, so it is destroyed, and done with the stream,
      // before the bytes are compared.
      Oxel::FileWriteDescriptor d(&codec);
      ASSERT_NE(d.setOutputStream(&stream), nullptr);
      ASSERT_TRUE(d.createImageFrame(Oxel::BitonalModel(), Size{c.width, c.height}));
      ASSERT_EQ(d.writeImage(new TestCodecs::ImageRowsProvider(Oxel::BitonalModel(), c.width, rows)),
                1);
    }
    EXPECT_EQ(stream.bytes(), written);
    TestCodecs::MemoryStream readStream(stream.bytes());
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&readStream));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(readRows(*frame), want);
  }
}

TEST(CalsWrite, CanWriteOneBitDataOnly) {
  CalsFormatCodec codec;
  EXPECT_TRUE(codec.canWrite(Oxel::BitonalModel(), 1, 1));
  // The same one-bit numbers with another model are refused, so the model counts and not only the
  // depth.
  EXPECT_FALSE(codec.canWrite(Oxel::RgbGrayModel(), 1, 1));
  EXPECT_EQ(codec.createWriteFile(static_cast<Oxel::DataStreamInterface*>(nullptr)), nullptr);
  TestCodecs::MemoryStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> toStream(codec.createWriteFile(&stream));
  // A file object made for a stream has its output already and refuses a path; one made without a
  // stream refuses an empty specifier.
  EXPECT_FALSE(toStream->setOutputFile(widePath("/tmp/x.cal")));
  std::unique_ptr<Oxel::WriteImageFileInterface> toFile(codec.createWriteFile());
  EXPECT_FALSE(toFile->setOutputFile(Oxel::FileSpecifier()));
}

// ImageMagick decodes what was written, with the size and density of the header.
TEST(CalsWriteReadBack, ImageMagickReadsWhatWasWritten) {
  // A missing tool fails the test instead of skipping it.
  ASSERT_TRUE(OutsideTools::have("convert-im6.q16")) << "imagemagick is needed (scripts/build installs it)";
  const ScratchDirectory dir;
  // Widths 7 and 33 leave unused bits in the last byte (33 pixels take 5 bytes), while 2000 fills
  // 250 bytes exactly.
  for (auto [width, alternating] : {std::pair{7, false}, {33, true}, {2000, false}}) {
    SCOPED_TRACE(width);
    const int height = 5;
    const std::vector<Row> rows = pattern(width, height, alternating, 11);
    const std::string path = dir.file("im" + std::to_string(width) + ".cal");
    CalsDensityProperty density(200, 200);
    // 400 differs from both defaults, 0200 and 0300, so the resolution found at the end shows that
    // this property reached the file.
    ASSERT_TRUE(density.setDensity(400, 400));
    const CalsStringProperty notes("notes:", 1115, Oxel::AsciiStringBuffer("written here"));
    ASSERT_EQ(writeThroughDescriptor(path, width, rows, {&density, &notes}), 1);
    const std::string pbm = OutsideTools::run("convert-im6.q16 '" + path + "' pbm:-");
    // P4 is the binary PBM: after the text header come rows packed high bit first, a set bit being
    // black, each padded to a whole byte. That is the layout of pattern(), so its rows joined
    // together must equal the output byte for byte.
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    ASSERT_EQ(pbm.substr(0, header.size()), header);
    std::string pixels;
    for (const Row& row : rows) pixels.append(row.begin(), row.end());
    EXPECT_EQ(pbm.substr(header.size()), pixels);
    const std::string info = OutsideTools::run("identify-im6.q16 -verbose '" + path + "'");
    EXPECT_NE(info.find("Geometry: " + std::to_string(width) + "x5+0+0"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 400x400"), std::string::npos) << info;
  }
}

}  // namespace
