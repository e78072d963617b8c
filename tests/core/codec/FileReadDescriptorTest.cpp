/*
 * Runs FileReadDescriptor and its implementation against test codecs that serve frames described
 * by FrameSpec and log the calls they receive. A typical test registers a file, opens a descriptor
 * on it, and compares both the answers and the log, which ties sizes, models, rows and errors to
 * what the codec was asked. A descriptor opens when it is constructed; after close() the next
 * query opens it again at the same frame. The ReadDescriptor fixture supplies one codec, and
 * ReadDescriptorSession adds a session with two registered codecs.
 */
#include "oxel/FileReadDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/codec/FileReadDescriptorImp.h"
#include "core/codec/NoResolver.h"
#include "core/codec/TestCodec.h"
#include "core/codec/TweakedTestCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecAssociation.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbModel5b.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowProviderInterface.h"

namespace {

using Oxel::FileReadDescriptor;
using Oxel::FileReadDescriptorImp;
using TestCodecs::FileSpec;
using TestCodecs::FrameSpec;
using TestCodecs::NoResolver;
using TestCodecs::RowKind;
using TestCodecs::TestCodec;
using TestCodecs::pathOf;
using Bytes = std::vector<std::uint8_t>;

// Descriptor errors carry one of these two texts as their message, and the tests compare it. The
// text does not always name the function that was called: openFrame can fail with the second one.
constexpr const char* kConstruct = "FileReadDescriptorImp::construct";
constexpr const char* kDescriptor = "FileReadDescriptor::FileReadDescriptor";

// Runs f and checks that it throws an E with that message and code.
template <class E, class F>
void expectError(F&& f, const char* message, int code) {
  // Library errors are thrown as pointers. The handler for E* stands first because the first
  // matching handler wins; the one for OXELException* reports the code of a library error of
  // another kind. In both, the exception is handed to a CaughtException before anything is
  // checked.
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (E* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), code);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(message));
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    ADD_FAILURE() << "another exception, code " << Oxel::exceptionCode(*e);
  }
}

template <class F>
void expectDescriptorError(F&& f, const char* message, int code) {
  expectError<Oxel::FileDescriptorException>(f, message, code);
}

// The error the test codec raises for damaged data passes through unchanged.
template <class F>
void expectCorruptImageError(F&& f) {
  expectError<Oxel::FormatCodecException>(f, "Corrupt image file", 8);
}

// A dynamic_cast to a reference throws std::bad_cast instead of giving null, so a descriptor with
// another implementation fails the test at once.
FileReadDescriptorImp& imp(const FileReadDescriptor& d) {
  return dynamic_cast<FileReadDescriptorImp&>(*Oxel::getHandleImp(d));
}

// An 8-bit gray frame whose pixels count up from 0, row by row.
FrameSpec countingFrame(int height, int width, RowKind rows = RowKind::SubRegion) {
  // A pixel's value is its position, row * width + column, so an expected row shows which pixels
  // were read. Values repeat after 255, so positions stay distinct only up to 256 pixels.
  FrameSpec f;
  f.height = height;
  f.width = width;
  f.rows = rows;
  for (int i = 0; i < height * width; ++i) f.pixels.push_back(static_cast<std::uint8_t>(i));
  return f;
}

// Every row of the provider, cut to bytesPerRow, read into buffers of exactly
// the provider's row bytes.
std::vector<Bytes> readAll(Oxel::RowProviderInterface& rows, int bytesPerRow) {
  std::vector<Bytes> out;
  Oxel::DataBuffer row(rows.getRowBytes());
  while (rows.getRowsRemaining() > 0) {
    rows.getNextRow(row);
    // bytesPerRow must not exceed the provider's row bytes, because the copy reads that far into
    // the buffer. The padding behind it is left out of the comparison.
    out.emplace_back(row.getData(), row.getData() + bytesPerRow);
  }
  return out;
}

bool logHasErrors(TestCodec& codec) { return codec.count("error") > 0; }

// Files have to be added before they are opened under the same path. Tests that loop over cases
// add the same path again and rely on the new frames replacing the earlier ones.
class ReadDescriptor : public ::testing::Test {
 protected:
  void addFile(std::vector<FrameSpec> frames, const std::u16string& path = u"a.tst") {
    codec.addFile(path, {IdentifyResultThisFormat, std::move(frames)});
  }
  // The descriptor works with the fixture's codec and so has to be destroyed before it. As a local
  // of the test body it is.
  std::unique_ptr<FileReadDescriptor> open(const std::u16string& path = u"a.tst") {
    return std::make_unique<FileReadDescriptor>(pathOf(path), &codec);
  }

  TestCodec codec;
};

// ---- models -----------------------------------------------------------------------

struct ModelCase {
  const char* name;
  int modelType;
  DataType dataType;
  int bits;
  SampleFormat sampleFormat;
  PackedLayout layout;
  const std::type_info& modelClass;
  DataModelType expectedType;
  PixelType expectedPixelType;
  int expectedBits;
};

TEST_F(ReadDescriptor, BuildsTheModelOfEveryFrameKind) {
  // The bit count normally passes through, as with 12 bits in 16-bit storage, but the 5-5-5 frame
  // that states 15 bits must give a model of 16.
  const ModelCase cases[] = {
      {"rgb 24", 1, DataType32Bit, 24, SampleFormatUnsigned, PackedLayoutNone,
       typeid(Oxel::RgbModel), DataModelTypeRgb, PixelTypeRgb, 24},
      {"rgb 32", 1, DataType32Bit, 32, SampleFormatUnsigned, PackedLayoutNone,
       typeid(Oxel::RgbModel), DataModelTypeRgb, PixelTypeRgb, 32},
      {"gray", 3, DataType8Bit, 8, SampleFormatUnsigned, PackedLayoutNone,
       typeid(Oxel::RgbGrayModel), DataModelTypeGray, PixelTypeGray, 8},
      {"bitonal", 4, DataType1Bit, 1, SampleFormatUnsigned, PackedLayoutNone,
       typeid(Oxel::BitonalModel), DataModelTypeBitonal, PixelTypeBitonal, 1},
      {"5-5-5", 5, DataType16Bit, 15, SampleFormatPacked5Bit, PackedLayout555,
       typeid(Oxel::RgbModel5b), DataModelTypeRgb5b, PixelTypeBgr, 16},
      {"5-6-5", 5, DataType16Bit, 16, SampleFormatPacked5Bit, PackedLayout565,
       typeid(Oxel::RgbModel5b), DataModelTypeRgb5b, PixelTypeBgr, 16},
      {"plain 12 of 16 bits", 0, DataType16Bit, 12, SampleFormatSigned, PackedLayoutNone,
       typeid(Oxel::DataModel), DataModelTypePlain, PixelTypeData16, 12},
      {"unknown type is plain", 9, DataType32Bit, 32, SampleFormatFloat, PackedLayoutNone,
       typeid(Oxel::DataModel), DataModelTypePlain, PixelTypeData32, 32},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec f;
    f.dataModelType = c.modelType;
    f.dataType = c.dataType;
    f.bitsPerPixel = c.bits;
    f.sampleFormat = c.sampleFormat;
    f.packedLayout = c.layout;
    addFile({f});
    auto d = open();
    const Oxel::DataModel* m = d->getDataModel();
    ASSERT_NE(m, nullptr);
    // typeid of the dereferenced pointer gives the dynamic class, so a model of a base or derived
    // class would not pass.
    EXPECT_EQ(typeid(*m), c.modelClass);
    EXPECT_EQ(m->getDataModelType(), c.expectedType);
    EXPECT_EQ(m->getPixelType(), c.expectedPixelType);
    EXPECT_EQ(m->getBitsPerPixel(), c.expectedBits);
    EXPECT_EQ(m->getDataType(), c.dataType);
    if (c.modelType == 5) {
      EXPECT_EQ(m->getPackedLayout(), c.layout);
    }
    if (c.expectedType == DataModelTypePlain) {
      EXPECT_EQ(m->getSampleFormat(), c.sampleFormat);
    }
  }
}

TEST_F(ReadDescriptor, PaletteEntriesBecomeOpaqueColourWords) {
  FrameSpec f;
  f.dataModelType = DataModelTypePalette;
  f.bitsPerPixel = 4;
  // An entry is three bytes, red first. Entry 5 is (5, 0x80, 0xF0) and becomes 0xFFF08005, with
  // red in the low byte and a full alpha on top.
  for (int i = 0; i < 16; ++i) f.palette.insert(f.palette.end(), {std::uint8_t(i), 0x80, 0xF0});
  addFile({f});
  auto d = open();
  const auto* palette = dynamic_cast<const Oxel::RgbPaletteModel*>(d->getDataModel());
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->getBitsPerPixel(), 4);
  ASSERT_EQ(palette->getEntryCount(), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(palette->getEntryTable()[i].value, 0xFFF08000u | static_cast<std::uint32_t>(i));
  EXPECT_EQ(codec.count("getPalette 16"), 1);
}

TEST_F(ReadDescriptor, TakesAtMost256PaletteEntries) {
  FrameSpec f;
  f.dataModelType = DataModelTypePalette;
  // This makes 300 entries of three bytes. The log entry checked below shows that the limit of 256
  // is applied to the request itself, not only to the finished model.
  f.palette.assign(3 * 300, 7);
  addFile({f});
  auto d = open();
  const auto* palette = dynamic_cast<const Oxel::RgbPaletteModel*>(d->getDataModel());
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->getEntryCount(), 256);
  EXPECT_EQ(codec.count("getPalette 256"), 1);
}

TEST_F(ReadDescriptor, RefusesFramesWhosePixelsHaveNoModel) {
  struct Case {
    const char* name;
    int modelType;
    SampleFormat sampleFormat;
    PackedLayout layout;
  };
  // The cast value 3 stands for a layout that is not supported. Each of these frames is refused
  // while the descriptor is being constructed, so the caller never gets an object without a model.
  const Case cases[] = {
      {"16-bit rgb without sample format 7", 5, SampleFormatUnsigned, PackedLayout565},
      {"16-bit rgb without a layout", 5, SampleFormatPacked5Bit, PackedLayoutNone},
      {"16-bit rgb with an unknown layout", 5, SampleFormatPacked5Bit, PackedLayout(3)},
      {"palette without entries", 2, SampleFormatUnsigned, PackedLayoutNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec f;
    f.dataModelType = c.modelType;
    f.dataType = DataType16Bit;
    f.sampleFormat = c.sampleFormat;
    f.packedLayout = c.layout;
    addFile({f});
    expectDescriptorError([&] { open(); }, kDescriptor, 3);
  }
}

TEST_F(ReadDescriptor, OrientationsFourToSevenExchangeTheSides) {
  for (int orientation = 0; orientation < 8; ++orientation) {
    SCOPED_TRACE(orientation);
    FrameSpec f = countingFrame(2, 3);
    f.orientation = orientation;
    addFile({f});
    auto d = open();
    Size stored, oriented;
    // countingFrame takes the height first and Size the width first, so the stored frame is 3 wide
    // and 2 high. getFrameSize keeps that for each orientation, while getSize gives 2 by 3 for
    // orientations 4 to 7.
    d->getFrameSize(stored);
    imp(*d).getSize(oriented);
    EXPECT_EQ(stored, (Size{3, 2}));
    EXPECT_EQ(oriented, orientation >= 4 ? (Size{2, 3}) : (Size{3, 2}));
    EXPECT_EQ(imp(*d).getOrientation(), orientation);
  }
}

// ---- construction errors ------------------------------------------------------------

TEST_F(ReadDescriptor, ConstructionErrorsCarryTheirCodes) {
  struct Case {
    const char* name;
    IdentifyResult answer;
    std::vector<FrameSpec> frames;
    TestCodecs::OpenFailure openFailure;
    int code;
  };
  const Case cases[] = {
      {"not this format", IdentifyResultNotThisFormat, {FrameSpec{}}, TestCodecs::OpenFailure::None,
       0},
      {"unsupported variant", IdentifyResultUnsupportedVariant, {FrameSpec{}},
       TestCodecs::OpenFailure::None, 1},
      {"no read file", IdentifyResultThisFormat, {FrameSpec{}},
       TestCodecs::OpenFailure::ReturnNull, 1},
      {"no frame", IdentifyResultThisFormat, {}, TestCodecs::OpenFailure::None, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new codec for each case keeps the open failure of one case from reaching the next.
    TestCodec local;
    local.spec().openFailure = c.openFailure;
    local.addFile(u"a.tst", {c.answer, c.frames});
    expectDescriptorError([&] { FileReadDescriptor d(pathOf(u"a.tst"), &local); }, kConstruct,
                          c.code);
  }
  // A path the codec does not know is rejected by its identification and gives code 0. An empty
  // path, an empty specifier and a null codec give code 4.
  expectDescriptorError([&] { FileReadDescriptor d(pathOf(u"unknown.tst"), &codec); }, kConstruct,
                        0);
  expectDescriptorError([&] { FileReadDescriptor d(pathOf(u""), &codec); }, kConstruct, 4);
  expectDescriptorError([&] { FileReadDescriptor d(Oxel::FileSpecifier(), &codec); }, kConstruct,
                        4);
  addFile({FrameSpec{}});
  expectDescriptorError([&] { FileReadDescriptor d(pathOf(u"a.tst"), nullptr); }, kConstruct, 4);
}

TEST_F(ReadDescriptor, ADamagedAnswerStillOpensAndCodecErrorsPassThrough) {
  codec.addFile(u"a.tst", {IdentifyResultDamaged, {FrameSpec{}}});
  EXPECT_NE(open()->getDataModel(), nullptr);

  // Identification still answers as before, so the failure comes from opening the file. The
  // codec's own exception must arrive as it is, not turned into a descriptor error.
  codec.spec().openFailure = TestCodecs::OpenFailure::Throw;
  expectCorruptImageError([&] { open(); });
}

// ---- streams ----------------------------------------------------------------------

TEST(ReadDescriptorStream, ReadsAStreamThatItNeverClosesOrCopies) {
  TestCodecs::TestStreamingCodec codec;
  codec.setStreamFile({IdentifyResultThisFormat, {countingFrame(2, 2), countingFrame(3, 3)}});
  // The byte values do not matter, since the frames come from setStreamFile. There must be some,
  // though, because an empty stream is refused.
  TestCodecs::MemoryStream stream({1, 2, 3});
  FileReadDescriptor d(&stream, &codec);
  EXPECT_EQ(d.getReadCapability(), 5);
  EXPECT_TRUE(imp(d).isFromStream());
  // It starts with a path to show that the call replaces it with an empty specifier, as a stream
  // has no file.
  Oxel::FileSpecifier received = pathOf(u"x");
  imp(d).getFileSpecifier(received);
  EXPECT_EQ(received, Oxel::FileSpecifier());

  // close() leaves a descriptor on a stream open: nothing is deleted, and rows and further frames
  // can still be read afterwards.
  d.close();
  EXPECT_EQ(codec.count("delete"), 0);
  std::unique_ptr<Oxel::RowProviderInterface> rows(d.createRowProvider());
  EXPECT_EQ(readAll(*rows, 2), (std::vector<Bytes>{{0, 1}, {2, 3}}));
  EXPECT_TRUE(imp(d).openFrame(1));
  Size size;
  d.getFrameSize(size);
  EXPECT_EQ(size, (Size{3, 3}));

  expectDescriptorError([&] { FileReadDescriptor copy(d); }, kDescriptor, 3);
}

TEST(ReadDescriptorStream, RefusesCodecsAndStreamsItCannotRead) {
  TestCodec plain;
  TestCodecs::TestStreamingCodec streaming;
  streaming.setStreamFile({IdentifyResultThisFormat, {FrameSpec{}}});
  TestCodecs::MemoryStream empty;
  TestCodecs::MemoryStream full({1});
  expectDescriptorError([&] { FileReadDescriptor d(&full, &plain); }, kConstruct, 1);
  expectDescriptorError([&] { FileReadDescriptor d(&empty, &streaming); }, kConstruct, 1);
  expectDescriptorError([&] { FileReadDescriptor d(nullptr, &streaming); }, kConstruct, 1);
  expectDescriptorError([&] { FileReadDescriptor d(&full, nullptr); }, kConstruct, 4);
  // This codec never gets a stream file, so the stream has bytes and the codec reads streams, but
  // there is no frame to open.
  TestCodecs::TestStreamingCodec noFrames;
  TestCodecs::MemoryStream another({1});
  expectDescriptorError([&] { FileReadDescriptor d(&another, &noFrames); }, kConstruct, 1);
}

// ---- opening, closing and frames ----------------------------------------------------

TEST_F(ReadDescriptor, ReopensAfterCloseWithTheSameFrameAndModel) {
  addFile({countingFrame(2, 2), countingFrame(3, 4)});
  auto d = open();
  ASSERT_TRUE(imp(*d).openFrame(1));
  // The model has to survive close() and the reopening, so callers may keep this pointer across
  // both.
  const Oxel::DataModel* model = d->getDataModel();

  d->close();
  EXPECT_EQ(codec.count("delete frame 1"), 1);
  EXPECT_EQ(codec.count("delete read file"), 1);
  const int opened = codec.count("openReadFileNoResolver");

  Size size;
  // This query opens the closed descriptor again: the file is opened once more and then frame 1,
  // not the first frame.
  d->getFrameSize(size);
  EXPECT_EQ(size, (Size{4, 3}));
  EXPECT_EQ(codec.count("openReadFileNoResolver"), opened + 1);
  EXPECT_EQ(codec.log().back(), "openFrame 1");
  EXPECT_EQ(d->getDataModel(), model);
  EXPECT_EQ(model->getDataModelType(), DataModelTypeGray);  // still alive
  EXPECT_EQ(imp(*d).getFrameIndex(), 1);

  // Queries on an open descriptor open nothing more.
  d->getFrameSize(size);
  EXPECT_EQ(codec.count("openReadFileNoResolver"), opened + 1);
}

TEST_F(ReadDescriptor, OpenFrameKeepsTheOpenFrameUnlessTheNewOneOpens) {
  FrameSpec refused;
  refused.dataModelType = DataModelTypeRgb5b;  // without sample format 7
  addFile({countingFrame(2, 2), countingFrame(3, 3), refused});
  auto d = open();
  const Oxel::DataModel* model = d->getDataModel();

  // The size of the whole log is compared, so a codec call of any kind would show.
  const std::size_t calls = codec.log().size();
  EXPECT_TRUE(imp(*d).openFrame(0));
  EXPECT_EQ(codec.log().size(), calls);  // the open frame: no codec call

  // An index outside the frames returns false, whereas an existing frame without a usable model
  // throws. Either way frame 0 stays open with its model.
  EXPECT_FALSE(imp(*d).openFrame(7));
  EXPECT_FALSE(imp(*d).openFrame(-1));
  expectDescriptorError([&] { imp(*d).openFrame(2); }, kDescriptor, 3);
  EXPECT_EQ(imp(*d).getFrameIndex(), 0);
  EXPECT_EQ(d->getDataModel(), model);

  // A reopen opens the frame that was open, not one that failed.
  d->close();
  Size size;
  d->getFrameSize(size);
  EXPECT_EQ(size, (Size{2, 2}));
  EXPECT_EQ(codec.log().back(), "openFrame 0");

  EXPECT_TRUE(imp(*d).openFrame(1));
  EXPECT_NE(d->getDataModel(), nullptr);
  EXPECT_EQ(imp(*d).getFrameIndex(), 1);
  EXPECT_EQ(imp(*d).getFrameCount(), 3);
}

TEST_F(ReadDescriptor, AReopenThatFailsIsReportedAndTriedAgain) {
  addFile({countingFrame(2, 2)});
  auto d = open();
  d->close();
  // The failed attempt must leave the descriptor closed, so that the next query tries to open it
  // again and succeeds once the codec does.
  codec.spec().openFailure = TestCodecs::OpenFailure::ReturnNull;
  expectDescriptorError([&] { d->getDataModel(); }, kConstruct, 1);
  codec.spec().openFailure = TestCodecs::OpenFailure::None;
  Size size;
  d->getFrameSize(size);
  EXPECT_EQ(size, (Size{2, 2}));
}

TEST_F(ReadDescriptor, AnswersTheFilesOfTheReadFile) {
  addFile({countingFrame(2, 2)});
  auto d = open();
  Oxel::FileSpecifier file;
  imp(*d).getFileSpecifier(file);
  EXPECT_EQ(file, pathOf(u"a.tst"));
  EXPECT_EQ(imp(*d).getFileCount(), 1);
  imp(*d).getFileSpecifierAt(file, 0);
  EXPECT_EQ(file, pathOf(u"a.tst"));
  // Index 1 is past the only file, and the specifier comes back empty instead of keeping the path
  // from the call before.
  imp(*d).getFileSpecifierAt(file, 1);
  EXPECT_EQ(file, Oxel::FileSpecifier());
  EXPECT_EQ(d->getCodec(), &codec);
}

TEST_F(ReadDescriptor, HandsOutTheFramesProperties) {
  FrameSpec f;
  f.properties.emplace_back(std::make_shared<Oxel::FormatCodecAssociation>(1, 0));
  addFile({f});
  auto d = open();
  // The caller owns the returned property and must delete it, hence the unique_ptr. A kind the
  // frame lacks gives null.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(
      d->getPropertyByKind(PropertyKindAlphaAssociation));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getKind(), PropertyKindAlphaAssociation);
  EXPECT_EQ(d->getPropertyByKind(PropertyKindTransparency), nullptr);
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(d->getProperties());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->getCount(), 1);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> named(
      imp(*d).getProperty(p->getName()));
  EXPECT_NE(named, nullptr);
}

// ---- capabilities -----------------------------------------------------------------

TEST_F(ReadDescriptor, ReadCapabilityFollowsTheFramesMixIns) {
  struct Case {
    int tileSide;
    bool subSampling;
    int expected;
  };
  // Sub-sampling outranks direct tiles: it gives 2 with or without them, tiles alone give 1, and a
  // frame with neither gives 0.
  for (const Case& c : {Case{64, true, 2}, Case{0, true, 2}, Case{64, false, 1}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.expected);
    FrameSpec f;
    f.directTileSide = c.tileSide;
    f.subSampling = c.subSampling;
    addFile({f});
    EXPECT_EQ(open()->getReadCapability(), c.expected);
  }
}

TEST_F(ReadDescriptor, HasCapabilityMapsKindsToFrameAccessAndTheCodec) {
  FrameSpec f;
  f.rows = RowKind::Plain;
  f.directTileSide = 64;
  addFile({f}, u"tiles.tst");
  f = FrameSpec{};
  f.cheapRereads = true;
  addFile({f}, u"rereads.tst");
  f = FrameSpec{};
  addFile({f}, u"regions.tst");

  struct Case {
    const char16_t* file;
    // The position in the array is the kind asked for. Kind 0 holds for each file, 1 goes with
    // direct tiles, 2 with cheap rereads, and 3 is missing only where the rows are plain.
    bool kinds[6];
  };
  const Case cases[] = {
      {u"tiles.tst", {true, true, false, false, false, false}},
      {u"rereads.tst", {true, false, true, true, false, false}},
      {u"regions.tst", {true, false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    auto d = open(c.file);
    for (int kind = 0; kind < 6; ++kind) {
      SCOPED_TRACE(std::to_string(kind));
      EXPECT_EQ(imp(*d).hasCapability(kind), c.kinds[kind]);
    }
    EXPECT_FALSE(imp(*d).hasCapability(-1));
  }
  // Kind 4 depends on the codec and not on the frame: the same file answered false above, before
  // the codec listed this property kind.
  codec.spec().propertyKinds.insert(PropertyKindAlphaAssociation);
  EXPECT_TRUE(imp(*open(u"regions.tst")).hasCapability(4));
}

// ---- rows -------------------------------------------------------------------------

TEST_F(ReadDescriptor, RowProviderDeliversTheWholeFrame) {
  addFile({countingFrame(3, 2)});
  auto d = open();
  std::unique_ptr<Oxel::RowProviderInterface> rows(d->createRowProvider());
  ASSERT_TRUE(rows->isValid());
  Size size;
  EXPECT_EQ(rows->getSize(size), (Size{2, 3}));
  // Two pixels of 8 bits are padded to 8 bytes, which readAll cuts back to 2.
  EXPECT_EQ(rows->getRowBytes(), 8);
  EXPECT_NE(rows->getDataModel(), d->getDataModel());  // its own copy
  EXPECT_EQ(*rows->getDataModel(), *d->getDataModel());
  // A provider without runs still reports one run over the full width, so a caller can loop over
  // runs in either case.
  EXPECT_FALSE(rows->hasRuns());
  EXPECT_EQ(rows->getRunCount(), 1);
  int start = -1, length = -1;
  EXPECT_TRUE(rows->getNextRun(start, length));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 2);

  EXPECT_EQ(readAll(*rows, 2), (std::vector<Bytes>{{0, 1}, {2, 3}, {4, 5}}));
  // Nothing past the last row.
  const int reads = codec.count("readRow");
  Oxel::DataBuffer row(8);
  rows->getNextRow(row);
  EXPECT_EQ(codec.count("readRow"), reads);
  // Deleting the provider is what finishes the iterator. Three rows need only two nextRow calls,
  // because the first row is already current after the start.
  rows.reset();
  EXPECT_EQ(codec.count("finish"), 1);
  EXPECT_EQ(codec.count("nextRow"), 2);
  EXPECT_FALSE(logHasErrors(codec));
}

TEST_F(ReadDescriptor, SubRegionAndSubSampledRowsHoldTheirExactBytes) {
  FrameSpec bits;
  bits.height = 2;
  bits.width = 12;
  bits.dataType = DataType1Bit;
  bits.dataModelType = DataModelTypeBitonal;
  bits.bitsPerPixel = 1;
  // Twelve pixels take two bytes a row, with the last 4 bits unused. The 5 pixels from column 2 of
  // the first row are 11001 and must come out moved to the left edge, as 11001000.
  bits.pixels = {0b10110011, 0b01010000, 0b00111100, 0b11110000};
  FrameSpec words = countingFrame(3, 3);
  words.dataType = DataType16Bit;
  words.dataModelType = DataModelTypePlain;
  words.bitsPerPixel = 16;
  // countingFrame made 9 bytes, but 3 x 3 pixels of 16 bits need 18. Each byte equals its offset,
  // so the region at column 1 of row 2 starts with 2 * 6 + 1 * 2 = 14.
  words.pixels.resize(18);
  for (int i = 0; i < 18; ++i) words.pixels[static_cast<std::size_t>(i)] = std::uint8_t(i);
  addFile({countingFrame(4, 4, RowKind::SubSampling)}, u"bytes.tst");
  addFile({bits}, u"bits.tst");
  addFile({words}, u"words.tst");

  struct Case {
    const char* name;
    const char16_t* file;
    bool sampled;
    Size size;
    Offset origin;
    Size sampledSize;
    int bytesPerRow;
    std::vector<Bytes> expected;
  };
  // The region at (1, 1) of the 4 x 4 frame starts with 1 * 4 + 1 = 5. Sampling to half keeps
  // columns and rows 0 and 2, hence 0, 2, 8 and 10.
  const Case cases[] = {
      {"8-bit region", u"bytes.tst", false, {2, 2}, {1, 1}, {}, 2, {{5, 6}, {9, 10}}},
      {"8-bit region at the corner", u"bytes.tst", false, {1, 3}, {3, 1}, {}, 1, {{7}, {11}, {15}}},
      {"1-bit region", u"bits.tst", false, {5, 2}, {2, 0}, {}, 1, {{0b11001000}, {0b11110000}}},
      {"16-bit region", u"words.tst", false, {2, 1}, {1, 2}, {}, 4, {{14, 15, 16, 17}}},
      {"sampled to half", u"bytes.tst", true, {4, 4}, {0, 0}, {2, 2}, 2, {{0, 2}, {8, 10}}},
      {"sampled region", u"bytes.tst", true, {2, 4}, {2, 0}, {1, 2}, 1, {{2}, {10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open(c.file);
    std::unique_ptr<Oxel::RowProviderInterface> rows(
        c.sampled ? imp(*d).createSubSampledRowProvider(c.size, c.origin, c.sampledSize)
                  : imp(*d).createSubRegionRowProvider(c.size, c.origin));
    Size size;
    rows->getSize(size);
    EXPECT_EQ(size, c.sampled ? c.sampledSize : c.size);
    EXPECT_EQ(readAll(*rows, c.bytesPerRow), c.expected);
  }
  EXPECT_FALSE(logHasErrors(codec));
}

TEST_F(ReadDescriptor, RefusesIteratorsOfTheWrongKind) {
  addFile({countingFrame(2, 2, RowKind::Plain)}, u"plain.tst");
  addFile({countingFrame(2, 2, RowKind::SubRegion)}, u"region.tst");
  auto plain = open(u"plain.tst");
  auto region = open(u"region.tst");
  // A region needs an iterator that can be limited to one, and sub-sampling needs one that can
  // sample. An iterator for regions does not stand in for the latter.
  expectDescriptorError([&] { imp(*plain).createSubRegionRowProvider({1, 1}, {}); }, kDescriptor,
                        3);
  expectDescriptorError([&] { imp(*region).createSubSampledRowProvider({2, 2}, {}, {1, 1}); },
                        kDescriptor, 3);
  // Deleted again, unstarted.
  EXPECT_EQ(codec.count("createRowIterator"), 2);
  EXPECT_EQ(codec.count("start"), 0);
  Size full{2, 2}, wanted{1, 1}, achievable, request;
  // Asking for a sampled size returns false when the frame has no sub-sampling, where creating the
  // provider throws.
  EXPECT_FALSE(imp(*region).getSubSampledSize(&full, &wanted, &achievable, &request));
}

TEST(ReadDescriptorTweaks, RefusesAFrameWithoutARowIterator) {
  TestCodecs::TweakedTestCodec codec({.noRowIterator = true});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  // A missing iterator is reported with code 1 in all three ways of asking for rows, unlike an
  // iterator of the wrong kind, which gives 3.
  expectDescriptorError([&] { d.createRowProvider(); }, kConstruct, 1);
  expectDescriptorError([&] { imp(d).createSubRegionRowProvider({1, 1}, {}); }, kConstruct, 1);
  expectDescriptorError([&] { imp(d).createScaledRowProvider(1.0, 0); }, kConstruct, 1);
}

TEST(ReadDescriptorTweaks, IteratorRowsLongerThanTheRegionAreCutToTheProvidersRows) {
  // Iterator rows are 20 bytes longer than the frame needs, while a provider row holds 8: 4 pixels
  // and 4 bytes of padding. Only the first 4 extra bytes may arrive, as copying the whole row
  // would write past the caller's buffer.
  TestCodecs::TweakedTestCodec codec({.extraRowBytes = 20});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(3, 4)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  constexpr std::uint8_t x = TestCodecs::kExtraRowByte;

  std::unique_ptr<Oxel::RowProviderInterface> rows(d.createRowProvider());
  EXPECT_EQ(rows->getRowBytes(), 8);
  EXPECT_EQ(readAll(*rows, 8), (std::vector<Bytes>{{0, 1, 2, 3, x, x, x, x},
                                                   {4, 5, 6, 7, x, x, x, x},
                                                   {8, 9, 10, 11, x, x, x, x}}));
  std::unique_ptr<Oxel::RowProviderInterface> region(
      imp(d).createSubRegionRowProvider({2, 2}, {1, 1}));
  EXPECT_EQ(readAll(*region, 2), (std::vector<Bytes>{{5, 6}, {9, 10}}));
  EXPECT_FALSE(logHasErrors(codec));
}

TEST(ReadDescriptorTweaks, AnIteratorWhoseStartFailsIsDeletedAndItsErrorPassesThrough) {
  TestCodecs::TweakedTestCodec codec({.startThrows = true});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  // When the start throws, no provider reaches the caller, so the iterator must be deleted on the
  // way out. The delete here matters only if the call unexpectedly succeeds.
  expectCorruptImageError([&] { delete d.createRowProvider(); });
  EXPECT_EQ(codec.count("delete failing iterator"), 1);
}

// Deleting a provider finishes its iterator; whatever that throws stays in
// the destructor, which deletes the iterator all the same.
class FinishFailure : public ::testing::TestWithParam<TestCodecs::FinishThrows> {};

TEST_P(FinishFailure, DeletingTheProviderSwallowsWhatTheIteratorsFinishThrows) {
  TestCodecs::TweakedTestCodec codec({.finishThrows = GetParam()});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  Oxel::RowProviderInterface* rows = d.createRowProvider();
  ASSERT_NE(rows, nullptr);
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->getNextRow(row);
  // Destructors are noexcept by default, so an exception leaving this one would end the test
  // program through std::terminate.
  delete rows;
  EXPECT_EQ(codec.count("finish"), 1);
  EXPECT_EQ(codec.count("delete failing iterator"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FinishFailure,
                         ::testing::Values(TestCodecs::FinishThrows::LibraryError,
                                           TestCodecs::FinishThrows::OutOfMemory,
                                           TestCodecs::FinishThrows::HostError));

TEST(ReadDescriptorTweaks, AnIteratorThatRefusesItsRegionIsDeletedAndItsErrorPassesThrough) {
  TestCodecs::TweakedTestCodec codec({.regionThrows = true});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  expectCorruptImageError([&] { delete imp(d).createSubRegionRowProvider({1, 1}, {}); });
  EXPECT_EQ(codec.count("delete wide iterator"), 1);
}

// ---- scaled rows ------------------------------------------------------------------

TEST_F(ReadDescriptor, ScaledRowsComeFromTheFramesSubSampling) {
  FrameSpec f = countingFrame(4, 4, RowKind::SubSampling);
  f.subSampling = true;
  addFile({f});
  auto d = open();
  struct Case {
    double scale;
    Size size;
    std::vector<Bytes> expected;
  };
  // A target side is the frame's side times the scale, but at least 1: 4 * 0.75 = 3, while 1e-9
  // and -2 both give 1. For side 3, column i comes from i * 4 / 3 cut down, so columns 0, 1 and 2
  // are kept.
  const Case cases[] = {
      {0.5, {2, 2}, {{0, 2}, {8, 10}}},
      {0.75, {3, 3}, {{0, 1, 2}, {4, 5, 6}, {8, 9, 10}}},
      {1e-9, {1, 1}, {{0}}},
      {-2.0, {1, 1}, {{0}}},
      {1.0, {4, 4}, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    std::unique_ptr<Oxel::RowProviderInterface> rows(imp(*d).createScaledRowProvider(c.scale, 1));
    ASSERT_NE(rows, nullptr);
    Size size;
    EXPECT_EQ(rows->getSize(size), c.size);
    EXPECT_EQ(readAll(*rows, c.size.width), c.expected);
  }
  // NaN and the infinities are refused, whereas finite scales are brought into range: the tiny and
  // negative ones above, 1e300 in the next test.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    expectDescriptorError([&] { imp(*d).createScaledRowProvider(bad, 0); }, kDescriptor, 3);
}

TEST_F(ReadDescriptor, ScalesBeyondTheFramesSubSamplingAreHandedOn) {
  FrameSpec sampled = countingFrame(4, 4, RowKind::SubSampling);
  sampled.subSampling = true;
  FrameSpec turned = countingFrame(2, 3);
  // Orientation 5 exchanges the sides, so even at scale 1.0 the frame's rows cannot be passed on
  // as they are.
  turned.orientation = 5;
  addFile({sampled}, u"sampled.tst");
  addFile({turned}, u"turned.tst");
  // Targets past the frame's sides, up to the largest side a scaled read
  // makes, and a turned frame go through resampling and reorientation.
  for (const char16_t* file : {u"sampled.tst", u"turned.tst"}) {
    auto d = open(file);
    for (double scale : {1.0, 3.0, 1e300}) {
      std::unique_ptr<Oxel::RowProviderInterface> rows(
          imp(*d).createScaledRowProvider(scale, 0));
      // A null provider is accepted here. The test asks only that a provider which does come back
      // is valid and that the codec logs no error.
      if (rows) {
        EXPECT_TRUE(rows->isValid());
      }
    }
  }
  EXPECT_FALSE(logHasErrors(codec));
}

TEST_F(ReadDescriptor, RefusesRowsTooWideForTheirRowBytes) {
  FrameSpec wide;
  // With a height of 0 the frame needs no pixels and can be opened, which leaves the width as the
  // reason for the refusal. It must come before the iterator is started.
  wide.height = 0;
  wide.width = 0x7FFFFFF0;
  addFile({wide});
  auto d = open();
  expectDescriptorError([&] { d->createRowProvider(); }, kDescriptor, 3);
  EXPECT_EQ(codec.count("start"), 0);
}

TEST_F(ReadDescriptor, UnscaledUprightRowsAreTheWholeFrame) {
  // Plain rows offer neither regions nor sampling, so the scaled request below can succeed only by
  // delivering the whole frame unchanged.
  addFile({countingFrame(2, 3, RowKind::Plain)});
  auto d = open();
  std::unique_ptr<Oxel::RowProviderInterface> rows(imp(*d).createScaledRowProvider(1.0, 0));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(readAll(*rows, 3), (std::vector<Bytes>{{0, 1, 2}, {3, 4, 5}}));
}

// ---- copies -----------------------------------------------------------------------

TEST_F(ReadDescriptor, CopiesReopenTheSameFrameThroughTheCodec) {
  addFile({countingFrame(2, 2), countingFrame(3, 3)});
  auto d = open();
  ASSERT_TRUE(imp(*d).openFrame(1));

  // The copy of an open descriptor goes through reopenReadFile and takes over the frame index. The
  // copy of a closed one, further down, must leave that count at 1.
  FileReadDescriptor copy(*d);
  EXPECT_EQ(codec.count("reopenReadFile"), 1);
  EXPECT_EQ(imp(copy).getFrameIndex(), 1);
  EXPECT_EQ(copy.getCodec(), &codec);
  EXPECT_NE(copy.getDataModel(), d->getDataModel());
  Size size;
  copy.getFrameSize(size);
  EXPECT_EQ(size, (Size{3, 3}));
  Oxel::FileSpecifier file;
  imp(copy).getFileSpecifier(file);
  EXPECT_EQ(file, pathOf(u"a.tst"));

  // A closed original is opened anew from its file.
  d->close();
  FileReadDescriptor second(*d);
  EXPECT_EQ(codec.count("reopenReadFile"), 1);
  EXPECT_EQ(imp(second).getFrameIndex(), 1);
  second.getFrameSize(size);
  EXPECT_EQ(size, (Size{3, 3}));
}

TEST(ReadDescriptorTweaks, ACopyWhoseReadFileCannotBeReopenedIsRefused) {
  TestCodecs::TweakedTestCodec codec({.noReopen = true});
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  expectDescriptorError([&] { FileReadDescriptor copy(d); }, kConstruct, 1);
}

// An implementation that is not the library's.
class ForeignRep : public Oxel::FileReadDescriptorRep {
 public:
  // These bodies only make the class concrete. Their null and zero answers are not meant to be
  // used, because the copy has to be refused by the type of its source.
  void construct(const FileReadDescriptorRep&) override {}
  void construct(Oxel::DataStreamInterface*, Oxel::ImageFormatCodec*) override {}
  void construct(const Oxel::FileSpecifier&, Oxel::ImageFormatCodec*,
                 RelatedFileResolver*) override {}
  void construct(const Oxel::FileSpecifier&, RelatedFileResolver*) override {}
  void open() override {}
  void close() override {}
  void getFileSpecifier(Oxel::FileSpecifier&) override {}
  void getFrameSize(Size&) override {}
  int getOrientation() override { return 0; }
  void getSize(Size&) override {}
  const Oxel::DataModel* getDataModel() override { return nullptr; }
  Oxel::ImageFormatCodec* getCodec() override { return nullptr; }
  int getFrameCount() override { return 0; }
  int getFrameIndex() override { return 0; }
  bool openFrame(int) override { return false; }
  int getReadCapability() override { return 0; }
  Oxel::FormatCodecPropertySetIterator* getProperties() override { return nullptr; }
  Oxel::FormatCodecPropertyInterface* getProperty(const Oxel::StringBuffer&) override {
    return nullptr;
  }
  Oxel::FormatCodecPropertyInterface* getPropertyByKind(int) override { return nullptr; }
  Oxel::RowProviderInterface* createRowProvider() override { return nullptr; }
  Oxel::RowProviderInterface* createScaledRowProvider(const double&, int) override {
    return nullptr;
  }
  int getFileCount() override { return 0; }
  void getFileSpecifierAt(Oxel::FileSpecifier&, int) override {}
};

TEST(ReadDescriptorCopy, RefusesAForeignImplementation) {
  ForeignRep foreign;
  // The implementation is called directly, since a descriptor made in the usual way would hold the
  // library's own implementation and not a foreign one.
  FileReadDescriptorImp rep;
  expectDescriptorError([&] { rep.construct(foreign); }, kDescriptor, 3);
}

// ---- identification through the session ---------------------------------------------

class ReadDescriptorSession : public SessionTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since it provides the session that the codecs are
    // registered with.
    SessionTest::SetUp();
    other.addFile(u"variant.tst", {IdentifyResultUnsupportedVariant, {FrameSpec{}}});
    codec.addFile(u"a.tst", {IdentifyResultThisFormat, {countingFrame(2, 2)}});
    ASSERT_TRUE(session->registerCodec(&other));
    ASSERT_TRUE(session->registerCodec(&codec));
  }
  void TearDown() override {
    // The resolvers are locals of the test bodies and already gone at this point, so the session
    // must drop its pointer before it is torn down.
    session->setRelatedFileResolver(nullptr);
    SessionTest::TearDown();
  }

  // As members, the codecs are destroyed after TearDown, so they still exist while the session
  // that refers to them is torn down.
  TestCodec other;
  TestCodec codec;
};

TEST_F(ReadDescriptorSession, TheSessionChoosesTheCodec) {
  FileReadDescriptor d(pathOf(u"a.tst"));
  EXPECT_EQ(d.getCodec(), &codec);
  EXPECT_NE(d.getDataModel(), nullptr);

  // It starts at the wrong codec on purpose, so a call that left it alone would fail the check.
  Oxel::ImageFormatCodec* found = &other;
  EXPECT_EQ(FileReadDescriptor::identify(pathOf(u"a.tst"), &found), IdentifyResultThisFormat);
  EXPECT_EQ(found, &codec);
  EXPECT_EQ(FileReadDescriptor::identify(pathOf(u"variant.tst"), &found),
            IdentifyResultUnsupportedVariant);
  EXPECT_EQ(found, &other);
  expectDescriptorError([] { FileReadDescriptor d(pathOf(u"variant.tst")); }, kConstruct, 1);
}

TEST_F(ReadDescriptorSession, AFileNoCodecReadsIsCodeFourAndIdentifiesAsTwo) {
  // When the session chooses, a file that no codec recognises gives code 4, whereas a given codec
  // that rejects the file gives 0.
  expectDescriptorError([] { FileReadDescriptor d(pathOf(u"unknown.tst")); }, kConstruct, 4);
  expectDescriptorError([] { FileReadDescriptor d(pathOf(u"")); }, kConstruct, 4);
  Oxel::ImageFormatCodec* found = &codec;
  EXPECT_EQ(FileReadDescriptor::identify(pathOf(u"unknown.tst"), &found),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(found, nullptr);
  found = &codec;
  // The count must be the same after the next call, because an empty path is turned down before a
  // codec is asked.
  const int asked = codec.count("identify");
  EXPECT_EQ(FileReadDescriptor::identify(pathOf(u""), &found), IdentifyResultNotThisFormat);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(codec.count("identify"), asked);
}

TEST_F(ReadDescriptorSession, CheckAsksTheGivenCodecOrTheSession) {
  EXPECT_EQ(FileReadDescriptor::check(pathOf(u"a.tst"), nullptr), IdentifyResultThisFormat);
  // Only the given codec is asked, so the answer is negative although the session has a codec for
  // this file.
  EXPECT_EQ(FileReadDescriptor::check(pathOf(u"a.tst"), &other), IdentifyResultNotThisFormat);
  EXPECT_EQ(FileReadDescriptor::check(pathOf(u"variant.tst"), &other),
            IdentifyResultUnsupportedVariant);
  NoResolver resolver;
  session->setRelatedFileResolver(&resolver);
  // The result does not matter here. The call makes the codec remember the resolver it was handed.
  FileReadDescriptor::check(pathOf(u"a.tst"), &codec);
  EXPECT_EQ(codec.lastResolver(), &resolver);
}

TEST_F(ReadDescriptorSession, TheSessionsResolverServesUnlessOneIsGiven) {
  NoResolver resolver;
  session->setRelatedFileResolver(&resolver);
  FileReadDescriptor d(pathOf(u"a.tst"), &codec);
  EXPECT_EQ(codec.lastResolver(), &resolver);
  EXPECT_EQ(codec.count("openReadFile a.tst"), 1);

  NoResolver given;
  // The resolver passed to construct takes precedence over the one set in the session.
  FileReadDescriptorImp rep;
  rep.construct(pathOf(u"a.tst"), &codec, &given);
  EXPECT_EQ(codec.lastResolver(), &given);

  // A reopen uses the session's.
  rep.close();
  rep.open();
  EXPECT_EQ(codec.lastResolver(), &resolver);
  // Three openings: one by d and two by rep, whose second one no longer used the resolver given at
  // construction.
  EXPECT_EQ(codec.count("openReadFile a.tst"), 3);
}

TEST(ReadDescriptorNoSession, NoSessionMeansNoCodec) {
  // This guards the premise of the test: a session left over from elsewhere could supply a codec
  // and change the answers below.
  ASSERT_EQ(Oxel::OXELSession::getInstance(), nullptr);
  expectDescriptorError([] { FileReadDescriptor d(pathOf(u"a.tst")); }, kConstruct, 4);
  Oxel::ImageFormatCodec* found = nullptr;
  EXPECT_EQ(FileReadDescriptor::identify(pathOf(u"a.tst"), &found), IdentifyResultNotThisFormat);
  EXPECT_EQ(found, nullptr);
}

TEST_F(ReadDescriptor, ADescriptionWithoutComponentsIsHandedToTheCodecWhole) {
  const std::string text = "<image/>";
  // The specifier holds the 8 characters of a description instead of a path, without a terminator.
  const Oxel::FileSpecifier description(
      Oxel::StringBuffer(static_cast<int>(text.size()), text.c_str(), StringEncodingUtf8),
      FileSpecifierDescription);
  addFile({FrameSpec{}});
  const int asked = codec.count("identify");
  // The codec does not read descriptions.
  expectDescriptorError([&] { FileReadDescriptor d(description, &codec); }, kConstruct, 0);
  EXPECT_EQ(codec.count("identify"), asked + 1);
  // This fixture creates no session, so identify has no codec to offer and must set the pointer to
  // null.
  Oxel::ImageFormatCodec* found = &codec;
  EXPECT_EQ(FileReadDescriptor::identify(description, &found), IdentifyResultNotThisFormat);
  EXPECT_EQ(found, nullptr);
}

}  // namespace
