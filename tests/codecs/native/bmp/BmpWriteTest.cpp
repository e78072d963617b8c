// Writing BMP files: header and palette layouts, row packing, the checks of
// writeFrame in their order, removal of partial files, density and side files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/bmp/BmpDensityProperty.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/RowProviderToRowIterator.h"
#include "core/codec/TestCodec.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/LittleEndian.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using TestCodecs::ImageRowsProvider;
using TestCodecs::Row;
using TestCodecs::rgbaRow;


// The temporary stream is closed at the end of the statement, so the text is on disk when this
// returns.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Both readers index without a check: b must reach past the field. The layout test asserts the
// file size before using them.
std::uint32_t u32(const Bytes& b, std::size_t at) { return LittleEndian::loadU32(b.data() + at); }
std::uint16_t u16(const Bytes& b, std::size_t at) { return LittleEndian::loadU16(b.data() + at); }

// One byte per pixel for each depth; bits says only how much of the byte counts.
std::shared_ptr<Oxel::DataModel> gray(int bits) {
  return std::make_shared<Oxel::DataModel>(DataModelTypeGray, SampleFormatUnsigned, DataType8Bit,
                                           bits);
}

// Writes the rows through a write descriptor; answers writeImage.
int writeThrough(const Oxel::DataModel& model, int width, std::vector<Row> rows,
                 const std::string& path,
                 const std::function<void(Oxel::FileWriteDescriptorRep&)>& properties = {}) {
  // Declared before the descriptor that points to it, so it is destroyed after it.
  BmpFormatCodec codec;
  Oxel::FileWriteDescriptor d(&codec);
  Oxel::FileWriteDescriptorRep& rep = *Oxel::getHandleImp(d);
  EXPECT_TRUE(rep.setOutputFile(widePath(path)));
  // The height is the number of rows and has to be taken before the rows are moved into the
  // provider below.
  const Size size{width, static_cast<int>(rows.size())};
  EXPECT_TRUE(d.createImageFrame(model, size));
  // Properties need the frame to exist and have to be in place before writeImage. The checks here
  // are EXPECT because ASSERT cannot be used in a function that returns a value.
  if (properties) properties(rep);
  EXPECT_TRUE(d.isFrameReady());
  return d.writeImage(new ImageRowsProvider(model, width, std::move(rows)));
}

// Runs f and expects an exception thrown as a pointer to E, with this exact message and code. The
// handler for E has to stand before the one for the base class, which would otherwise catch it. A
// different library exception is reported with its code, and no exception at all is a failure too.
template <class E, class F>
void expectError(F&& f, const char* message, int code) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (E* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(Oxel::exceptionCode(*e), code);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(message));
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    ADD_FAILURE() << "another exception: code " << Oxel::exceptionCode(*e);
  }
}

// ---- layouts ------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  std::shared_ptr<Oxel::DataModel> model;
  int width;
  std::vector<Row> rows;  // top first
  int bitCount;
  // 54 bytes of headers plus 4 per palette entry: 16 entries give 54 + 64 = 118.
  std::uint32_t offset;
  std::uint32_t fileSize;
  std::uint32_t colorsUsed;
  // Only this prefix is compared, so the 256-entry gray ramp is represented by its first two
  // entries. Empty for files without a palette.
  Bytes paletteStart;  // the first stored palette bytes
  Bytes pixels;        // stored rows, bottom row first
};

TEST(BmpWrite, WritesHeadersPalettesAndRowsAsLaidOut) {
  RgbaColor sixteen[16];
  // The three components differ from entry 1 on, so the stored order shows: entry 1 is (1, 2, 3)
  // and is expected as 3, 2, 1, 0.
  for (int i = 0; i < 16; ++i) sixteen[i] = RgbaColor(i, 2 * i, 3 * i, 255);
  // Rows are padded with zeros to a multiple of 4 bytes. The 3x2 colour image has 9 bytes a row,
  // padded to 12, so its file is 54 + 2 x 12 = 78 bytes. Gray pixels 1, 2, 3 in 4 bits pack into
  // 0x12 0x30 with the first pixel in the high half. The bitonal palette is white, then black, so
  // the model's bits, where 1 is black, are stored unchanged.
  const LayoutCase cases[] = {
      {"rgb 3x2", std::make_shared<Oxel::RgbModel>(24), 3,
       {rgbaRow({1, 2, 3, 4, 5, 6, 7, 8, 9}), rgbaRow({10, 11, 12, 13, 14, 15, 16, 17, 18})},
       24, 54, 78, 0, {},
       {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}},
      {"rgb from 32 bits", std::make_shared<Oxel::RgbModel>(32), 1, {rgbaRow({1, 2, 3})},
       24, 54, 58, 0, {}, {3, 2, 1, 0}},
      {"palette of 16", std::make_shared<Oxel::RgbPaletteModel>(8, 16, sixteen), 2, {{15, 1}},
       8, 118, 122, 16, {0, 0, 0, 0, 3, 2, 1, 0, 6, 4, 2, 0}, {15, 1, 0, 0}},
      {"gray 4 bits", gray(4), 3, {{1, 2, 3}},
       4, 118, 122, 16, {0, 0, 0, 0, 17, 17, 17, 0, 34, 34, 34, 0}, {0x12, 0x30, 0, 0}},
      // 2-bit pixels go to a 4-bit file with the 4 entries of their ramp.
      {"gray 2 bits", gray(2), 4, {{1, 2, 3, 0}},
       4, 70, 74, 4, {0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255, 0},
       {0x12, 0x30, 0, 0}},
      {"gray 8 bits", std::make_shared<Oxel::RgbGrayModel>(), 5, {{9, 8, 7, 6, 5}},
       8, 1078, 1086, 256, {0, 0, 0, 0, 1, 1, 1, 0}, {9, 8, 7, 6, 5, 0, 0, 0}},
      {"bitonal 13", std::make_shared<Oxel::BitonalModel>(), 13, {{0xAB, 0xC8}, {0x01, 0x00}},
       1, 62, 70, 2, {255, 255, 255, 0, 0, 0, 0, 0}, {0x01, 0x00, 0, 0, 0xAB, 0xC8, 0, 0}},
  };
  const ScratchDirectory dir;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("layout.bmp");
    const int height = static_cast<int>(c.rows.size());
    ASSERT_EQ(writeThrough(*c.model, c.width, c.rows, path), 1);
    const Bytes b = OutsideTools::readFile(path);
    // Fatal, because the fixed offsets below rely on the file having this length.
    ASSERT_EQ(b.size(), c.fileSize);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), c.fileSize);
    EXPECT_EQ(u32(b, 6), 0u);
    EXPECT_EQ(u32(b, 10), c.offset);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), static_cast<std::uint32_t>(c.width));
    // The height is positive, which in a BMP means that the bottom row is stored first, as in the
    // expected pixels.
    EXPECT_EQ(u32(b, 22), static_cast<std::uint32_t>(height));
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), c.bitCount);
    EXPECT_EQ(u32(b, 30), 0u);
    // The image size field includes the row padding: 78 - 54 = 24 for the first case.
    EXPECT_EQ(u32(b, 34), c.fileSize - c.offset);
    EXPECT_EQ(u32(b, 46), c.colorsUsed);
    EXPECT_EQ(u32(b, 50), 0u);
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 54 + c.paletteStart.size()), c.paletteStart);
    // Compares everything up to the end of the file, so surplus bytes after the last row would
    // fail as well.
    EXPECT_EQ(Bytes(b.begin() + c.offset, b.end()), c.pixels);
  }
}

// ---- the frame ----------------------------------------------------------------------

struct Direct {
  // The order of the members matters: the codec has to exist before file is created from it, and
  // destruction runs backwards, frame first and codec last.
  BmpFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file;
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame;

  explicit Direct(const std::string& path) : file(codec.createWriteFile()) {
    // This only names the target. An existing file is left as it is until a write gets past its
    // checks, which the test of refused writes relies on.
    file->setOutputFile(widePath(path));
    frame.reset(file->createFrame());
  }
  // An 8-bit gray frame of that size.
  Direct& gray8(int height, int width) {
    // The kind is set before the bit count, so the count is checked against gray at once.
    frame->setDataModelType(DataModelTypeGray);
    frame->setSize(height, width);
    frame->setBitsPerPixel(8);
    return *this;
  }
  // A new 8-bit palette frame of that size with count gray entries.
  Direct& palette8(int height, int width, int count) {
    // A new frame replaces the one that gray8 may already have filled in, so none of its settings
    // remain.
    frame.reset(file->createFrame());
    frame->setDataModelType(DataModelTypePalette);
    frame->setSize(height, width);
    frame->setBitsPerPixel(8);
    // With count 0 no palette is set at all, which is how a test gets a palette frame without a
    // palette. Otherwise the size goes first, since the pointer given to setPalette carries no
    // length.
    if (count > 0) {
      std::vector<std::uint8_t> entries(static_cast<std::size_t>(3 * count), 50);
      frame->setPaletteSize(count);
      frame->setPalette(entries.data());
    }
    return *this;
  }
  // The caller keeps the iterator: tests pass one held by a unique_ptr or one on the stack.
  int write(Oxel::RowIteratorInterface* rows) { return file->writeFrame(frame.get(), rows); }
};

// A gray provider of height rows of width pixels, as a row iterator.
std::unique_ptr<Oxel::RowIteratorInterface> grayRows(int width, int height) {
  // Every pixel is 9, a value that also fits in 4 bits. The width comes first here, unlike in
  // gray8 and setSize. Height 0 gives an iterator without rows.
  return std::make_unique<Oxel::RowProviderToRowIterator>(new ImageRowsProvider(
      Oxel::RgbGrayModel(), width, std::vector<Row>(static_cast<std::size_t>(height), Row(width, 9))));
}

TEST(BmpWrite, SizeAndKindMayComeInEitherOrder) {
  const ScratchDirectory dir;
  Direct first(dir.file("a.bmp"));
  // setSize takes the height first, so this is 2 rows of 3 pixels and matches grayRows(3, 2)
  // below.
  first.frame->setSize(2, 3);
  first.frame->setDataModelType(DataModelTypeGray);
  first.frame->setBitsPerPixel(4);
  Direct second(dir.file("b.bmp"));
  second.frame->setDataModelType(DataModelTypeGray);
  second.frame->setSize(2, 3);
  second.frame->setBitsPerPixel(4);
  ASSERT_EQ(first.write(grayRows(3, 2).get()), 1);
  ASSERT_EQ(second.write(grayRows(3, 2).get()), 1);
  EXPECT_EQ(OutsideTools::readFile(dir.file("a.bmp")), OutsideTools::readFile(dir.file("b.bmp")));
}

TEST(BmpWrite, RefusesBitsTheColourKindCannotHave) {
  struct Case {
    int type;
    int bits;
  };
  // Each pair has to be refused by the setter itself, long before writeFrame. RGB is refused at 16
  // bits as well as at 8.
  const Case cases[] = {{DataModelTypeGray, 16}, {DataModelTypeGray, 24}, {DataModelTypeRgb, 8},
                        {DataModelTypeBitonal, 8}, {DataModelTypePalette, 1},
                        {DataModelTypePlain, 16}, {DataModelTypeRgb, 16}};
  const ScratchDirectory dir;
  for (const Case c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.bits));
    Direct d(dir.file("x.bmp"));
    d.frame->setDataModelType(c.type);
    expectError<Oxel::FormatCodecException>([&] { d.frame->setBitsPerPixel(c.bits); },
                                            "Invalid Bits Per Pixel", 7);
  }
  // A gray frame's bit count set before its kind is checked by the kind.
  Direct d(dir.file("x.bmp"));
  // With no kind set yet, the count has to be accepted; the call below then raises the same error
  // that the setter gives in the other order.
  d.frame->setBitsPerPixel(24);
  expectError<Oxel::FormatCodecException>(
      [&] { d.frame->setDataModelType(DataModelTypeGray); }, "Invalid Bits Per Pixel", 7);
}

// ---- the checks ---------------------------------------------------------------------

TEST(BmpWrite, ChecksComeInOrderAndLeaveAnExistingFileAlone) {
  struct Case {
    const char* message;
    int code;
    // Gets a frame already set up as 8-bit gray, 2 rows of 3 pixels, and spoils one thing about
    // it.
    std::function<int(Direct&)> write;
  };
  TestCodecs::TestCodec other;
  // The cases follow the order of the checks. An iterator of 0 rows also disagrees with the
  // frame's 2 rows, yet code 2 is expected and not 3, so the dimensions are checked before they
  // are compared with the frame.
  const Case cases[] = {
      {"NULL parameter", 0, [](Direct& d) { return d.file->writeFrame(nullptr, grayRows(3, 2).get()); }},
      {"NULL parameter", 0, [](Direct& d) { return d.file->writeFrame(d.frame.get(), nullptr); }},
      {"Invalid Frame Attributes", 0,
       [&other](Direct& d) {
         // A frame made by another codec is refused even though the rows are fine.
         std::unique_ptr<Oxel::WriteImageFileInterface> file(other.createWriteFile());
         std::unique_ptr<Oxel::WriteImageFileFrameInterface> foreign(file->createFrame());
         return d.file->writeFrame(foreign.get(), grayRows(3, 2).get());
       }},
      {"Invalid RowIterator dimensions", 2, [](Direct& d) { return d.write(grayRows(3, 0).get()); }},
      {"RowIterator-Set Parameters mismatch", 3,
       [](Direct& d) { return d.write(grayRows(3, 3).get()); }},
      {"RowIterator-Set Parameters mismatch", 3,
       [](Direct& d) { return d.write(grayRows(4, 2).get()); }},
      {"Parameters Set mismatch", 4,
       [](Direct& d) {
         d.palette8(2, 3, 0);  // no palette
         return d.write(grayRows(3, 2).get());
       }},
      {"Parameters Set mismatch", 4,
       [](Direct& d) {
         d.palette8(2, 3, 16);
         // Two bits can address only 4 entries. The setter accepts the change and the conflict is
         // found at the write.
         d.frame->setBitsPerPixel(2);  // 16 entries for 2 bits
         return d.write(grayRows(3, 2).get());
       }},
      {"Parameters Set mismatch", 4,
       [](Direct& d) {
         d.frame->setDataModelType(DataModelTypeRgb);
         d.frame->setBitsPerPixel(24);
         // An RGB frame that announces a palette is contradictory, even though no entries are
         // given.
         d.frame->setPaletteSize(2);
         return d.write(grayRows(3, 2).get());
       }},
      {"Parameters Set mismatch", 4,
       [](Direct& d) {
         d.frame->setDataModelType(DataModelTypePlain);
         // The setter takes 8 bits for the plain kind, so it is writeFrame that refuses it.
         d.frame->setBitsPerPixel(8);
         return d.write(grayRows(3, 2).get());
       }},
  };
  const ScratchDirectory dir;
  const std::string path = dir.file("keep.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Written anew for each case, so that damage done by one case cannot hide in the next.
    writeText(path, "keep");
    {
      // The block destroys the writer before the file is compared, so its destructor is covered as
      // well as the refused write.
      Direct d(path);
      d.gray8(2, 3);
      expectError<Oxel::FormatCodecException>([&] { c.write(d); }, c.message, c.code);
    }
    EXPECT_EQ(OutsideTools::readFile(path), (Bytes{'k', 'e', 'e', 'p'}));
  }
}

TEST(BmpWrite, ASecondFrameIsRefusedAndTheFirstStays) {
  const ScratchDirectory dir;
  const std::string path = dir.file("one.bmp");
  {
    Direct d(path);
    d.gray8(2, 3);
    ASSERT_EQ(d.write(grayRows(3, 2).get()), 1);
    expectError<Oxel::FormatCodecException>([&] { d.write(grayRows(3, 2).get()); },
                                            "BMP does not support multiple frames", 5);
  }
  // 54 bytes of headers, 256 x 4 of palette and two rows of 3 pixels padded to 4: 54 + 1024 + 8 =
  // 1086. The refused second write neither adds to the file nor removes it.
  EXPECT_EQ(OutsideTools::readFile(path).size(), 1086u);
}

// Rows of 3 gray pixels that fail or stop at a row.
class ScriptedRows : public Oxel::RowIteratorInterface {
 public:
  // Rows count from 0, and -1 turns either event off because row_ does not become negative.
  ScriptedRows(int height, int throwAt, int stopAt)
      : height_(height), throwAt_(throwAt), stopAt_(stopAt) {}
  int getRowBytes() override { return 3; }
  void readRow(Oxel::DataBuffer& row) override {
    // Fails when the row is read, after the earlier rows have been delivered.
    if (row_ == throwAt_) Oxel::raise<Oxel::FormatCodecException>("Corrupt image file", 8);
    std::fill(row.getData(), row.getData() + 3, static_cast<std::uint8_t>(row_));
  }
  // Answers false on arriving at stopAt, while getNumRows still promises the full height.
  bool nextRow() override { return ++row_ != stopAt_; }
  int getNumRows() override { return height_; }
  int getNumColumns() override { return 3; }
  // Rewinds to the first row; the row counter is otherwise changed only by nextRow.
  void start() override { row_ = 0; }
  void finish() override {}

 private:
  int height_;
  int throwAt_;
  int stopAt_;
  int row_ = 0;
};

TEST(BmpWrite, APartialFileIsRemoved) {
  struct Case {
    const char* name;
    int throwAt;
    int stopAt;
  };
  const ScratchDirectory dir;
  const std::string path = dir.file("partial.bmp");
  // In both cases rows 0 and 1 of 4 are delivered. Then reading row 2 throws, or nextRow reports
  // that there is no row 2.
  for (const Case c : {Case{"a row fails", 2, -1}, Case{"the rows stop", -1, 2}}) {
    SCOPED_TRACE(c.name);
    // The old content shows the difference from a refused write: once writing has begun, the
    // earlier file is lost and is not restored.
    writeText(path, "old");
    Direct d(path);
    d.gray8(4, 3);
    ScriptedRows rows(4, c.throwAt, c.stopAt);
    if (c.throwAt >= 0) {
      expectError<Oxel::FormatCodecException>([&] { d.write(&rows); }, "Corrupt image file", 8);
    } else {
      // Rows that end early are not an exception: writeFrame answers 0.
      EXPECT_EQ(d.write(&rows), 0);
    }
    // The writer is still alive here, so the removal has to happen inside writeFrame and not in a
    // destructor.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(BmpWrite, AFileThatCannotBeCreatedIsARootError) {
  const ScratchDirectory dir;
  // The folder "missing" does not exist, so the file cannot be created.
  Direct d(dir.file("missing/x.bmp"));
  d.gray8(2, 3);
  // expectError does not fit here: with the base class as its type, both of its handlers would be
  // for the same type.
  try {
    d.write(grayRows(3, 2).get());
    ADD_FAILURE() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(Oxel::exceptionCode(*e), -1);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Bad File name. Cannot open file."));
  }
}

// A memory stream whose writes fail from the nth on, or that refuses to open.
class FailingStream : public TestCodecs::MemoryStream {
 public:
  // failAt counts writes from 0, so 0 makes the very first one fail.
  explicit FailingStream(int failAt, bool opens = true) : failAt_(failAt), opens_(opens) {}
  bool write(int bytes, const void* source) override {
    // The counter also moves on failed writes, so once the limit is reached all later writes fail
    // too.
    if (writes_++ >= failAt_) return false;
    return MemoryStream::write(bytes, source);
  }
  // When it refuses, the base stream is not opened at all.
  bool open(int mode) override { return opens_ && MemoryStream::open(mode); }

 private:
  int failAt_;
  bool opens_;
  int writes_ = 0;
};

TEST(BmpWrite, StreamsGetTheFileBytesAndFailedWritesAreErrors) {
  const ScratchDirectory dir;
  const std::string path = dir.file("file.bmp");
  {
    // Produces the reference file through a path; the stream below has to receive the same bytes.
    Direct d(path);
    d.gray8(2, 3);
    ASSERT_EQ(d.write(grayRows(3, 2).get()), 1);
  }
  BmpFormatCodec codec;
  // Declared outside the block, so the bytes can still be read after the writer and its frame are
  // gone.
  TestCodecs::MemoryStream stream;
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    frame->setDataModelType(DataModelTypeGray);
    frame->setSize(2, 3);
    frame->setBitsPerPixel(8);
    ASSERT_EQ(file->writeFrame(frame.get(), grayRows(3, 2).get()), 1);
  }
  EXPECT_EQ(stream.bytes(), OutsideTools::readFile(path));

  // Header, information header, palette, first row, second row.
  for (int failAt = 0; failAt < 5; ++failAt) {
    SCOPED_TRACE(failAt);
    // Declared before the writer that holds its address, so it outlives it.
    FailingStream failing(failAt);
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&failing));
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    frame->setDataModelType(DataModelTypeGray);
    frame->setSize(2, 3);
    frame->setBitsPerPixel(8);
    expectError<Oxel::FileIOException>(
        [&] { file->writeFrame(frame.get(), grayRows(3, 2).get()); }, "Write file error", 5);
  }
  // The limit of 100 is far above the five writes needed, so only the refusal to open is tested.
  FailingStream closed(100, false);
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&closed));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  frame->setDataModelType(DataModelTypeGray);
  frame->setSize(2, 3);
  frame->setBitsPerPixel(8);
  // A stream that does not open gives the answer 0, whereas a named file that cannot be created
  // raises an exception.
  EXPECT_EQ(file->writeFrame(frame.get(), grayRows(3, 2).get()), 0);
}

// ---- properties ---------------------------------------------------------------------

TEST(BmpWrite, DensityIsStoredInPixelsPerMetre) {
  const ScratchDirectory dir;
  Direct d(dir.file("density.bmp"));
  d.gray8(2, 3);
  ASSERT_TRUE(d.frame->setProperty(BmpDensityProperty(37.8, 12.0)));
  // The caller owns the returned property. It reports the exact values set, before anything has
  // been written.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(d.frame->getProperty(PropertyKindDensity));
  auto* density = dynamic_cast<Oxel::FormatCodecDensity*>(p.get());
  ASSERT_NE(density, nullptr);
  double x = 0, y = 0;
  density->getDensity(x, y);
  EXPECT_DOUBLE_EQ(x, 37.8);
  EXPECT_DOUBLE_EQ(y, 12.0);
  ASSERT_EQ(d.write(grayRows(3, 2).get()), 1);
  const Bytes b = OutsideTools::readFile(dir.file("density.bmp"));
  // Pixels per centimetre times 100: 37.8 gives 3780 and 12 gives 1200. The horizontal value is at
  // byte 38, the vertical one at byte 42.
  EXPECT_EQ(u32(b, 38), 3780u);
  EXPECT_EQ(u32(b, 42), 1200u);
  {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(
        d.codec.openReadFileNoResolver(widePath(dir.file("density.bmp"))));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(read->openFrame(0));
    ASSERT_NE(frame, nullptr);
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> back(frame->getProperty(PropertyKindDensity));
    ASSERT_NE(dynamic_cast<Oxel::FormatCodecDensity*>(back.get()), nullptr);
    static_cast<Oxel::FormatCodecDensity*>(back.get())->getDensity(x, y);
    // The reader divides by 100 again, and 3780 is whole, so nothing is lost in rounding.
    EXPECT_DOUBLE_EQ(x, 37.8);
    EXPECT_DOUBLE_EQ(y, 12.0);
  }

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The last value is a finite positive number but too large: 3.0e7 x 100 = 3.0e9 is above the
  // signed 32-bit maximum of 2147483647. Each value is tried on both axes, with a valid 1.0 on the
  // other.
  for (double refused : {-1.0, nan, inf, 3.0e7}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(d.frame->setProperty(BmpDensityProperty(refused, 1.0)));
    EXPECT_FALSE(d.frame->setProperty(BmpDensityProperty(1.0, refused)));
  }
  d.frame->clearProperties();
  // Clearing does not make the property disappear: it is still returned, with density 0. The reset
  // frees the earlier object, so the density pointer from above must not be used after this line.
  p.reset(d.frame->getProperty(PropertyKindDensity));
  static_cast<Oxel::FormatCodecDensity*>(p.get())->getDensity(x, y);
  EXPECT_EQ(x, 0.0);
}

TEST(BmpWrite, AnAcceptedWorldFileIsWrittenBesideTheImage) {
  const ScratchDirectory dir;
  const std::string path = dir.file("geo.bmp");
  ASSERT_EQ(writeThrough(Oxel::RgbGrayModel(), 3, {Row(3, 1), Row(3, 2)}, path,
                         [](Oxel::FileWriteDescriptorRep& rep) {
                           // The lambda runs inside writeThrough, after the frame has been
                           // created. The property it gets is a starting object to fill in, and it
                           // belongs to the lambda.
                           std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(
                               rep.getPropertyByKind(PropertyKindCorrelation));
                           auto* world = dynamic_cast<Oxel::FormatCodecCorrelation*>(p.get());
                           // This leaves only the lambda; writeThrough would still go on to write
                           // the image.
                           ASSERT_NE(world, nullptr);
                           EXPECT_FALSE(rep.setProperty(*world));  // not valid yet
                           // The pixel size is enough to make the same object acceptable.
                           world->setPixelSize(Oxel::Vector2d(2.0, 2.0));
                           EXPECT_TRUE(rep.setProperty(*world));
                         }),
            1);
  // The side file takes the image's name with the extension bpw.
  std::ifstream world(dir.file("geo.bpw"));
  ASSERT_TRUE(world.good());
  std::vector<double> terms;
  for (double v; world >> v;) terms.push_back(v);
  // A world file is six numbers in plain text, the first of them the horizontal pixel size, here
  // 2.0.
  ASSERT_EQ(terms.size(), 6u);
  EXPECT_DOUBLE_EQ(terms[0], 2.0);
}

// ---- canWrite -----------------------------------------------------------------------

TEST(BmpWrite, CanWriteTheModelsAndSizesAFileHolds) {
  struct Case {
    const char* name;
    std::shared_ptr<Oxel::DataModel> model;
    int width;
    int height;
    bool expected;
  };
  // The last cases probe the limits. A bitonal row of 2^31 - 2 or 2^31 - 1 pixels takes the same
  // 268435456 bytes, so the larger one is refused for its width and not for the file size. The
  // 30000 x 30000 colour image has an allowed width and height, but 30000 x 30000 x 3 = 2700000000
  // bytes exceed 2 GiB.
  const Case cases[] = {
      {"rgb 24", std::make_shared<Oxel::RgbModel>(24), 3, 2, true},
      {"rgb 32", std::make_shared<Oxel::RgbModel>(32), 3, 2, true},
      {"rgb of 8-bit data", std::make_shared<Oxel::DataModel>(DataModelTypeRgb,
                                                              SampleFormatUnsigned, DataType8Bit, 8),
       3, 2, false},
      {"gray 2", gray(2), 3, 2, true},
      {"gray 8", std::make_shared<Oxel::RgbGrayModel>(), 3, 2, true},
      {"gray 16", std::make_shared<Oxel::DataModel>(DataModelTypeGray, SampleFormatUnsigned,
                                                    DataType16Bit, 16),
       3, 2, false},
      {"palette", std::make_shared<Oxel::RgbPaletteModel>(16), 3, 2, true},
      {"bitonal", std::make_shared<Oxel::BitonalModel>(), 3, 2, true},
      {"plain", std::make_shared<Oxel::DataModel>(SampleFormatUnsigned, DataType8Bit, 8), 3, 2,
       false},
      {"width 0", std::make_shared<Oxel::RgbGrayModel>(), 0, 2, false},
      {"height 0", std::make_shared<Oxel::RgbGrayModel>(), 3, 0, false},
      {"width 2^31 - 1", std::make_shared<Oxel::BitonalModel>(), 0x7FFFFFFF, 1, false},
      {"bitonal 2^31 - 2 wide", std::make_shared<Oxel::BitonalModel>(), 0x7FFFFFFE, 1, true},
      {"file above 2 GiB", std::make_shared<Oxel::RgbModel>(24), 30000, 30000, false},
  };
  BmpFormatCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // canWrite gets only the model and the dimensions, so the huge cases need no pixel data.
    EXPECT_EQ(codec.canWrite(*c.model, c.width, c.height), c.expected);
  }
}

}  // namespace
