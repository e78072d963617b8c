/*
 * Tests how a write descriptor turns a data model and a size into calls on a codec's frame, and
 * then feeds rows from a provider into it. A typical test picks an output, creates the frame,
 * calls writeImage and compares what the test codec recorded with an expected call log. The order
 * matters: without a frame, properties are refused and getters give null, and a new output stream
 * discards the frame made before it. Codec, session and descriptors share state, so the fixtures
 * tear down in a set order. Other tests cover progress reports, the adapter that lets a writer
 * iterate over a provider's rows, and who deletes the provider when writing fails.
 */
#include "oxel/FileWriteDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/RowProviderToRowIterator.h"
#include "core/codec/TestCodec.h"
#include "core/filters/FakeRowProvider.h"
#include "core/session/SessionFixture.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecAssociation.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/Geometry.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/WriteImageFileInterface.h"

namespace {

using Oxel::FileWriteDescriptor;
using OxelTest::FakeRowProvider;
using OxelTest::ProviderLog;
using TestCodecs::TestCodec;
using TestCodecs::pathOf;
using Calls = std::vector<std::string>;

// Compared in full by expectDescriptorError, so a change of wording in the library breaks these
// tests.
constexpr const char* kNotCompatible =
    "FileWriteDescriptorImp::setOutputStream **Codec not compatible**";
// writeImage on a descriptor without a write file raises this same text, although it names
// createImageFrame.
constexpr const char* kNotValid =
    "FileWriteDescriptorImp::createImageFrame **Output file or stream not valid**";

// Runs f and passes only if it throws a FileDescriptorException with code 4 and exactly this
// message. The library throws pointers, so each handler hands its exception to a CaughtException
// to own. The specific type is caught ahead of the general OXELException, which is reported as a
// failure with its code.
template <class F>
void expectDescriptorError(F&& f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (Oxel::FileDescriptorException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 4);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(message));
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    ADD_FAILURE() << "another exception, code " << Oxel::exceptionCode(*e);
  }
}

// Gives tests the implementation behind the handle, for calls such as setOutputFile and
// copyProperties that they make on it directly.
Oxel::FileWriteDescriptorRep& rep(const FileWriteDescriptor& d) { return *Oxel::getHandleImp(d); }

// A provider of height rows of width 8-bit pixels, all of value 7.
FakeRowProvider* grayRows(int width, int height, ProviderLog* log = nullptr) {
  // The vector holds a single row, which serves for every line: a 3 by 2 image comes out as six
  // bytes of 7. The raw pointer is for writeImage, which deletes the provider, so callers must not
  // delete it.
  return new FakeRowProvider(Oxel::RgbGrayModel(), Size{width, height},
                             std::vector<std::uint8_t>(static_cast<std::size_t>(width), 7), log);
}

// The frame calls the codec saw, from the image written through d.
Calls writtenCalls(TestCodec& codec, FileWriteDescriptor& d, int width, int height) {
  EXPECT_EQ(d.writeImage(grayRows(width, height)), 1);
  // A codec that recorded nothing gives an empty list, so the caller's comparison fails instead of
  // back() being called on an empty container.
  if (codec.written().empty()) return {};
  return codec.written().back().frameCalls;
}

// Base fixture: a running session plus one recording codec that the test's descriptors write
// through.
class WriteDescriptor : public SessionTest {
 protected:
  // The written properties were allocated by the session.
  void TearDown() override {
    // Must come before the base TearDown. The codec is a member and is destroyed only after
    // TearDown, so its records would otherwise outlive the session fixture's cleanup.
    codec.written().clear();
    SessionTest::TearDown();
  }
  std::unique_ptr<FileWriteDescriptor> descriptor() {
    auto d = std::make_unique<FileWriteDescriptor>(&codec);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(rep(*d).setOutputFile(pathOf(u"out.tst")));
    return d;
  }
  TestCodec codec;
};

// ---- frame creation -----------------------------------------------------------------

TEST_F(WriteDescriptor, SetsTheFrameInItsOrder) {
  struct Case {
    const char* name;
    std::shared_ptr<Oxel::DataModel> model;
    Calls expected;
  };
  // The log puts height before width, so Size{3, 2} shows up as "setSize 2 3". Storage bits and
  // bits per pixel can differ: 24-bit RGB is stored in 32.
  const Case cases[] = {
      {"gray", std::make_shared<Oxel::RgbGrayModel>(),
       {"setDataModelType 3", "setSize 2 3", "setStorageBits 8", "setBitsPerPixel 8"}},
      {"rgb", std::make_shared<Oxel::RgbModel>(24),
       {"setDataModelType 1", "setSize 2 3", "setStorageBits 32", "setBitsPerPixel 24"}},
      {"bitonal", std::make_shared<Oxel::BitonalModel>(),
       {"setDataModelType 4", "setSize 2 3", "setStorageBits 1", "setBitsPerPixel 1"}},
      // Signed and float samples are announced as a property after the bits.
      {"signed 16",
       std::make_shared<Oxel::DataModel>(SampleFormatSigned, DataType16Bit, 16),
       {"setDataModelType 0", "setSize 2 3", "setStorageBits 16", "setBitsPerPixel 16",
        "setProperty 14"}},
      {"float 32", std::make_shared<Oxel::DataModel>(SampleFormatFloat, DataType32Bit, 32),
       {"setDataModelType 0", "setSize 2 3", "setStorageBits 32", "setBitsPerPixel 32",
        "setProperty 14"}},
      {"unsigned 16",
       std::make_shared<Oxel::DataModel>(SampleFormatUnsigned, DataType16Bit, 16),
       {"setDataModelType 0", "setSize 2 3", "setStorageBits 16", "setBitsPerPixel 16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh descriptor per case; the codec keeps the records of earlier cases, which is why
    // writtenCalls looks at the last one.
    auto d = descriptor();
    ASSERT_TRUE(d->createImageFrame(*c.model, Size{3, 2}));
    EXPECT_TRUE(d->isFrameReady());
    EXPECT_EQ(writtenCalls(codec, *d, 3, 2), c.expected);
  }
}

TEST_F(WriteDescriptor, PaletteModelsAreWrittenWithEightBitsAndTheirEntries) {
  RgbaColor entries[16];
  for (int i = 0; i < 16; ++i) entries[i] = RgbaColor(i, 100 + i, 200 + i, 255);
  const Oxel::RgbPaletteModel model(4, 16, entries);
  auto d = descriptor();
  ASSERT_TRUE(d->createImageFrame(model, Size{3, 2}));
  const Calls calls = writtenCalls(codec, *d, 3, 2);
  // The first three calls set model type, size and storage bits as for other models; the palette
  // adds a second bit depth and two palette calls.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[3], "setBitsPerPixel 4");
  // Overrides the 4 bits just set, so the order of these two calls is part of what is tested.
  EXPECT_EQ(calls[4], "setBitsPerPixel 8");
  EXPECT_EQ(calls[5], "setPaletteSize 16");
  std::string palette = "setPalette";
  // Entry 0 adds " 0 100 200" and entry 15 adds " 15 115 215"; the alpha of 255 does not appear.
  for (int i = 0; i < 16; ++i)
    palette += " " + std::to_string(i) + " " + std::to_string(100 + i) + " " +
               std::to_string(200 + i);
  EXPECT_EQ(calls[6], palette);  // 48 bytes: red, green, blue
}

TEST_F(WriteDescriptor, RefusedModelsMakeNoFrame) {
  auto d = descriptor();
  ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
  // An empty size is refused with false, not an exception, and the refusal also drops the valid
  // frame created just above.
  EXPECT_FALSE(d->createImageFrame(Oxel::RgbGrayModel(), Size{0, 2}));
  EXPECT_FALSE(d->isFrameReady());
  EXPECT_FALSE(FileWriteDescriptor::canWrite(&codec, Oxel::RgbGrayModel(), Size{3, 0}));
  EXPECT_TRUE(FileWriteDescriptor::canWrite(&codec, Oxel::RgbGrayModel(), Size{3, 2}));
  // A null codec is answered with false.
  EXPECT_FALSE(FileWriteDescriptor::canWrite(nullptr, Oxel::RgbGrayModel(), Size{3, 2}));
}

TEST_F(WriteDescriptor, OutputFileNeedsANameTheWriteFileTakes) {
  FileWriteDescriptor d(&codec);
  EXPECT_FALSE(rep(d).setOutputFile(Oxel::FileSpecifier()));
  EXPECT_FALSE(rep(d).setOutputFile(
      Oxel::FileSpecifier(Oxel::AsciiStringBuffer("<image/>"), FileSpecifierDescription)));
  // Neither refused specifier was kept: the descriptor still reports a default one.
  EXPECT_EQ(rep(d).getFileSpecifier(), Oxel::FileSpecifier());
  EXPECT_TRUE(rep(d).setOutputFile(pathOf(u"out.tst")));
  EXPECT_EQ(rep(d).getFileSpecifier(), pathOf(u"out.tst"));
  EXPECT_EQ(rep(d).getCodec(), &codec);
}

// ---- progress -----------------------------------------------------------------------

struct RecordingProgress : ProgressCallback {
  bool reportProgress(int done, int total) override {
    reports.emplace_back(done, total);
    return answer;
  }
  // Each entry is (rows done, total rows).
  std::vector<std::pair<int, int>> reports;
  // What every report returns; false asks the writer to stop.
  bool answer = true;
};

TEST_F(WriteDescriptor, ReportsProgressEveryIntervalRows) {
  struct Case {
    int height;
    int step;  // rows between reports
  };
  // With height 50 there are 49 advances, so 49 / 2 = 24 reports, from (2, 50) to (48, 50). With
  // 1000 there are 999 / 11 = 90, the last being (990, 1000).
  for (const Case c : {Case{50, 2}, Case{100, 2}, Case{101, 2}, Case{1000, 11}}) {
    SCOPED_TRACE(c.height);
    RecordingProgress progress;
    session->setProgressCallback(&progress);
    auto d = descriptor();
    ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, c.height}));
    EXPECT_EQ(d->writeImage(grayRows(3, c.height)), 1);
    // Detached before progress goes out of scope, and ahead of the ASSERT below, which can leave
    // the test early.
    session->setProgressCallback(nullptr);
    // The writer advances between rows only: height - 1 times.
    ASSERT_EQ(progress.reports.size(), static_cast<std::size_t>((c.height - 1) / c.step));
    for (std::size_t i = 0; i < progress.reports.size(); ++i)
      EXPECT_EQ(progress.reports[i], std::make_pair(static_cast<int>(i + 1) * c.step, c.height));
  }
}

TEST_F(WriteDescriptor, AFalseProgressAnswerStopsTheWriter) {
  RecordingProgress progress;
  progress.answer = false;
  session->setProgressCallback(&progress);
  auto d = descriptor();
  ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, 50}));
  d->writeImage(grayRows(3, 50));
  session->setProgressCallback(nullptr);
  ASSERT_EQ(codec.written().size(), 1u);
  EXPECT_TRUE(codec.written()[0].stopped);
  // At height 50 a report is due every 2 rows. Rows 0 and 1 are written, the second advance
  // reports (2, 50), and the false answer ends the loop there.
  EXPECT_EQ(codec.written()[0].rows.size(), 2u);
  EXPECT_EQ(progress.reports.size(), 1u);
}

// ---- the row iterator ---------------------------------------------------------------

TEST(RowProviderToRowIterator, NeverPullsPastTheProvidersLastRow) {
  ProviderLog log;
  auto* provider = new FakeRowProvider(Oxel::RgbGrayModel(), Size{3, 2}, {1, 2, 3}, &log);
  Oxel::RowProviderToRowIterator rows(provider);
  EXPECT_EQ(rows.getNumRows(), 2);
  EXPECT_EQ(rows.getNumColumns(), 3);
  EXPECT_EQ(rows.getRowBytes(), 3);
  Oxel::DataBuffer row(8);
  rows.start();
  rows.readRow(row);
  EXPECT_EQ(std::vector<std::uint8_t>(row.getData(), row.getData() + 3),
            (std::vector<std::uint8_t>{1, 2, 3}));
  // The first call moves to row 1, the last one; the other three run past the end and still return
  // true.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rows.nextRow());
  // Past the end the iterator delivers zeros without asking the provider, so the read count stays
  // at the image's 2 rows.
  rows.readRow(row);
  EXPECT_EQ(std::vector<std::uint8_t>(row.getData(), row.getData() + 3),
            (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(log.reads, 2);
  EXPECT_EQ(log.readsPastEnd, 0);
  rows.finish();
  // finish deletes the provider, so it must not be touched afterwards.
  EXPECT_EQ(log.deletions, 1);
}

TEST(RowProviderToRowIterator, RowBytesAreThoseOfTheDataType) {
  Oxel::RowProviderToRowIterator bitonal(
      new FakeRowProvider(Oxel::BitonalModel(), Size{13, 1}, {}));
  // 13 one-bit pixels round up to 2 whole bytes.
  EXPECT_EQ(bitonal.getRowBytes(), 2);
  Oxel::RowProviderToRowIterator rgb(new FakeRowProvider(Oxel::RgbModel(24), Size{3, 1}, {}));
  // A 24-bit RGB pixel takes 4 bytes, so 3 pixels need 12.
  EXPECT_EQ(rgb.getRowBytes(), 12);
}

// ---- properties ---------------------------------------------------------------------

class CopyProperties : public WriteDescriptor {
 protected:
  void SetUp() override {
    WriteDescriptor::SetUp();
    TestCodecs::FrameSpec f;
    f.properties.emplace_back(std::make_shared<Oxel::FormatCodecAssociation>(1, 0));
    f.properties.emplace_back(std::make_shared<Oxel::FormatCodecSampleFormatProperty>(3));
    codec.addFile(u"a.tst", {IdentifyResultThisFormat, {f}});
    source = std::make_unique<Oxel::FileReadDescriptor>(pathOf(u"a.tst"), &codec);
  }
  void TearDown() override {
    // Released first, while the codec it reads through and the session are still up.
    source.reset();
    WriteDescriptor::TearDown();
  }
  std::unique_ptr<Oxel::FileReadDescriptor> source;
};

TEST_F(CopyProperties, HandsEveryPropertyToTheFrame) {
  auto d = descriptor();
  EXPECT_FALSE(rep(*d).copyProperties(*source));  // no frame yet
  ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
  EXPECT_TRUE(rep(*d).copyProperties(*source));
  // The caller owns the returned iterator, and likewise the property fetched by kind below.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> copied(rep(*d).getProperties());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->getCount(), 2);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> association(
      rep(*d).getPropertyByKind(PropertyKindAlphaAssociation));
  EXPECT_NE(association, nullptr);
}

TEST_F(CopyProperties, ARefusalResetsTheFrame) {
  // The association comes first and is accepted, so the refusal strikes when one property is
  // already set.
  codec.spec().refusedPropertyKinds = {PropertyKindSampleFormat};
  auto d = descriptor();
  ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
  EXPECT_FALSE(rep(*d).copyProperties(*source));
  const Calls calls = writtenCalls(codec, *d, 3, 2);
  ASSERT_GE(calls.size(), 3u);
  // Kind 5 is the association and 14 the sample format. The refused call is logged too, then
  // clearProperties removes the association as well, so no partial copy remains. The frame itself
  // stays writable.
  EXPECT_EQ((Calls(calls.end() - 3, calls.end())),
            (Calls{"setProperty 5", "setProperty 14", "clearProperties"}));
  EXPECT_TRUE(codec.written().back().properties.empty());
}

TEST_F(WriteDescriptor, PropertiesNeedAFrame) {
  FileWriteDescriptor d(&codec);
  EXPECT_EQ(rep(d).getProperties(), nullptr);
  EXPECT_EQ(rep(d).getPropertyByKind(PropertyKindAlphaAssociation), nullptr);
  EXPECT_EQ(rep(d).getProperty(Oxel::AsciiStringBuffer("x")), nullptr);
  EXPECT_FALSE(rep(d).setProperty(Oxel::FormatCodecAssociation(1, 0)));
  EXPECT_FALSE(d.isFrameReady());
}

// ---- outputs and errors -------------------------------------------------------------

// A codec that writes nothing although it accepts models.
class NoWriteFileCodec : public TestCodec {
 public:
  // Null leaves the descriptor without a write file, which shows that accepting a model is not
  // enough to create a frame.
  Oxel::WriteImageFileInterface* createWriteFile() override { return nullptr; }
};

TEST_F(WriteDescriptor, WithoutWriteFileNothingIsAccepted) {
  NoWriteFileCodec readOnly;
  FileWriteDescriptor d(&readOnly);
  EXPECT_FALSE(rep(d).setOutputFile(pathOf(u"out.tst")));
  expectDescriptorError([&] { d.createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}); },
                        kNotValid);
  ProviderLog log;
  expectDescriptorError([&] { d.writeImage(grayRows(3, 2, &log)); }, kNotValid);
  // The provider is deleted even though writeImage threw before reading an image from it.
  EXPECT_EQ(log.deletions, 1);
}

TEST_F(WriteDescriptor, StreamsNeedAStreamingCodec) {
  FileWriteDescriptor d(&codec);
  TestCodecs::MemoryStream stream;
  expectDescriptorError([&] { d.setOutputStream(&stream); }, kNotCompatible);
}

TEST_F(WriteDescriptor, ANewStreamReplacesTheWriteFileAndItsFrame) {
  TestCodecs::TestStreamingCodec streaming;
  FileWriteDescriptor d(&streaming);
  // This works without setOutputFile, so there is already a write file and a frame for the stream
  // to replace.
  ASSERT_TRUE(d.createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
  TestCodecs::MemoryStream stream;
  Oxel::WriteImageFileInterface* file = d.setOutputStream(&stream);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(streaming.count("delete write file"), 1);
  EXPECT_FALSE(d.isFrameReady());
  // The earlier frame went with the old write file, so a new one is needed before writing.
  ASSERT_TRUE(d.createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
  EXPECT_EQ(d.writeImage(grayRows(3, 2)), 1);
  EXPECT_EQ(stream.bytes(), (std::vector<std::uint8_t>{7, 7, 7, 7, 7, 7}));
}

TEST_F(WriteDescriptor, TheProviderIsDeletedExactlyOnce) {
  struct Case {
    const char* name;
    bool frame;
    bool required;
  };
  // Covers success, a failure during writing and a failure for want of a frame; ownership passes
  // to writeImage in each.
  for (const Case c : {Case{"written", true, true}, Case{"writeFrame throws", true, false},
                       Case{"no frame", false, true}}) {
    SCOPED_TRACE(c.name);
    codec.spec().requiredAttributes = c.required;
    auto d = descriptor();
    if (c.frame) {
      ASSERT_TRUE(d->createImageFrame(Oxel::RgbGrayModel(), Size{3, 2}));
    }
    ProviderLog log;
    try {
      d->writeImage(grayRows(3, 2, &log));
    } catch (Oxel::OXELException* e) {
      // Exceptions arrive as pointers, so the handler has to free them.
      delete e;
    }
    EXPECT_EQ(log.deletions, 1);
  }
}

}  // namespace
