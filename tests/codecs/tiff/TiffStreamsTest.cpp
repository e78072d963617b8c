// libtiff handles over a caller's stream and over UTF-16 file names.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "core/codec/TestCodec.h"
#include "oxel/Exceptions.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixtureBytes(const std::string& name) {
  const std::string s = TiffTest::readBytes(TiffTest::fixture(name));
  return Bytes(s.begin(), s.end());
}

// A memory stream that records what it is asked.
class RecordingStream : public TestCodecs::MemoryStream {
 public:
  using TestCodecs::MemoryStream::MemoryStream;
  // The call is noted before it is passed on, so an open that the base stream refuses is recorded
  // as well.
  bool open(int mode) override {
    opens.push_back(mode);
    return MemoryStream::open(mode);
  }
  int seek(int offset, int whence) override {
    seeks.push_back({offset, whence});
    return MemoryStream::seek(offset, whence);
  }
  void read(int bytes, void* destination, int* delivered) override {
    ++reads;
    MemoryStream::read(bytes, destination, delivered);
  }
  // Counts without closing the base stream, which lets a test go on using the stream and check how
  // often it was closed.
  void close() override { ++closes; }
  std::vector<int> opens;
  // Offset and origin as the stream received them, in the stream's own numbering.
  std::vector<std::pair<int, int>> seeks;
  int reads = 0;
  int closes = 0;
};

// Offers no seek, which is what the refusal test needs. Opening succeeds, so a refusal cannot be
// put down to a failed open.
class ForwardOnlyStream : public Oxel::DataStreamInterface {
 public:
  void read(int, void*, int* delivered) override { *delivered = 0; }
  bool write(int, const void*) override { return false; }
  bool open(int) override { return true; }
  bool rewind() override { return true; }
  void close() override {}
};

TEST(TiffStreams, SeekMapsTheOrigins) {
  RecordingStream stream(Bytes(1000));
  stream.seek(100, Oxel::DataStreamSeekBegin);
  // Drops the seek used to set the starting position, so the list holds just those made by the
  // function under test.
  stream.seeks.clear();
  EXPECT_EQ(tiffStreamSeek(&stream, 10, SEEK_CUR), 110u);
  EXPECT_EQ(tiffStreamSeek(&stream, 5, SEEK_SET), 5u);
  EXPECT_EQ(tiffStreamSeek(&stream, 0, SEEK_END), 1000u);
  // The stream numbers its origins differently from the C library: begin 0, end 1, current 2,
  // against SEEK_SET 0, SEEK_CUR 1, SEEK_END 2. Passing whence through unchanged would swap end
  // and current.
  const std::vector<std::pair<int, int>> expected = {{10, 2}, {5, 0}, {0, 1}};
  EXPECT_EQ(stream.seeks, expected);
  // An offset an int cannot hold never reaches the stream.
  stream.seeks.clear();
  // 0x80000000 is 2147483648, one more than the largest 32-bit int. The result of -1 is how a seek
  // reports failure to libtiff.
  EXPECT_EQ(tiffStreamSeek(&stream, 0x80000000ull, SEEK_SET), static_cast<toff_t>(-1));
  EXPECT_TRUE(stream.seeks.empty());
}

TEST(TiffStreams, SizeKeepsThePosition) {
  RecordingStream stream(Bytes(1000));
  stream.seek(100, Oxel::DataStreamSeekBegin);
  EXPECT_EQ(tiffStreamSize(&stream), 1000u);
  // A seek by 0 from the current position moves nothing and returns where the stream stands.
  EXPECT_EQ(stream.seek(0, Oxel::DataStreamSeekCurrent), 100);
  // Starts out non-null so that clearing it can be seen. A result of 0 tells libtiff there is no
  // mapping, and it falls back on reading.
  void* base = &stream;
  toff_t size = 0;
  EXPECT_EQ(tiffStreamMap(&stream, &base, &size), 0);
  EXPECT_EQ(base, nullptr);
  EXPECT_EQ(size, 1000u);
}

TEST(TiffStreams, ReadsAndWrites) {
  RecordingStream stream(Bytes{1, 2, 3});
  std::uint8_t out[8] = {};
  // A negative count must be caught before the stream is asked, as the read counter shows.
  EXPECT_EQ(tiffStreamRead(&stream, out, -5), 0);
  EXPECT_EQ(stream.reads, 0);
  // A short read is no error: 8 bytes are asked for and the 3 that exist are reported.
  EXPECT_EQ(tiffStreamRead(&stream, out, 8), 3);
  EXPECT_EQ(out[2], 3);
  const std::uint8_t more[2] = {9, 9};
  EXPECT_EQ(tiffStreamWrite(&stream, const_cast<std::uint8_t*>(more), 2), 2);
  // The read left the position at the end, so the two bytes are appended: 3 + 2 = 5.
  EXPECT_EQ(stream.bytes().size(), 5u);
  // libtiff's close callback reports success but leaves the stream open. Closing it is up to
  // closeTiffOnStream, whose single close the next test counts.
  EXPECT_EQ(tiffStreamClose(&stream), 0);
  EXPECT_EQ(stream.closes, 0);
}

TEST(TiffStreams, OpenModesFollowTheModeText) {
  RecordingStream forWriting;
  TIFF* tif = openTiffOnStream(&forWriting, "TIFF_STREAM", "w");
  ASSERT_TRUE(tif);
  closeTiffOnStream(tif, &forWriting);
  EXPECT_EQ(forWriting.opens, std::vector<int>{2});
  EXPECT_EQ(forWriting.closes, 1);

  RecordingStream forReading(fixtureBytes("pil_gray8.tif"));
  tif = openTiffOnStream(&forReading, "TIFF_STREAM", "r");
  ASSERT_TRUE(tif);
  std::uint32_t width = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  EXPECT_EQ(width, 20u);
  closeTiffOnStream(tif, &forReading);
  EXPECT_EQ(forReading.opens, std::vector<int>{1});
}

TEST(TiffStreams, NonSeekableStreamIsRefused) {
  TiffFormatCodec codec(2);
  ForwardOnlyStream stream;
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
    FAIL() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_TRUE(stringBuffersEqual(e->getMessage(),
                                   Oxel::AsciiStringBuffer("Non-seekable streaming interface used")));
  }
}

// The file and both frames share the stream, and each may be released first. Here the file goes
// before its frames, and the close must wait for the last of the three.
TEST(TiffStreams, StreamGivesTheFramesOfThePathAndIsClosedOnceAfterTheLastFrame) {
  RecordingStream stream(fixtureBytes("own_gray3.tif"));
  TiffFormatCodec codec(2);
  auto path = TiffTest::open("own_gray3.tif", 2);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  ASSERT_EQ(file->getFrameCount(), path->file->getFrameCount());
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> first(file->openFrame(0));
  std::unique_ptr<TiffReadFileFrame> last(dynamic_cast<TiffReadFileFrame*>(file->openFrame(2)));
  ASSERT_TRUE(first && last);
  EXPECT_EQ(last->getBand(), 2);
  EXPECT_EQ(last->getDataModelType(), path->frame->getDataModelType());
  EXPECT_EQ(last->getBitsPerPixel(), path->frame->getBitsPerPixel());
  file.reset();
  first.reset();
  EXPECT_EQ(stream.closes, 0);
  last.reset();
  EXPECT_EQ(stream.closes, 1);
}

TEST(TiffStreams, WideNames) {
  ScratchDirectory scratch;
  // A UTF-8 name with characters of two and three bytes, so a conversion that handles ASCII alone
  // would miss the file.
  const std::string path = scratch.file("Bild_\xC3\xBC_\xE6\x97\xA5\xE6\x9C\xAC.tif");
  std::filesystem::copy_file(TiffTest::fixture("pil_gray8.tif"), path);
  const std::u16string wide = Platform::toUtf16(path);
  TIFF* tif = XTIFFOpen(wide.c_str(), "r");
  ASSERT_TRUE(tif);
  TIFFClose(tif);
  std::u16string lone = wide;
  // Half of a surrogate pair at the end makes the name invalid UTF-16. The open must give null and
  // not try some other name.
  lone.back() = u'\xD800';
  EXPECT_EQ(XTIFFOpen(lone.c_str(), "r"), nullptr);
  EXPECT_EQ(XTIFFOpen(static_cast<const char16_t*>(nullptr), "r"), nullptr);
}

}  // namespace
