// The codec interfaces as the library drives them, over the in-memory test
// codec: mix-ins and iterator kinds found by dynamic_cast, regions, sampling,
// the row calling order, the writer and streams.
#include "core/codec/TestCodec.h"

#include <gtest/gtest.h>

#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecTransparency.h"
#include "oxel/Geometry.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/SubSamplingInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

using namespace Oxel;
using namespace TestCodecs;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Registers the frame as the sole frame of u"f.tst", opens that path and hands back frame 0, or
// null when the file does not open. The local file object is deleted on return, so callers work
// with a frame whose file object is already gone. The path is fixed, so a second call on the same
// codec registers the same path again.
std::unique_ptr<ReadImageFileFrameInterface> openFrame(TestCodec& codec, const FrameSpec& frame) {
  codec.addFile(u"f.tst", {IdentifyResultThisFormat, {frame}});
  std::unique_ptr<ReadImageFileInterface> file(codec.openReadFileNoResolver(pathOf(u"f.tst")));
  if (!file) return nullptr;
  return std::unique_ptr<ReadImageFileFrameInterface>(file->openFrame(0));
}

// Every row of an iterator, read in the calling order.
std::vector<Bytes> readAll(RowIteratorInterface& rows) {
  // The buffer is sized once, before start, so a region or sampled size has to be set on the
  // iterator before this call. The vector holds copies, because the one buffer is overwritten by
  // each readRow.
  std::vector<Bytes> out;
  DataBuffer row(rows.getRowBytes());
  rows.start();
  for (int r = 0; r < rows.getNumRows(); ++r) {
    rows.readRow(row);
    out.emplace_back(row.getData(), row.getData() + rows.getRowBytes());
    // Advances only between rows: three rows take three readRow and two nextRow calls. The codec
    // logs an advance past the last row as an error, which would break the tests that count
    // errors.
    if (r + 1 < rows.getNumRows()) rows.nextRow();
  }
  rows.finish();
  return out;
}

TEST(TestCodec, IdentifiesAndOpensRegisteredFiles) {
  TestCodec codec;
  codec.addFile(u"a.tst", {IdentifyResultThisFormat, {FrameSpec{}, FrameSpec{}}});
  codec.addFile(u"b.tst", {IdentifyResultDamaged, {}});
  EXPECT_EQ(codec.identify(pathOf(u"a.tst"), nullptr), IdentifyResultThisFormat);
  EXPECT_EQ(codec.identify(pathOf(u"b.tst"), nullptr), IdentifyResultDamaged);
  EXPECT_EQ(codec.identify(pathOf(u"c.tst"), nullptr), IdentifyResultNotThisFormat);
  // Same name as the registered path but of the description type, so a match on the name alone is
  // not enough.
  const FileSpecifier description(pathOf(u"a.tst").getName(), FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);

  std::unique_ptr<ReadImageFileInterface> file(codec.openReadFileNoResolver(pathOf(u"a.tst")));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->getCodec(), &codec);
  EXPECT_EQ(*file->getFileSpecifier(), pathOf(u"a.tst"));
  EXPECT_EQ(file->getFrameCount(), 2);
  // With two frames the valid indexes are 0 and 1; an index outside them gives null instead of an
  // exception.
  EXPECT_EQ(file->openFrame(2), nullptr);
  EXPECT_EQ(file->openFrame(-1), nullptr);
  // Reopening yields a separate object, so each of the two pointers owns its own file.
  std::unique_ptr<ReadImageFileInterface> again(codec.reopenReadFile(*file));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again.get(), file.get());
  EXPECT_EQ(again->getFrameCount(), 2);

  // 1, 2 and 103 appear in that order in the default versionRecord, with 103 as the return value;
  // 6 and 0 equal the apiMajor and apiMinor defaults.
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 2);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
}

TEST(TestCodec, MixinsAndIteratorKindsAreFoundByDynamicCast) {
  // The frame's mix-ins and its iterator kind are set independently: the last case has the
  // sub-sampling mix-in on the frame but an iterator that only does regions.
  const struct {
    const char* name;
    int tileSide;
    bool subSampling;
    RowKind rows;
  } cases[] = {
      {"plain", 0, false, RowKind::Plain},
      {"tiles and regions", 16, false, RowKind::SubRegion},
      {"sub-sampling", 0, true, RowKind::SubSampling},
      {"both mix-ins", 8, true, RowKind::SubRegion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestCodec codec;
    FrameSpec spec;
    spec.directTileSide = c.tileSide;
    spec.subSampling = c.subSampling;
    spec.rows = c.rows;
    auto frame = openFrame(codec, spec);
    ASSERT_NE(frame, nullptr);
    auto* tiles = dynamic_cast<DirectTileReadInterface*>(frame.get());
    EXPECT_EQ(tiles != nullptr, c.tileSide > 0);
    EXPECT_EQ(frame->supportsAccess(FrameAccessDirectTiles), c.tileSide > 0);
    if (tiles) {
      EXPECT_EQ(tiles->getTileSize(0), c.tileSide);
    }
    EXPECT_EQ(dynamic_cast<SubSamplingInterface*>(frame.get()) != nullptr, c.subSampling);
    EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
    std::unique_ptr<RowIteratorInterface> rows(frame->createRowIterator());
    // A sub-sampling iterator must pass this cast too, so only Plain rows fail it.
    EXPECT_EQ(dynamic_cast<SubRegionRowIteratorInterface*>(rows.get()) != nullptr,
              c.rows != RowKind::Plain);
    EXPECT_EQ(dynamic_cast<SubSamplingRowIteratorInterface*>(rows.get()) != nullptr,
              c.rows == RowKind::SubSampling);
  }
}

TEST(TestCodec, RegionsAreClampedAndDeliverTheirBytes) {
  TestCodec codec;
  FrameSpec spec;
  spec.height = 4;
  spec.width = 5;
  auto frame = openFrame(codec, spec);
  std::unique_ptr<RowIteratorInterface> it(frame->createRowIterator());
  auto* region = dynamic_cast<SubRegionRowIteratorInterface*>(it.get());
  ASSERT_NE(region, nullptr);

  // Region ends are inclusive, so in a frame of 4 rows and 5 columns the start clamps to (0, 0)
  // and the end to (3, 4).
  region->setRegionStart(-3, -1);
  region->setRegionEnd(99, 99);
  int row = -1, column = -1;
  region->getRegionStart(row, column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  region->getRegionEnd(row, column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 4);

  // Rows 1 to 2 and columns 2 to 3, both ends included, give two rows of two one-byte pixels.
  region->setRegionStart(1, 2);
  region->setRegionEnd(2, 3);
  EXPECT_EQ(it->getNumRows(), 2);
  EXPECT_EQ(it->getNumColumns(), 2);
  EXPECT_EQ(readAll(*it), (std::vector<Bytes>{{patternByte(1, 2), patternByte(1, 3)},
                                              {patternByte(2, 2), patternByte(2, 3)}}));
  EXPECT_EQ(codec.count("error"), 0);
}

TEST(TestCodec, SubSampledAndBitonalRows) {
  TestCodec codec;
  FrameSpec spec;
  spec.height = 4;
  spec.width = 4;
  spec.rows = RowKind::SubSampling;
  auto frame = openFrame(codec, spec);
  std::unique_ptr<RowIteratorInterface> it(frame->createRowIterator());
  auto* sampled = dynamic_cast<SubSamplingRowIteratorInterface*>(it.get());
  ASSERT_NE(sampled, nullptr);
  // Sampling 4x4 down to 2x2 steps by two and picks pixels without averaging: rows 0 and 2,
  // columns 0 and 2.
  const Size half{2, 2};
  sampled->setSampledSize(&half);
  EXPECT_EQ(readAll(*it), (std::vector<Bytes>{{patternByte(0, 0), patternByte(0, 2)},
                                              {patternByte(2, 0), patternByte(2, 2)}}));

  // Columns 3 to 10 of a 1-bit row regrouped from the first bit on.
  TestCodec bitonal;
  FrameSpec bits;
  bits.height = 1;
  bits.width = 16;
  bits.dataType = DataType1Bit;
  bits.bitsPerPixel = 1;
  bits.dataModelType = DataModelTypeBitonal;
  bits.pixels = {0b10110011, 0b01011100};
  auto bitFrame = openFrame(bitonal, bits);
  std::unique_ptr<RowIteratorInterface> bitRows(bitFrame->createRowIterator());
  auto* region = dynamic_cast<SubRegionRowIteratorInterface*>(bitRows.get());
  // Bits count from the most significant one. Columns 3 to 7 are the low five bits of the first
  // byte, 10011, and columns 8 to 10 the top three of the second, 010; joined they make 10011010.
  // Eight columns fit one byte, although the source bits straddle two.
  region->setRegionStart(0, 3);
  region->setRegionEnd(0, 10);
  EXPECT_EQ(bitRows->getRowBytes(), 1);
  EXPECT_EQ(readAll(*bitRows), (std::vector<Bytes>{{0b10011010}}));
}

TEST(TestCodec, OneRowFrameIsReadWithoutAnAdvance) {
  TestCodec codec;
  FrameSpec spec;
  spec.height = 1;
  auto frame = openFrame(codec, spec);
  std::unique_ptr<RowIteratorInterface> it(frame->createRowIterator());
  // Drops the entries made while opening, so the exact comparison below sees just the reading
  // calls. It also shows that getRowBytes and getNumRows leave no entry.
  codec.log().clear();
  readAll(*it);
  EXPECT_EQ(codec.log(), (std::vector<std::string>{"start", "readRow 0", "finish"}));
  EXPECT_FALSE(it->nextRow());  // an advance past the last row is noted
  EXPECT_EQ(codec.count("error: nextRow"), 1);
}

TEST(TestCodec, DirectTilesZeroFillOutsideTheFrame) {
  TestCodec codec;
  FrameSpec spec;
  spec.height = 3;
  spec.width = 3;
  spec.directTileSide = 2;
  auto frame = openFrame(codec, spec);
  auto* tiles = dynamic_cast<DirectTileReadInterface*>(frame.get());
  ASSERT_NE(tiles, nullptr);
  std::uint8_t tile[4];
  // Tiles of side 2 over a 3x3 frame put tile (1, 1) at pixel (2, 2). Only its first pixel lies
  // inside the frame; the other three bytes must be zero.
  ASSERT_TRUE(tiles->readTile(1, 1, tile));
  EXPECT_EQ(Bytes(tile, tile + 4), (Bytes{patternByte(2, 2), 0, 0, 0}));
  // Tile rows 0 and 1 cover the three pixel rows, so row 2 is outside. The call answers false and
  // still clears the buffer, which held a pixel from the previous read.
  EXPECT_FALSE(tiles->readTile(2, 0, tile));
  EXPECT_EQ(Bytes(tile, tile + 4), (Bytes{0, 0, 0, 0}));
}

TEST(TestCodec, WriterRecordsItsCallsAndPullsEveryRow) {
  TestCodec codec;
  // Changed through the spec reference after construction; the setProperty calls below already
  // follow it.
  codec.spec().refusedPropertyKinds = {PropertyKindCustom};
  std::unique_ptr<WriteImageFileInterface> file(codec.createWriteFile());
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->setOutputFile(FileSpecifier()));
  ASSERT_TRUE(file->setOutputFile(pathOf(u"out.tst")));
  std::unique_ptr<WriteImageFileFrameInterface> frame(file->createFrame());
  frame->setDataModelType(DataModelTypePalette);
  frame->setSize(3, 2);
  frame->setBitsPerPixel(8);
  frame->setPaletteSize(1);
  const std::uint8_t palette[] = {10, 20, 30};
  frame->setPalette(palette);
  EXPECT_TRUE(frame->setProperty(FormatCodecTransparency(TransparencyPaletteAlpha)));
  EXPECT_FALSE(frame->setProperty(FormatCodecIntProperty(0, 9, 2)));
  // The exception is thrown as a pointer, so the handler must name a pointer type; a catch by
  // reference would not match. FAIL returns from the test if nothing is thrown.
  try {
    frame->setBitsPerPixel(0);
    FAIL();
  } catch (FormatCodecException* e) {
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 7);
  }

  // The rows come from a frame of the same codec.
  FrameSpec source;
  // setSize takes the height first, so the earlier setSize(3, 2) matches this source of three rows
  // and two columns.
  source.height = 3;
  source.width = 2;
  source.rows = RowKind::Plain;
  auto readFrame = openFrame(codec, source);
  std::unique_ptr<RowIteratorInterface> rows(readFrame->createRowIterator());
  EXPECT_EQ(file->writeFrame(frame.get(), rows.get()), 1);
  ASSERT_EQ(codec.written().size(), 1u);
  const WrittenImage& w = codec.written()[0];
  EXPECT_EQ(w.output, pathOf(u"out.tst"));
  // The refused property is still listed as a call, though it is missing from properties, which
  // holds one entry. The setBitsPerPixel(0) that threw leaves no entry.
  EXPECT_EQ(w.frameCalls,
            (std::vector<std::string>{"setDataModelType 2", "setSize 3 2", "setBitsPerPixel 8",
                                      "setPaletteSize 1", "setPalette 10 20 30", "setProperty 6",
                                      "setProperty 0"}));
  EXPECT_EQ(w.properties.size(), 1u);
  EXPECT_EQ(w.rows.size(), 3u);
  EXPECT_EQ(w.rows[2], (Bytes{patternByte(2, 0), patternByte(2, 1)}));
  // Reader and writer share this codec's log, so a count of zero also covers the order in which
  // writeFrame drove the source iterator.
  EXPECT_EQ(codec.count("error"), 0);
}

TEST(TestCodec, WriterChecksFrameAndIterator) {
  TestCodec codec;
  std::unique_ptr<WriteImageFileInterface> file(codec.createWriteFile());
  std::unique_ptr<WriteImageFileFrameInterface> unsized(file->createFrame());
  // Both cases also pass a null iterator, yet expect codes 0 and 1: the frame is checked before
  // the iterator.
  const struct {
    const char* name;
    WriteImageFileFrameInterface* frame;
    int code;
  } cases[] = {{"no frame", nullptr, 0}, {"frame without size", unsized.get(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      file->writeFrame(c.frame, nullptr);
      FAIL();
    } catch (FormatCodecException* e) {
      CaughtException owned(e);
      EXPECT_EQ(e->getCode(), c.code);
    }
  }
  // With a size set, the null iterator is the one thing left to reject, which gives code 2.
  unsized->setSize(1, 1);
  try {
    file->writeFrame(unsized.get(), nullptr);
    FAIL();
  } catch (FormatCodecException* e) {
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 2);
  }

  CodecSpec readOnlySpec;
  readOnlySpec.capabilities = CodecCapabilitiesRead;
  TestCodec readOnly(readOnlySpec);
  EXPECT_EQ(readOnly.createWriteFile(), nullptr);
  const DataModel gray(DataModelTypeGray, SampleFormatUnsigned, DataType8Bit);
  EXPECT_FALSE(readOnly.canWrite(gray, 10, 10));
  EXPECT_TRUE(codec.canWrite(gray, 10, 10));
}

TEST(TestCodec, StreamsReadAndWriteThroughTheStreamingInterface) {
  TestStreamingCodec codec;
  FrameSpec spec;
  spec.height = 2;
  spec.width = 2;
  spec.rows = RowKind::Plain;
  codec.setStreamFile({IdentifyResultThisFormat, {spec}});
  // Seen through the base class, as a caller holding any codec would: the feature answer and the
  // cast have to agree, here both yes and for the plain TestCodec both no.
  ImageFormatCodec* plain = &codec;
  ASSERT_TRUE(plain->supportsFeature(CodecFeatureDataStreams));
  auto* streaming = dynamic_cast<ImageFormatCodecStreamingInterface*>(plain);
  ASSERT_NE(streaming, nullptr);
  TestCodec withoutStreams;
  EXPECT_FALSE(withoutStreams.supportsFeature(CodecFeatureDataStreams));
  EXPECT_EQ(dynamic_cast<ImageFormatCodecStreamingInterface*>(
                static_cast<ImageFormatCodec*>(&withoutStreams)),
            nullptr);

  EXPECT_EQ(streaming->openReadFile(nullptr), nullptr);
  MemoryStream empty;
  EXPECT_EQ(streaming->openReadFile(&empty), nullptr);
  // The content does not matter beyond being at least one byte long; the frames come from
  // setStreamFile, so the output below holds pattern bytes and not 1, 2, 3.
  MemoryStream input(Bytes{1, 2, 3});
  std::unique_ptr<ReadImageFileInterface> file(streaming->openReadFile(&input));
  ASSERT_NE(file, nullptr);
  // A file read from a stream still returns a specifier, but with an empty name.
  EXPECT_EQ(file->getFileSpecifier()->getName().getLength(), 0);
  std::unique_ptr<ReadImageFileFrameInterface> frame(file->openFrame(0));
  std::unique_ptr<RowIteratorInterface> rows(frame->createRowIterator());

  MemoryStream output;
  // No setOutputFile call is needed here, since the stream is the destination.
  std::unique_ptr<WriteImageFileInterface> writer(streaming->createWriteFile(&output));
  std::unique_ptr<WriteImageFileFrameInterface> target(writer->createFrame());
  target->setSize(2, 2);
  writer->writeFrame(target.get(), rows.get());
  // Two rows of two bytes follow each other without padding, four bytes in all.
  EXPECT_EQ(output.bytes(), (Bytes{patternByte(0, 0), patternByte(0, 1), patternByte(1, 0),
                                   patternByte(1, 1)}));

  // Seek origins: 0 begin, 1 end, 2 current.
  EXPECT_EQ(output.seek(1, DataStreamSeekBegin), 1);
  // The stream is four bytes long, so one back from the end is 3. The next seek starts from there,
  // 3 - 2 = 1, so these calls depend on their order. An unknown origin answers -1.
  EXPECT_EQ(output.seek(-1, DataStreamSeekEnd), 3);
  EXPECT_EQ(output.seek(-2, DataStreamSeekCurrent), 1);
  EXPECT_EQ(output.seek(0, 3), -1);
}

}  // namespace
