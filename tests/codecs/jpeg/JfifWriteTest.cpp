// Writing JPEG files: what djpeg and rdjpgcom read back, the JFIF header's
// density, quality tables, comments, frame attributes, streams, side files
// and the writer's errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JfifWriteFileFrame.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "codecs/native/bmp/BmpDensityProperty.h"
#include "core/codec/TestCodec.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Point3d.h"
#include "oxel/StringBuffer.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/TestPaths.h"

namespace {

using namespace JpegTest;
using PropertyPtr = std::unique_ptr<Oxel::FormatCodecPropertyInterface>;

// A frame of the image's size and kind.
std::unique_ptr<Oxel::WriteImageFileFrameInterface> frameFor(Oxel::WriteImageFileInterface& file,
                                                             const Image& image) {
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file.createFrame());
  // The model goes in before anything else because setting it discards the properties a frame has
  // already accepted. Callers can therefore add theirs to the frame returned here.
  frame->setDataModelType(image.channels == 1 ? DataModelTypeGray : DataModelTypeRgb);
  frame->setSize(image.height, image.width);
  // Gray takes 8 bits in 8 bits of storage. RGB takes 24 bits in a 32-bit word, the layout with a
  // filler byte after each pixel.
  frame->setStorageBits(image.channels == 1 ? 8 : 32);
  frame->setBitsPerPixel(image.channels == 1 ? 8 : 24);
  return frame;
}

// Writes the image to a new file in the scratch folder with the properties.
std::string writeImage(const std::string& name, const Image& image,
                       const std::vector<const Oxel::FormatCodecPropertyInterface*>& properties = {}) {
  JfifFormatCodec codec;
  const std::string path = tempPath(name);
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  EXPECT_TRUE(file->setOutputFile(widePath(path)));
  auto frame = frameFor(*file, image);
  // Properties are handed over in the order of the list, which matters when two of them set the
  // same thing, as with two qualities.
  for (const auto* property : properties) EXPECT_TRUE(frame->setProperty(*property));
  ImageRows rows(image);
  EXPECT_EQ(file->writeFrame(frame.get(), &rows), 0);
  // The writer must start and finish the row source exactly once. These checks don't stop the
  // helper, so the path is returned even when one of them fails.
  EXPECT_EQ(rows.started, 1);
  EXPECT_EQ(rows.finished, 1);
  return path;
}

int largestDifference(const Image& a, const Image& b) {
  // Images with different sample counts can't be compared. 1000 lies above the largest 8-bit
  // difference, 255, so a limit check on the result fails.
  if (a.samples.size() != b.samples.size()) return 1000;
  int worst = 0;
  // The samples are promoted to int before the subtraction, so 3 - 5 gives -2 and then 2, with no
  // wrap to 254.
  for (std::size_t i = 0; i < a.samples.size(); ++i)
    worst = std::max(worst, std::abs(a.samples[i] - b.samples[i]));
  return worst;
}

// Returns the first segment with the marker, or null. The pointer leads into the caller's vector,
// which must outlive it, so don't pass a temporary and keep the result.
const Segment* findSegment(const std::vector<Segment>& all, int marker) {
  for (const Segment& s : all)
    if (s.marker == marker) return &s;
  return nullptr;
}

JfifCompression quality(int value) {
  JfifCompression compression;
  compression.setValue(value);
  return compression;
}

TEST(JfifWriteTest, DjpegReadsWhatWasWrittenAsTheReaderDoes) {
  for (int channels : {1, 3}) {
    const Image image = testImage(11, 17, channels);
    const JfifCompression best = quality(100);
    const std::string path = writeImage("roundtrip" + std::to_string(channels) + ".jpg", image, {&best});
    auto opened = openPath(path);
    const Image ours = decodeFrame(*opened->frame);
    // Both decoders read the same file, so they must agree exactly. Against the source image only
    // a bounded loss is allowed, with a wider bound for colour than for gray.
    EXPECT_EQ(ours, djpeg(path)) << channels;
    EXPECT_LE(largestDifference(ours, image), channels == 1 ? 4 : 12) << channels;
  }
}

TEST(JfifWriteTest, StreamGetsTheSameBytesAsAFile) {
  const Image image = testImage(5, 9, 3);
  const std::string path = writeImage("stream_twin.jpg", image);
  JfifFormatCodec codec;
  TestCodecs::MemoryStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
  auto frame = frameFor(*file, image);
  // With a stream as output there is no path beside which a side file could lie, and the frame
  // offers no correlation.
  EXPECT_EQ(frame->getProperty(PropertyKindCorrelation), nullptr);
  ImageRows rows(image);
  file->writeFrame(frame.get(), &rows);
  EXPECT_EQ(stream.bytes(), readBytes(path));
  // A second frame writes nothing.
  ImageRows again(image);
  // The refused second frame returns 0 just as a written one does. Only the row source that was
  // not started and the unchanged stream tell the two apart.
  EXPECT_EQ(file->writeFrame(frame.get(), &again), 0);
  EXPECT_EQ(again.started, 0);
  EXPECT_EQ(stream.bytes(), readBytes(path));
}

struct DensityWriteCase {
  const char* name;
  // The unit and the two densities are what the property is given; the want fields are the whole
  // numbers expected in the header.
  int unit;
  double x, y;
  int wantUnit, wantX, wantY;
};

class JfifDensityWriteTest : public ::testing::TestWithParam<DensityWriteCase> {};

TEST_P(JfifDensityWriteTest, GoesIntoTheJfifHeader) {
  const DensityWriteCase& c = GetParam();
  JfifDensity density;
  density.setDensity(c.x, c.y);
  density.setUnit(c.unit);
  // The case name is part of the file name, so the cases don't overwrite each other's output.
  const std::string path = writeImage(std::string("density_") + c.name + ".jpg", testImage(3, 3, 1), {&density});
  const std::vector<Segment> all = segments(readBytes(path));
  const Segment* app0 = findSegment(all, 0xE0);
  ASSERT_NE(app0, nullptr);
  // The payload begins with a five-byte identifier and a two-byte version. The unit is then at
  // index 7, X at 8 and 9 and Y at 10 and 11, so twelve bytes are the least that can be read here.
  ASSERT_GE(app0->payload.size(), 12u);
  EXPECT_EQ(app0->payload[7], c.wantUnit);
  // Densities are stored with the high byte first: 300 is 1 and 44, and 1 << 8 | 44 gives 300
  // again.
  EXPECT_EQ(app0->payload[8] << 8 | app0->payload[9], c.wantX);
  EXPECT_EQ(app0->payload[10] << 8 | app0->payload[11], c.wantY);
}

// Fractions are cut, not rounded: 118.9 becomes 118, and 65535.9 still fits as 65535. If either
// axis is zero, negative or 65536 and up, the whole density falls back to unit 0 with 1 by 1, even
// when the other axis is a usable 72.
INSTANTIATE_TEST_SUITE_P(
    Units, JfifDensityWriteTest,
    ::testing::Values(DensityWriteCase{"inch", DensityUnitInch, 300, 300, 1, 300, 300},
                      DensityWriteCase{"centimetre", DensityUnitCentimetre, 118.9, 59.2, 2, 118, 59},
                      DensityWriteCase{"aspect", DensityUnitNone, 2, 1, 0, 2, 1},
                      DensityWriteCase{"largest", DensityUnitInch, 65535.9, 1, 1, 65535, 1},
                      DensityWriteCase{"zero_x", DensityUnitInch, 0, 72, 0, 1, 1},
                      DensityWriteCase{"negative", DensityUnitInch, -5, 72, 0, 1, 1},
                      DensityWriteCase{"too_large", DensityUnitInch, 72, 65536, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Another codec's classes of kinds 2 and 3.
class ForeignCompression : public Oxel::FormatCodecIntProperty {
 public:
  // It reports the compression kind without being a JfifCompression, so a frame that cast by kind
  // alone would misread it.
  ForeignCompression() : Oxel::FormatCodecIntProperty(0, 100, 5) {
    kind_ = PropertyKindCompression;
    access_ = PropertyAccessWriteOnly;
  }
  // The copy keeps the kind and access set in the constructor. The caller owns the new object.
  ForeignCompression* clone() const override { return new ForeignCompression(*this); }
};

TEST(JfifWriteTest, ForeignDensityAndCompressionAreTakenWithoutEffect) {
  const Image image = testImage(6, 6, 3);
  const std::string plain = writeImage("plain.jpg", image);
  const BmpDensityProperty bmpDensity(50, 50);
  const ForeignCompression foreign;
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  auto frame = frameFor(*file, image);
  // The frame has to answer true to both foreign properties. That they change nothing shows only
  // in the byte comparison with the plain file below.
  EXPECT_TRUE(frame->setProperty(bmpDensity));
  EXPECT_TRUE(frame->setProperty(foreign));
  const std::string path = writeImage("foreign.jpg", image, {&bmpDensity, &foreign});
  EXPECT_EQ(readBytes(path), readBytes(plain));
}

TEST(JfifWriteTest, QualityChoosesTheTables) {
  const Image image = testImage(8, 8, 1);
  const JfifCompression best = quality(100);
  const JfifCompression poor = quality(10);
  // Gives the payload of the first quantization table segment, or an empty one if the file has
  // none. It is returned as a copy because the segment it comes from dies with the local vector.
  const auto tableOf = [](const std::string& path) {
    const std::vector<Segment> all = segments(readBytes(path));
    const Segment* dqt = findSegment(all, 0xDB);
    return dqt ? dqt->payload : Bytes{};
  };
  const Bytes defaults = tableOf(writeImage("q_default.jpg", image));
  const Bytes q100 = tableOf(writeImage("q100.jpg", image, {&best}));
  const Bytes q10 = tableOf(writeImage("q10.jpg", image, {&poor}));
  // One byte holds the table's precision and number, and 64 one-byte steps follow. At quality 100
  // each step is 1, the finest there is, which is why the check starts at the second byte.
  ASSERT_EQ(q100.size(), 65u);
  EXPECT_TRUE(std::all_of(q100.begin() + 1, q100.end(), [](std::uint8_t v) { return v == 1; }));
  EXPECT_NE(defaults, q100);
  EXPECT_NE(defaults, q10);
  // The library's default is quality 75.
  const JfifCompression q75 = quality(75);
  EXPECT_EQ(tableOf(writeImage("q75.jpg", image, {&q75})), defaults);
  // Properties act in the order they were set: the later quality wins.
  EXPECT_EQ(tableOf(writeImage("q10_then_100.jpg", image, {&poor, &best})), q100);
}

TEST(JfifWriteTest, ProgressiveFlagStillGivesASequentialFile) {
  JfifProgressiveOutput progressive;
  progressive.setValue(true);
  const auto all = segments(readBytes(writeImage("progressive.jpg", testImage(4, 4, 3), {&progressive})));
  // 0xC0 marks a baseline frame and 0xC2 a progressive one. The property is accepted, since
  // writeImage checks that, but it doesn't alter the kind of file.
  EXPECT_NE(findSegment(all, 0xC0), nullptr);
  EXPECT_EQ(findSegment(all, 0xC2), nullptr);
}

TEST(JfifWriteTest, CommentsAreWrittenBackByteForByte) {
  auto opened = openPath(fixture("comments_w7.jpg"));
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> read(opened->frame->getProperties());
  std::vector<const Oxel::FormatCodecPropertyInterface*> comments;
  // The pointers from getCurrent are not freed here, unlike those from getProperty. The iterator
  // stays in scope until the comments have been written.
  for (read->reset(); !read->isDone(); read->next()) comments.push_back(read->getCurrent());
  ASSERT_EQ(comments.size(), 2u);
  const std::string path = writeImage("comments.jpg", decodeFrame(*opened->frame), comments);
  // The paths are put in single quotes so that the command line takes each as one argument even if
  // it contains spaces.
  EXPECT_EQ(run("rdjpgcom '" + path + "'"), run("rdjpgcom '" + fixture("comments_w7.jpg") + "'"));
  // The tool's text is only one view of a comment. The raw 0xFE payloads are compared as well, so
  // count, order and each byte have to match.
  std::vector<Bytes> original, written;
  for (const Segment& s : segments(readBytes(fixture("comments_w7.jpg"))))
    if (s.marker == 0xFE) original.push_back(s.payload);
  for (const Segment& s : segments(readBytes(path)))
    if (s.marker == 0xFE) written.push_back(s.payload);
  EXPECT_EQ(written, original);
  EXPECT_EQ(written.size(), 2u);
}

TEST(JfifWriteFileFrameTest, BitsAndPalettes) {
  struct Case {
    // Kind 0 stands for a frame whose model has not been set; the loop then skips
    // setDataModelType.
    int kind;
    int storage;
    int bits;
    bool accepted;
  };
  // Without a model, 8 bits in 8 and 24 or 32 bits in 32 pass, while 8 in 16 and 16 in 8 don't.
  // Once a model is set it narrows the choice: gray refuses 32-bit storage that would pass for
  // RGB, and RGB refuses 8-bit storage.
  const Case cases[] = {
      {0, 8, 8, true},     {0, 32, 24, true},   {0, 32, 32, true},   {0, 16, 8, false},
      {0, 8, 16, false},   {DataModelTypeGray, 8, 8, true},          {DataModelTypeGray, 32, 8, false},
      {DataModelTypeGray, 8, 24, false},        {DataModelTypeRgb, 32, 24, true},
      {DataModelTypeRgb, 32, 32, true},         {DataModelTypeRgb, 8, 24, false},
      {DataModelTypeRgb, 32, 8, false},         {DataModelTypePalette, 8, 8, true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh frame, so a model or storage size from an earlier case can't affect
    // it.
    JfifWriteFileFrame frame(nullptr);
    if (c.kind) frame.setDataModelType(c.kind);
    // -1 means that nothing was raised. Both setters are inside the try, so the table fixes
    // whether a pair is refused but not which of the two calls refuses it.
    int code = -1;
    try {
      frame.setStorageBits(c.storage);
      frame.setBitsPerPixel(c.bits);
    } catch (Oxel::FormatCodecException* e) {
      // Exceptions are thrown as pointers, which the language doesn't free after the handler. The
      // holder is set up first, so that it covers the checks below as well.
      Oxel::CaughtException owned(e);
      EXPECT_TRUE(stringBuffersEqual(e->getMessage(), Oxel::AsciiStringBuffer("Invalid bits used per pixel")));
      code = e->getCode();
    }
    EXPECT_EQ(code, c.accepted ? -1 : 7) << c.kind << " " << c.storage << " " << c.bits;
  }
  JfifWriteFileFrame frame(nullptr);
  // The first pass tries the palette size and the second the palette itself. Each must raise code
  // 6; the failure line is reached only when a call returns normally. The palette model is
  // accepted above, yet palette data is not.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0) frame.setPaletteSize(16);
      else frame.setPalette(nullptr);
      ADD_FAILURE() << "palette taken";
    } catch (Oxel::FormatCodecException* e) {
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), 6);
    }
  }
}

TEST(JfifWriteFileFrameTest, PropertiesOnOffer) {
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  file->setOutputFile(widePath(tempPath("offer.jpg")));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  // Size alone is not enough, and the model completes the set. The bit counts are not needed for
  // the frame to count as ready.
  EXPECT_FALSE(frame->hasRequiredAttributes());
  frame->setSize(2, 3);
  EXPECT_FALSE(frame->hasRequiredAttributes());
  frame->setDataModelType(DataModelTypeGray);
  EXPECT_TRUE(frame->hasRequiredAttributes());

  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  // The order of the set is checked as well as its size, because the side file density test finds
  // the .res entry by its position.
  ASSERT_EQ(set->getCount(), 6);  // four of the codec's, then the world and .res files
  set->reset();
  EXPECT_NE(dynamic_cast<JfifDensity*>(set->getCurrent()), nullptr);
  set->next();
  EXPECT_NE(dynamic_cast<JfifCompression*>(set->getCurrent()), nullptr);
  set->next();
  EXPECT_NE(dynamic_cast<JfifComment*>(set->getCurrent()), nullptr);
  set->next();
  EXPECT_NE(dynamic_cast<JfifProgressiveOutput*>(set->getCurrent()), nullptr);
  set->next();
  EXPECT_NE(dynamic_cast<Oxel::FormatCodecCorrelation*>(set->getCurrent()), nullptr);

  // getProperty hands over ownership, so each result goes into a temporary PropertyPtr that frees
  // it at the end of the statement. The cast pointer is compared with null and not used after
  // that.
  EXPECT_NE(dynamic_cast<JfifCompression*>(PropertyPtr(frame->getProperty(2)).get()), nullptr);
  EXPECT_NE(dynamic_cast<JfifDensity*>(PropertyPtr(frame->getProperty(3)).get()), nullptr);
  EXPECT_NE(dynamic_cast<Oxel::FormatCodecCorrelation*>(PropertyPtr(frame->getProperty(7)).get()), nullptr);
  EXPECT_EQ(frame->getProperty(6), nullptr);

  // An invalid correlation and another codec's custom property are refused.
  PropertyPtr world(frame->getProperty(PropertyKindCorrelation));
  // A correlation as the frame hands it out, with no placement filled in, is refused. The world
  // file test sets an origin and a pixel size first, and there the same call succeeds.
  EXPECT_FALSE(frame->setProperty(*world));
  const Oxel::FormatCodecIntProperty custom(0, 1, 0);
  EXPECT_FALSE(frame->setProperty(custom));
  EXPECT_TRUE(frame->setProperty(JfifProgressiveOutput()));
}

TEST(JfifWriteTest, SettingTheModelDiscardsAcceptedProperties) {
  const Image image = testImage(4, 4, 1);
  const JfifCompression best = quality(100);
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  const std::string path = tempPath("discarded.jpg");
  file->setOutputFile(widePath(path));
  auto frame = frameFor(*file, image);
  frame->setProperty(best);
  // The model is the one frameFor has already set, and setting it again still drops the quality.
  // The output must then equal a file written with no property at all, so the model has to be set
  // before the properties.
  frame->setDataModelType(DataModelTypeGray);
  ImageRows rows(image);
  file->writeFrame(frame.get(), &rows);
  EXPECT_EQ(readBytes(path), readBytes(writeImage("undiscarded.jpg", image)));
}

TEST(JfifWriteTest, WorldFileOfTheOutputIsWrittenAndReadBack) {
  const Image image = testImage(4, 6, 3);
  JfifFormatCodec codec;
  const std::string path = tempPath("placed.jpg");
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  file->setOutputFile(widePath(path));
  auto frame = frameFor(*file, image);
  // Asking by kind gives the world file's property. To reach the .res one, the set has to be
  // walked, as the side file density test does.
  PropertyPtr property(frame->getProperty(PropertyKindCorrelation));
  auto* world = dynamic_cast<Oxel::FormatCodecCorrelation*>(property.get());
  ASSERT_NE(world, nullptr);
  world->setOrigin(Point3d(1000.0, 5000.0, 0.0));
  // The two sizes differ so that swapped axes would show when the file is read back.
  world->setPixelSize(Oxel::Vector2d(2.0, 3.0));
  ASSERT_TRUE(frame->setProperty(*world));
  ImageRows rows(image);
  file->writeFrame(frame.get(), &rows);

  // The writer object is still alive here, so the image and its side file must be complete by the
  // time writeFrame returns.
  auto opened = openPath(path);
  PropertyPtr read(opened->frame->getProperty(PropertyKindCorrelation));
  auto* placed = dynamic_cast<Oxel::FormatCodecCorrelation*>(read.get());
  ASSERT_NE(placed, nullptr);
  Point3d origin;
  placed->getOrigin(origin);
  EXPECT_NEAR(origin.x, 1000.0, 1e-9);
  EXPECT_NEAR(origin.y, 5000.0, 1e-9);
  Oxel::Vector2d size;
  placed->getPixelSize(size);
  EXPECT_NEAR(size.x, 2.0, 1e-9);
  EXPECT_NEAR(size.y, 3.0, 1e-9);
  // The frame reports it among its properties too.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(opened->frame->getProperties());
  EXPECT_NE(set->findByKind(PropertyKindCorrelation), nullptr);
}

// Rows that report too few bytes, or fail part of the way.
class AwkwardRows : public ImageRows {
 public:
  // failAt counts rows from zero. With -1 no row fails, since the count starts at 0 and goes up.
  AwkwardRows(const Image& image, int rowBytes, int failAt)
      : ImageRows(image), rowBytes_(rowBytes), failAt_(failAt) {}
  // This figure takes the place of the image's real row length and may be smaller than a row
  // needs.
  int getRowBytes() override { return rowBytes_; }
  void readRow(Oxel::DataBuffer& row) override {
    // The count is compared before it is raised: with failAt 10, rows 0 to 9 are delivered and the
    // eleventh call raises.
    if (read_++ == failAt_) Oxel::raise<Oxel::ImageException>("rows failed", 3);
    // The fill stops at the shorter of the claimed length and the buffer, so a false row length
    // can't write past the buffer's end.
    std::fill(row.getData(), row.getData() + std::min(rowBytes_, row.getSize()), 0x80);
  }

 private:
  int rowBytes_;
  int failAt_;
  int read_ = 0;
};

// Code of the exception of the given class the call raises; -1 for none.
template <class E, class Call>
int errorOf(Call&& call, const char* message) {
  // Only an exception of class E, or one derived from it, is caught. Anything else passes through
  // and fails the test. A wrong message is recorded, but the code is still returned, so a caller
  // sees both mismatches.
  try {
    call();
  } catch (E* e) {
    Oxel::CaughtException owned(e);
    EXPECT_TRUE(stringBuffersEqual(e->getMessage(), Oxel::AsciiStringBuffer(message))) << message;
    return e->getCode();
  }
  return -1;
}

TEST(JfifWriteErrorsTest, ArgumentsAndOutputs) {
  const Image image = testImage(3, 4, 3);
  JfifFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  const std::string path = tempPath("errors.jpg");
  file->setOutputFile(widePath(path));
  auto frame = frameFor(*file, image);
  ImageRows rows(image);
  // All the refusals below use one writer and one path, so each call also shows that an earlier
  // refusal did not leave the writer unable to report the next.
  EXPECT_EQ(errorOf<Oxel::FormatCodecException>([&] { file->writeFrame(frame.get(), nullptr); },
                                                "NULL parameter"), 0);
  EXPECT_EQ(errorOf<Oxel::FormatCodecException>([&] { file->writeFrame(nullptr, &rows); },
                                                "NULL parameter"), 0);
  TestCodecs::TestCodec other;
  // This frame comes from another codec's file. It meets the interface, but the writer must refuse
  // it as not its own kind.
  std::unique_ptr<Oxel::WriteImageFileInterface> otherFile(other.createWriteFile());
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> foreign(otherFile->createFrame());
  EXPECT_EQ(errorOf<Oxel::FormatCodecException>([&] { file->writeFrame(foreign.get(), &rows); },
                                                "Invalid Frame Attributes"), 0);
  // This stands after all three refused calls: arguments must be checked before the output is
  // created, or an empty file would be left behind.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(file->setOutputFile(Oxel::FileSpecifier(Oxel::AsciiStringBuffer("<x/>"), FileSpecifierDescription)));

  std::unique_ptr<Oxel::WriteImageFileInterface> nowhere(codec.createWriteFile());
  // The missing folder comes to light only when the frame is written, because that is when the
  // file is created. The result of setOutputFile is not checked here.
  nowhere->setOutputFile(widePath(tempPath("no/such/folder.jpg")));
  auto lost = frameFor(*nowhere, image);
  EXPECT_EQ(errorOf<Oxel::FileIOException>([&] { nowhere->writeFrame(lost.get(), &rows); },
                                           "File Create Error"), 5);
}

// A stream that takes nothing.
class RefusingStream : public TestCodecs::MemoryStream {
 public:
  // Refuses each write by its return value and raises nothing itself, so the exception expected
  // below has to come from the writer.
  bool write(int, const void*) override { return false; }
};

TEST(JfifWriteErrorsTest, RefusedStreamWriteIsAWriteError) {
  const Image image = testImage(40, 40, 3);
  JfifFormatCodec codec;
  RefusingStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
  auto frame = frameFor(*file, image);
  ImageRows rows(image);
  EXPECT_EQ(errorOf<Oxel::FileIOException>([&] { file->writeFrame(frame.get(), &rows); },
                                           "Write file error"), 5);
}

TEST(JfifWriteErrorsTest, FailedWritesLeaveNoFile) {
  const Image image = testImage(20, 8, 3);
  JfifFormatCodec codec;
  {
    const std::string path = tempPath("rows_fail.jpg");
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    file->setOutputFile(widePath(path));
    auto frame = frameFor(*file, image);
    // The image has 20 rows and the source fails on the eleventh, when the writer has already
    // taken ten. This is a failure halfway through and not one at the start.
    AwkwardRows rows(image, 4 * image.width, 10);
    EXPECT_EQ(errorOf<Oxel::ImageException>([&] { file->writeFrame(frame.get(), &rows); }, "rows failed"), 3);
    // The writer object still exists at this point, so the partial file must be gone when
    // writeFrame raises, not only when the writer is destroyed.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    // The library refuses an image without rows.
    const std::string path = tempPath("no_rows.jpg");
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    file->setOutputFile(widePath(path));
    auto frame = frameFor(*file, image);
    // Overrides the height that frameFor set and leaves the width at 8. The error therefore comes
    // from the row count alone.
    frame->setSize(0, 8);
    ImageRows rows(image);
    EXPECT_EQ(errorOf<Oxel::FormatCodecException>([&] { file->writeFrame(frame.get(), &rows); },
                                                  "Corrupt image file"), 8);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(JfifWriteTest, ShortRowsAreReadIntoAWholeRowBuffer) {
  const Image image = testImage(5, 9, 3);
  JfifFormatCodec codec;
  const std::string path = tempPath("short_rows.jpg");
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  file->setOutputFile(widePath(path));
  auto frame = frameFor(*file, image);
  // The source claims 2 bytes a row, while nine RGB pixels in 32-bit words take 36. A buffer sized
  // by the claim would be too short for the encoder to read a whole row from.
  AwkwardRows rows(image, 2, -1);
  file->writeFrame(frame.get(), &rows);
  const Image back = djpeg(path);
  // Only the size is compared, since the source fills just the first two bytes of each row and the
  // rest is not fixed by this test.
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.width, 9);
}

}  // namespace

namespace {

// A .res side file keeps no pixel size of its own in its tagged layout, so
// reading it shows what the reader gives every side file: the reciprocal of
// the JFIF density and the density's unit.
struct SideFileDensityCase {
  const char* name;
  int unit;
  // One value is used for both axes, so wantPixel is expected for x and for y.
  double density;
  double wantPixel;
  int wantUnits;
};

class JfifSideFileDensityTest : public ::testing::TestWithParam<SideFileDensityCase> {};

TEST_P(JfifSideFileDensityTest, PixelSizeIsTheReciprocalDensity) {
  const SideFileDensityCase& c = GetParam();
  const Image image = testImage(3, 5, 1);
  JfifFormatCodec codec;
  const std::string path = tempPath(std::string("res_") + c.name + ".jpg");
  {
    // The block ends the writer before the image is opened for reading.
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    file->setOutputFile(widePath(path));
    auto frame = frameFor(*file, image);
    JfifDensity density;
    density.setDensity(c.density, c.density);
    density.setUnit(c.unit);
    // The density belongs to the image's own header. It is set apart from the .res property, and
    // the reader brings the two together.
    ASSERT_TRUE(frame->setProperty(density));
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> offered(frame->getProperties());
    offered->reset();
    // Five steps from the first entry lead to the sixth. The position matters because the world
    // file's entry has the same base class, so the cast below would accept it too.
    for (int i = 0; i < 5; ++i) offered->next();  // past the codec's four and the world file
    auto* res = dynamic_cast<Oxel::FormatCodecCorrelation*>(offered->getCurrent());
    ASSERT_NE(res, nullptr);
    // Only the origin is set. This is enough for the frame to take the property, and it leaves the
    // pixel size to come from the density on reading.
    res->setOrigin(Point3d(7.0, 8.0, 0.0));
    ASSERT_TRUE(frame->setProperty(*res));
    ImageRows rows(image);
    file->writeFrame(frame.get(), &rows);
  }
  auto opened = openPath(path);
  PropertyPtr read(opened->frame->getProperty(PropertyKindCorrelation));
  auto* placed = dynamic_cast<Oxel::FormatCodecCorrelation*>(read.get());
  ASSERT_NE(placed, nullptr);
  Oxel::Vector2d size;
  placed->getPixelSize(size);
  EXPECT_DOUBLE_EQ(size.x, c.wantPixel);
  EXPECT_DOUBLE_EQ(size.y, c.wantPixel);
  // -1 is a starting value, so the check also fails if getUnits leaves the variable untouched.
  int units = -1;
  placed->getUnits(units);
  EXPECT_EQ(units, c.wantUnits);
  Point3d origin;
  placed->getOrigin(origin);
  // The origin shows that the side file itself was read: the JFIF header could supply the pixel
  // size but not this 7.
  EXPECT_EQ(origin.x, 7.0);
}

// A density of 2 with no unit gives 1 / 2 = 0.5, and 300 to the inch gives 1 / 300 inch. A density
// of 0 has no reciprocal; the expected pixel size is then 1 with no unit, in keeping with the 1 by
// 1 fallback that the header test expects for a zero density.
INSTANTIATE_TEST_SUITE_P(
    Units, JfifSideFileDensityTest,
    ::testing::Values(SideFileDensityCase{"inch", DensityUnitInch, 300, 1.0 / 300, CorrelationUnitInch},
                      SideFileDensityCase{"centimetre", DensityUnitCentimetre, 118, 1.0 / 118,
                                          CorrelationUnitCentimetre},
                      SideFileDensityCase{"aspect", DensityUnitNone, 2, 0.5, CorrelationUnitNone},
                      SideFileDensityCase{"no_density", DensityUnitNone, 0, 1.0, CorrelationUnitNone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
