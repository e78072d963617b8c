// Reading: every fixture of tests/data/png (written by netpbm, ImageMagick,
// Pillow or the chunk writer of the fixture script) decoded through the
// codec, from a file and from a stream, compared pixel by pixel with
// pngtopam's decode; the frame description per colour type, depth, tRNS and
// interlacing; later row iterators; damaged and hostile input.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/png/PngFormatCodec.h"
#include "codecs/png/PngRowIterator.h"
#include "codecs/png/PngTestSupport.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "core/session/SessionFixture.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using PngTest::RgbaImage;

// One table row: a fixture's base name, to which the tests add .png and .pam, and what the frame
// must report for it. The reported depth and the delivered row format are separate matters: a
// 4-bit palette image reports 4 bits per pixel but delivers one byte per index.
struct FrameCase {
  // Also becomes the parameter name of the test, so it has to be unique and may hold only letters,
  // digits and underscores.
  const char* name;
  int kind;
  DataType dataType;
  // For RGB this is 24 or 32 although a row carries four bytes per pixel either way.
  int bitsPerPixel;
  // Decides which row iterator class the frame has to hand out.
  bool interlaced;
};

// Colour type x depth x tRNS x Adam7, as the frame describes and delivers it.
const FrameCase kFrames[] = {
    {"np_gray1", DataModelTypeBitonal, DataType1Bit, 1, false},
    {"pil_bw1", DataModelTypeBitonal, DataType1Bit, 1, false},
    {"own_gray1_trns_bkgd", DataModelTypeBitonal, DataType1Bit, 1, false},
    {"np_gray1_adam7", DataModelTypeBitonal, DataType1Bit, 1, true},
    {"np_gray2", DataModelTypeGray, DataType8Bit, 8, false},
    {"own_gray2_trns_bkgd", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_gray4", DataModelTypeGray, DataType8Bit, 8, false},
    {"own_gray4_trns", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_gray8", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_gray8_trns", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_gray8_text", DataModelTypeGray, DataType8Bit, 8, false},
    {"own_gray8_chunks", DataModelTypeGray, DataType8Bit, 8, false},
    {"own_srgb_only", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_gray8_adam7", DataModelTypeGray, DataType8Bit, 8, true},
    {"np_gray16", DataModelTypeGray, DataType8Bit, 8, false},
    {"pil_gray16", DataModelTypeGray, DataType8Bit, 8, false},
    {"im_graya8", DataModelTypeGray, DataType8Bit, 8, false},
    {"pil_graya8", DataModelTypeGray, DataType8Bit, 8, false},
    {"im_graya16", DataModelTypeGray, DataType8Bit, 8, false},
    {"np_rgb8", DataModelTypeRgb, DataType32Bit, 24, false},
    {"pil_rgb8_dpi_text", DataModelTypeRgb, DataType32Bit, 24, false},
    {"np_rgb8_trns", DataModelTypeRgb, DataType32Bit, 24, false},
    {"np_rgb8_adam7", DataModelTypeRgb, DataType32Bit, 24, true},
    {"np_rgb16", DataModelTypeRgb, DataType32Bit, 24, false},
    {"own_rgb16_trns", DataModelTypeRgb, DataType32Bit, 24, false},
    {"im_rgba8", DataModelTypeRgb, DataType32Bit, 32, false},
    {"im_rgba16", DataModelTypeRgb, DataType32Bit, 32, false},
    {"pil_pal2", DataModelTypePalette, DataType8Bit, 2, false},
    {"np_pal4_hist", DataModelTypePalette, DataType8Bit, 4, false},
    {"np_pal4_adam7", DataModelTypePalette, DataType8Bit, 4, true},
    {"im_pal8", DataModelTypePalette, DataType8Bit, 8, false},
    {"pil_pal8_trns", DataModelTypePalette, DataType8Bit, 8, false},
    {"im_pal8_adam7", DataModelTypePalette, DataType8Bit, 8, true},
};

Oxel::FileSpecifier fixtureSpec(const std::string& name) { return widePath(PngTest::fixture(name + ".png")); }

// Exceptions are thrown as pointers here. The code is read while the guard object is still in
// scope, and callers leave e alone afterwards.
int codeOf(Oxel::OXELException* e) {
  Oxel::CaughtException owned(e);
  return Oxel::exceptionCode(*e);
}

// Delivered pixels against the reference: colour always, alpha where the
// rows carry it (RGB kinds).
void expectSameImage(const RgbaImage& got, const RgbaImage& want, bool compareAlpha) {
  // The size checks come first so that at() stays inside both images in the loop. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  int mismatches = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const auto& g = got.at(y, x);
      const auto& w = want.at(y, x);
      // Alpha is skipped for gray, bitonal and palette frames: decodeFrame sets it to 255 there,
      // while the reference may carry the transparency of a tRNS chunk.
      const bool same = g[0] == w[0] && g[1] == w[1] && g[2] == w[2] && (!compareAlpha || g[3] == w[3]);
      // The counter goes up for each differing pixel, but only the first three are printed, so a
      // wholly wrong image doesn't flood the log.
      if (!same && ++mismatches <= 3)
        ADD_FAILURE() << "pixel (" << y << ", " << x << "): " << g[0] << "," << g[1] << "," << g[2] << ","
                      << g[3] << " want " << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
    }
}

// Empty on purpose: it only carries the parameter, so each TEST_P on it runs once per entry of
// kFrames.
class PngFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PngFrameTest, DescribesAndDeliversTheImageAsPngtopamDecodesIt) {
  const FrameCase& c = GetParam();
  PngFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(fixtureSpec(c.name)));
  ASSERT_EQ(file->getFrameCount(), 1);
  // Frame indices start at 0, so 1 is the first index out of range. It has to give null, not an
  // exception.
  EXPECT_EQ(file->openFrame(1), nullptr);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getDataModelType(), c.kind);
  EXPECT_EQ(frame->getDataType(), c.dataType);
  EXPECT_EQ(frame->getBitsPerPixel(), c.bitsPerPixel);
  EXPECT_EQ(frame->getFrameIndex(), 0);
  EXPECT_TRUE(frame->supportsAccess(FrameAccessSequentialRows));
  EXPECT_FALSE(frame->supportsAccess(FrameAccessSubRegions));
  // Compares two truth values: a palette must be there for palette images and must be missing for
  // the other kinds.
  EXPECT_EQ(frame->getPaletteSize() > 0, c.kind == DataModelTypePalette);

  int height = 0, width = 0;
  frame->getSize(height, width);
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  ASSERT_NE(rows, nullptr);
  // Interlaced files need the iterator that holds the whole image, and the others must not pay for
  // it, so the class is checked in both directions.
  EXPECT_EQ(dynamic_cast<PngInterlacedRowIterator*>(rows.get()) != nullptr, c.interlaced);
  // RGB rows take four bytes per pixel, bitonal rows pack eight pixels into a byte and round up,
  // and the rest take one byte per pixel. A width of 11 gives 44, (11 + 7) / 8 = 2 and 11 bytes.
  const int expectedRowBytes = c.kind == DataModelTypeRgb       ? 4 * width
                               : c.kind == DataModelTypeBitonal ? (width + 7) / 8
                                                                : width;
  EXPECT_EQ(rows->getRowBytes(), expectedRowBytes);
  EXPECT_EQ(rows->getNumRows(), height);
  EXPECT_EQ(rows->getNumColumns(), width);
  // This iterator was asked for its shape only and never started. It is released before
  // decodeFrame fetches the rows from the same frame.
  rows.reset();

  const RgbaImage want = PngTest::readPam(PngTest::fixture(std::string(c.name) + ".pam"));
  expectSameImage(PngTest::decodeFrame(*frame), want, c.kind == DataModelTypeRgb);
}

TEST_P(PngFrameTest, DeliversTheSameImageFromAStreamReadInPieces) {
  const FrameCase& c = GetParam();
  PngFormatCodec codec;
  PngTest::MemoryStream stream(PngTest::readBytes(PngTest::fixture(std::string(c.name) + ".png")));
  // A read now delivers at most 5 bytes, so even the 8-byte PNG signature takes two reads. A codec
  // that took a short read for the end of the data would fail here.
  stream.readPiece = 5;
  {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    const RgbaImage want = PngTest::readPam(PngTest::fixture(std::string(c.name) + ".pam"));
    expectSameImage(PngTest::decodeFrame(*frame), want, c.kind == DataModelTypeRgb);
    // Decoding the last row must not close the stream, because the frame and the file object are
    // still alive and may be asked for the rows again.
    EXPECT_EQ(stream.closes, 0);
  }
  // Leaving the block destroyed the frame and then the file object, and between them they have to
  // close the stream exactly once.
  EXPECT_EQ(stream.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngFrameTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the table complete: a new .pam reference without an entry in kFrames fails here instead of
// going untested. Fixtures that are meant to fail have no place in the table, so a .png without a
// .pam is not reported.
TEST(PngFixtures, EveryDecodableFixtureIsInTheFrameTable) {
  for (const auto& entry : std::filesystem::directory_iterator(PngTest::fixtureDir())) {
    if (entry.path().extension() != ".pam") continue;
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(std::any_of(std::begin(kFrames), std::end(kFrames),
                            [&](const FrameCase& c) { return stem == c.name; }))
        << stem;
  }
}

TEST(PngRead, BitonalRowsAreTheStoredBitsInverted) {
  PngFormatCodec codec;
  const std::vector<std::uint8_t> bytes = PngTest::readBytes(PngTest::fixture("own_gray1_trns_bkgd.png"));
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(fixtureSpec("own_gray1_trns_bkgd")));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  const auto rows = PngTest::deliveredRows(*frame);
  // The chunk writer stores each row uncompressed behind its filter byte 0.
  const auto chunks = PngTest::chunksOf(bytes);
  const PngTest::Chunk* idat = PngTest::findChunk(chunks, "IDAT");
  ASSERT_NE(idat, nullptr);
  // Three rows of three bytes: the filter byte and two bytes holding 11 one-bit pixels.
  std::vector<std::uint8_t> raw(3 * 3);
  // Goes in as the capacity of the buffer and comes back as the number of bytes written.
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat->data.data(), idat->data.size()), Z_OK);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(rows[r].size(), 2u);
    // Byte 3 * r is the filter byte, so row 1 starts its pixels at raw[4]. The cast is needed
    // because ~ works on int: ~0x0F is 0xFFFFFFF0 and only its low byte 0xF0 can equal a row byte.
    EXPECT_EQ(rows[r][0], static_cast<std::uint8_t>(~raw[3 * r + 1]));
    // Of the second byte only the first three bits are pixels.
    EXPECT_EQ(rows[r][1] & 0xE0, ~raw[3 * r + 2] & 0xE0);
  }
}

TEST(PngRead, InterlacedImageIsDecodedWholeAtStart) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream(PngTest::readBytes(PngTest::fixture("np_gray8_adam7.png")));
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  rows->start();
  // Set only after start(), so the rows below can come from nowhere but the memory of the
  // iterator.
  stream.throwOnRead = true;  // nothing more is read after start
  Oxel::DataBuffer row(rows->getRowBytes());
  const RgbaImage want = PngTest::readPam(PngTest::fixture("np_gray8_adam7.pam"));
  for (int r = 0; r < rows->getNumRows(); ++r) {
    // After start() the iterator already stands on row 0; calling nextRow() first would skip it.
    if (r) {
      ASSERT_TRUE(rows->nextRow());
    }
    rows->readRow(row);
    // Gray rows hold one byte per pixel, and readPam repeats the gray value in red, green and
    // blue, so comparing with red is enough.
    for (int x = 0; x < rows->getNumColumns(); ++x) ASSERT_EQ(row.getData()[x], want.at(r, x)[0]) << r << "," << x;
  }
  // Past the last row nextRow() answers false and doesn't throw.
  EXPECT_FALSE(rows->nextRow());
  rows->finish();
}

// A later iterator reads the image again from the start, from a file and
// from a stream, also while the first one is still alive.
TEST(PngRead, LaterRowIteratorsReadTheImageAgain) {
  PngFormatCodec codec;
  const RgbaImage want = PngTest::readPam(PngTest::fixture("np_rgb8_trns.pam"));
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(fixtureSpec("np_rgb8_trns")));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  std::unique_ptr<Oxel::RowIteratorInterface> first(frame->createRowIterator());
  // Started but never read, and kept alive to the end of the test, so the two decodes below run
  // beside an open iterator and must not depend on its position.
  first->start();
  expectSameImage(PngTest::decodeFrame(*frame), want, true);
  expectSameImage(PngTest::decodeFrame(*frame), want, true);

  PngTest::MemoryStream stream(PngTest::readBytes(PngTest::fixture("np_rgb8_trns.png")));
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> streamedFrame(streamed->openFrame(0));
  expectSameImage(PngTest::decodeFrame(*streamedFrame), want, true);
  expectSameImage(PngTest::decodeFrame(*streamedFrame), want, true);
  // Two decodes of one stream cost a single rewind: the image is read once from where opening left
  // the stream and once more from the start.
  EXPECT_EQ(stream.rewinds, 1);
}

TEST(PngRead, AFileThatDoesNotOpenHasNoFrame) {
  ScratchDirectory scratch;
  PngFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(scratch.file("none.png"))));
  // A missing file gives an object with no frames, neither null nor an exception. Content that is
  // present but damaged throws instead, as the header tests below show.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->getFrameCount(), 0);
  EXPECT_EQ(file->openFrame(0), nullptr);
}

// ---- damaged and hostile input

std::vector<std::uint8_t> withChunkCrc(std::vector<std::uint8_t> bytes, std::size_t chunkStart) {
  // chunkStart is the offset of the length field. A chunk is a 4-byte length, a 4-byte type, the
  // data and a 4-byte CRC, so the data begins at chunkStart + 8.
  const std::uint32_t length = PngTest::be32(&bytes[chunkStart]);
  // The CRC covers the type and the data but not the length field, hence the start at + 4 and the
  // count of length + 4.
  const uLong crc = crc32(0, bytes.data() + chunkStart + 4, length + 4);
  // Stored with the high byte first: i = 0 shifts by 24 and i = 3 by 0.
  for (int i = 0; i < 4; ++i) bytes[chunkStart + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return bytes;
}

// Walks the chunks from behind the 8-byte signature and returns the offset of the length field of
// the first chunk of that type. 0 means not found; no chunk can start there.
std::size_t chunkOffset(const std::vector<std::uint8_t>& bytes, const char* type) {
  std::size_t at = 8;
  // 12 bytes is the size of a chunk without data, so the length and type fields can be read inside
  // the loop.
  while (at + 12 <= bytes.size()) {
    if (std::equal(type, type + 4, bytes.begin() + static_cast<long>(at + 4))) return at;
    // With the 13 data bytes of an IHDR the step is 25, which leads from offset 8 to the second
    // chunk at 33.
    at += 12 + PngTest::be32(&bytes[at]);
  }
  return 0;
}

// A file whose IHDR says width x height (the CRC made right).
std::vector<std::uint8_t> withSize(const std::string& fixtureName, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = PngTest::readBytes(PngTest::fixture(fixtureName));
  // IHDR is the first chunk, at offset 8, so its data starts at 16: four bytes of width, then four
  // of height, high byte first.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // With a matching CRC the reader gets as far as judging the size itself; otherwise it could stop
  // at the checksum.
  return withChunkCrc(bytes, 8);
}

// The rows of a read file as far as they go; the code of the exception
// that ended them (-2 when none). After a failure the iterator keeps
// failing the same way.
int readAllRows(Oxel::ReadImageFileInterface& file) {
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(0));
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  // Marks "no exception so far"; it is also what the caller gets when the rows were read to the
  // end.
  int code = -2;
  try {
    Oxel::DataBuffer row(rows->getRowBytes());
    rows->start();
    for (int r = 0; r < rows->getNumRows(); ++r) {
      rows->readRow(row);
      // Called only between rows, so the iterator is not moved past the last one.
      if (r + 1 < rows->getNumRows()) rows->nextRow();
    }
    // Inside the try block, so damage that shows up only when the image is finished, behind the
    // last row, counts as a failure too.
    rows->finish();
  } catch (Oxel::OXELException* e) {
    code = codeOf(e);
  }
  if (code != -2) {
    try {
      // One of the two calls has to throw. nextRow() may still return, but then start() must not
      // revive the iterator; only when both return is the failure below recorded.
      rows->nextRow();
      rows->start();
      ADD_FAILURE() << "the iterator went on after its failure";
    } catch (Oxel::OXELException* e) {
      EXPECT_EQ(codeOf(e), code);
    }
  }
  return code;
}

struct DamageCase {
  const char* label;
  const char* fixture;
  // A plain function pointer, which lambdas without captures convert to. The bytes are passed by
  // value, so each case alters its own copy.
  std::vector<std::uint8_t> (*damage)(std::vector<std::uint8_t>);
};

// Each case leaves the header whole, so the file can be opened and the damage is met only while
// the rows are read.
const DamageCase kRowDamage[] = {
    {"TruncatedIdat", "np_gray8.png",
     [](std::vector<std::uint8_t> b) {
       const std::size_t idat = chunkOffset(b, "IDAT");
       // Keeps the length and type fields and half of the data: for an IDAT of 100 bytes the file
       // ends 58 bytes behind the start of the chunk, without a CRC or an IEND.
       b.resize(idat + 8 + PngTest::be32(&b[idat]) / 2);
       return b;
     }},
    {"TruncatedInterlacedIdat", "np_rgb8_adam7.png",
     [](std::vector<std::uint8_t> b) {
       // The same cut on an interlaced image, which is decoded whole at start() and so takes the
       // path of the other iterator.
       const std::size_t idat = chunkOffset(b, "IDAT");
       b.resize(idat + 8 + PngTest::be32(&b[idat]) / 2);
       return b;
     }},
    {"EndsWhereIdatDataBegins", "np_gray8.png",
     [](std::vector<std::uint8_t> b) {
       // Only the length and type of IDAT remain, so the first read of image data already finds
       // the end of the file.
       b.resize(chunkOffset(b, "IDAT") + 8);
       return b;
     }},
    {"DamagedIdatCrc", "np_pal4_hist.png",
     [](std::vector<std::uint8_t> b) {
       const std::size_t idat = chunkOffset(b, "IDAT");
       // Flips the first byte of the stored CRC; the data itself stays good. XOR with 0xFF changes
       // a byte whatever its value.
       b[idat + 8 + PngTest::be32(&b[idat])] ^= 0xFF;
       return b;
     }},
    {"DamagedDeflateData", "np_rgb16.png",
     [](std::vector<std::uint8_t> b) {
       const std::size_t idat = chunkOffset(b, "IDAT");
       // Starts two bytes into the data so that the zlib header survives and the error arises in
       // the compressed data behind it.
       for (std::size_t i = idat + 10; i < idat + 8 + PngTest::be32(&b[idat]); ++i) b[i] = 0xFF;
       // The CRC is made to match the ruined data, so it is the decompression that has to notice,
       // not the checksum.
       return withChunkCrc(b, idat);
     }},
};

class PngRowDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PngRowDamageTest, ReadingTheRowsThrowsCorruptImageFile) {
  const DamageCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = c.damage(PngTest::readBytes(PngTest::fixture(c.fixture)));
  ScratchDirectory scratch;
  const std::string path = scratch.file("damaged.png");
  PngTest::writeBytes(path, bytes);
  PngFormatCodec codec;
  // Identification still says yes, because the damage lies in the image data and the header is
  // intact.
  EXPECT_EQ(codec.identify(widePath(path), nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
  // 8 is the code these tests expect for a corrupt image file. The same bytes go through the file
  // path here and through a stream below.
  EXPECT_EQ(readAllRows(*file), 8);

  PngTest::MemoryStream stream(bytes);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  EXPECT_EQ(readAllRows(*streamed), 8);
}

INSTANTIATE_TEST_SUITE_P(Damage, PngRowDamageTest, ::testing::ValuesIn(kRowDamage),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PngRead, HeadersThatCannotBeReadThrowCorruptImageFile) {
  PngFormatCodec codec;
  // Inputs that must fail in openReadFile already, before there is a frame. The two made by
  // withSize have a correct CRC, so it is the width beyond libpng's limit and the height of zero
  // that are refused.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      PngTest::readBytes(PngTest::fixture("own_seven_bytes.png")),
      PngTest::readBytes(PngTest::fixture("own_badcrc_ihdr.png")),
      PngTest::readBytes(PngTest::fixture("own_filter1.png")),
      withSize("np_gray8.png", 0x7FFFFFFF, 5),
      withSize("np_gray8.png", 7, 0),
      std::vector<std::uint8_t>(64, 'x'),
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    PngTest::MemoryStream stream(inputs[i]);
    try {
      std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
      ADD_FAILURE() << "input " << i << " opened";
    } catch (Oxel::OXELException* e) {
      EXPECT_EQ(codeOf(e), 8) << i;
    }
    // The codec closes the stream once even though it never handed out a file object that could do
    // so later.
    EXPECT_EQ(stream.closes, 1) << i;
  }
}

TEST(PngRead, AStreamThatThrowsEndsWithCorruptImageFile) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream(PngTest::readBytes(PngTest::fixture("np_gray8.png")));
  // Set before opening, so the very first read throws. The stream's own FileIOException must not
  // reach the caller; it has to arrive as code 8.
  stream.throwOnRead = true;
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    ADD_FAILURE() << "opened";
  } catch (Oxel::OXELException* e) {
    EXPECT_EQ(codeOf(e), 8);
  }
}

// An interlaced header of 1,000,000 x 1,000,000 (libpng's limit) with almost
// no data: refused before any allocation of the whole image.
TEST(PngRead, AnAbsurdInterlacedImageIsRefusedWithoutAllocatingIt) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream(withSize("np_gray8_adam7.png", 1000000, 1000000));
  // Opening stands outside any try block, so it has to succeed: the size is within the limit and
  // the refusal comes from reading the rows. At one byte per pixel the whole image would take
  // 10^12 bytes.
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  EXPECT_EQ(readAllRows(*file), 8);
}

// A chunk claiming 1.7 GB in a file of a few hundred bytes: refused
// without allocating its claimed length.
TEST(PngRead, AChunkClaimingGigabytesIsRefusedWithoutAllocatingThem) {
  std::vector<std::uint8_t> bytes = PngTest::readBytes(PngTest::fixture("np_gray8.png"));
  // A length of 0x6600001D, which is 1,711,276,061, then the type zTXt and the first bytes of its
  // data.
  const std::uint8_t claim[] = {0x66, 0x00, 0x00, 0x1D, 'z', 'T', 'X', 't', 'C', 'o', 'm', 0};
  // Offset 33: the signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so the claim is
  // the first chunk behind the header.
  bytes.insert(bytes.begin() + 8 + 25, std::begin(claim), std::end(claim));
  ScratchDirectory scratch;
  const std::string path = scratch.file("claim.png");
  PngTest::writeBytes(path, bytes);
  PngFormatCodec codec;
  // Unlike the damaged image data above, a bad chunk ahead of the image data already shows in
  // identification.
  EXPECT_EQ(codec.identify(widePath(path), nullptr), IdentifyResultDamaged);
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
    ADD_FAILURE() << "opened";
  } catch (Oxel::OXELException* e) {
    EXPECT_EQ(codeOf(e), 8);
  }
}

// ---- identification

TEST(PngIdentify, AnswersByTheFirstBytesAndChunks) {
  ScratchDirectory scratch;
  const std::string truncated = scratch.file("header-only.png");
  std::vector<std::uint8_t> bytes = PngTest::readBytes(PngTest::fixture("np_gray8.png"));
  // Leaves 30 bytes, which include one of the four CRC bytes.
  bytes.resize(8 + 25 - 3);  // ends inside the IHDR CRC
  PngTest::writeBytes(truncated, bytes);
  const std::string huge = scratch.file("huge.png");
  PngTest::writeBytes(huge, withSize("np_gray8.png", 0x7FFFFFFF, 5));
  const std::string notPng = PngTest::fixture("make_fixtures.sh");

  struct Case {
    std::string path;
    IdentifyResult want;
  };
  // Identification reports by its return value: a missing file and a directory count as "not this
  // format". own_filter1.png is told apart as an unsupported variant here, although opening it
  // throws the same code 8 as damaged files.
  const Case cases[] = {
      {PngTest::fixture("np_gray8.png"), IdentifyResultThisFormat},
      {PngTest::fixture("np_pal4_adam7.png"), IdentifyResultThisFormat},
      {PngTest::fixture("own_filter1.png"), IdentifyResultUnsupportedVariant},
      {PngTest::fixture("own_seven_bytes.png"), IdentifyResultNotThisFormat},
      {PngTest::fixture("own_badcrc_ihdr.png"), IdentifyResultDamaged},
      {truncated, IdentifyResultDamaged},
      {huge, IdentifyResultDamaged},
      {notPng, IdentifyResultNotThisFormat},
      {scratch.file("missing.png"), IdentifyResultNotThisFormat},
      {scratch.path().string(), IdentifyResultNotThisFormat},
  };
  PngFormatCodec codec;
  for (const Case& c : cases) EXPECT_EQ(codec.identify(widePath(c.path), nullptr), c.want) << c.path;
  EXPECT_EQ(codec.identify(Oxel::FileSpecifier(Oxel::StringBuffer(), FileSpecifierPath), nullptr),
            IdentifyResultNotThisFormat);
  const Oxel::FileSpecifier path = widePath(PngTest::fixture("np_gray8.png"));
  // The name of a good PNG, but with the kind None. The kind of the specifier counts, so the file
  // must not be recognised by its name alone.
  EXPECT_EQ(codec.identify(Oxel::FileSpecifier(path.getName(), FileSpecifierNone), nullptr),
            IdentifyResultNotThisFormat);
}

TEST(PngCodec, AnswersItsFixedQuestions) {
  PngFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  // Folds both numbers into one check: 11 means major 1 and minor 1.
  EXPECT_EQ(major * 10 + minor, 11);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major * 10 + minor, 60);
  EXPECT_EQ(codec.getCapabilities(), 17);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_TRUE(codec.supportsFeature(6));
  EXPECT_FALSE(codec.supportsFeature(1));
  for (int kind : {2, 3, 6, 7, 8}) EXPECT_TRUE(codec.supportsProperty(kind, nullptr)) << kind;
  for (int kind : {0, 4, 5, 14}) EXPECT_FALSE(codec.supportsProperty(kind, nullptr)) << kind;
  EXPECT_EQ(codec.getExtensionCount(), 1);
  EXPECT_FALSE(codec.hasWeakSignature());
  EXPECT_FALSE(codec.referencesOtherFiles());
  // The valid ids run from 0 to 16; the two checks below take the nearest values outside that
  // range.
  for (int id = 0; id <= 16; ++id) EXPECT_TRUE(codec.isCustomPropertyId(id));
  EXPECT_FALSE(codec.isCustomPropertyId(17));
  EXPECT_FALSE(codec.isCustomPropertyId(-1));
  Oxel::StringBuffer name;
  EXPECT_TRUE(codec.getCustomPropertyName(16, name));
  EXPECT_FALSE(codec.getCustomPropertyName(17, name));
  ScratchDirectory scratch;
  EXPECT_TRUE(codec.canCreateFile(widePath(scratch.file("new.png"))));
  // Asking whether a file can be created must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(scratch.file("new.png")));
  // The answer is no for a path where a file already exists.
  EXPECT_FALSE(codec.canCreateFile(widePath(PngTest::fixture("np_gray8.png"))));
}

}  // namespace

namespace {

class PngInSession : public SessionTest {};

// Registered with a session, the codec is found for PNG files and read
// through a file read descriptor.
TEST_F(PngInSession, IsFoundForPngFilesAndReadsThroughADescriptor) {
  PngFormatCodec png;
  BmpFormatCodec bmp;
  // BMP is registered first, so finding the PNG codec shows that the session goes by the content
  // of the file and doesn't just take the first codec.
  ASSERT_TRUE(session->registerCodec(&bmp));
  ASSERT_TRUE(session->registerCodec(&png));
  Oxel::ImageFormatCodec* found = nullptr;
  EXPECT_EQ(session->findCodec(fixtureSpec("np_rgb8"), &found), IdentifyResultThisFormat);
  EXPECT_EQ(found, &png);
  // Cleared so that the second search can't pass or fail on the pointer left by the first.
  found = nullptr;
  EXPECT_EQ(session->findCodec(widePath(PngTest::fixtureDir() + "/../bmp/np_rgb24_w7.bmp"), &found),
            IdentifyResultThisFormat);
  EXPECT_EQ(found, &bmp);

  Oxel::FileReadDescriptor descriptor(fixtureSpec("np_gray8"), &png);
  Size size;
  descriptor.getFrameSize(size);
  const RgbaImage want = PngTest::readPam(PngTest::fixture("np_gray8.pam"));
  ASSERT_EQ(size.width, want.width);
  ASSERT_EQ(size.height, want.height);
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  Oxel::DataBuffer row(provider->getRowBytes());
  // The provider's own count of remaining rows ends the loop; y only follows along to pick the
  // reference row. Each getNextRow() fills the buffer and moves on, so no separate step is needed.
  for (int y = 0; provider->getRowsRemaining() > 0; ++y) {
    provider->getNextRow(row);
    for (int x = 0; x < want.width; ++x) ASSERT_EQ(row.getData()[x], want.at(y, x)[0]) << y << "," << x;
  }
}

}  // namespace
