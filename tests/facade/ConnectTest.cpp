// Velorin::Connect and Disconnect: every road from a source to a pipe, the
// rotation on each, transparency probing, TIFF min-is-black reporting, the
// bad-argument answers, and the temporary copies' lifetime.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codecs/native/bmp/BmpTestSupport.h"
#include "core/filters/RowListProvider.h"
#include "facade/BitmapFixtures.h"
#include "facade/FacadeState.h"
#include "facade/FakeStreams.h"
#include "facade/OxelImagePipe.h"
#include "facade/PrivateTemporaryFolder.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/Velorin.h"
#include "platform/OutsideTools.h"
#include "platform/Utf16.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;
using BitmapFixtures::dataFile;
using FacadeTest::ReadStep;
using FacadeTest::ScriptedIStream;
using FacadeTest::ScriptedKVFStream;
using OutsideTools::readFile;

// A pipe variable that is not null, to see that a failure leaves it alone.
ImagePipe* const kUntouched = reinterpret_cast<ImagePipe*>(0x10);

// The cast to a reference throws if the pipe is of another class. The image belongs to the pipe,
// so the result is used only before Disconnect.
Oxel::Image& imageOf(ImagePipe* pipe) { return *dynamic_cast<OxelImagePipe&>(*pipe).image(); }

const Oxel::DataModel& modelOf(ImagePipe* pipe) {
  return *Oxel::getHandleImp(imageOf(pipe))->getDataModel();
}

// The pixels of a 32-bit RGB image, top row first, as R, G, B, A.
std::vector<std::vector<Rgba>> rgbaOf(ImagePipe* pipe) {
  // The whole image is read from offset 0, 0 at its own size, so a rotated pipe gives its rotated
  // pixels. A wrong data type is only recorded as a failure here, since a function that returns a
  // value cannot use ASSERT.
  Oxel::ImageImp* imp = Oxel::getHandleImp(imageOf(pipe));
  EXPECT_EQ(imp->getDataModel()->getDataType(), DataType32Bit);
  const Size size = imp->getSize();
  std::unique_ptr<Oxel::RowProviderInterface> rows(imp->read(size, Offset{0, 0}));
  std::vector<std::vector<Rgba>> out;
  for (const auto& row : OxelTest::pullRows(*rows)) {
    std::vector<Rgba> pixels;
    for (int x = 0; x < size.width; ++x)
      pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    out.push_back(pixels);
  }
  return out;
}

// The RGB of a PNM reference, alpha 255.
std::vector<std::vector<Rgba>> referenceOf(const std::string& ppm) {
  // A PNM file has no alpha, so 255 is filled in to make its rows comparable with those of rgbaOf.
  const BmpTest::RgbImage ref = BmpTest::readPnm(ppm);
  std::vector<std::vector<Rgba>> out(static_cast<std::size_t>(ref.height));
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x)
      out[y].push_back({ref.at(y, x)[0], ref.at(y, x)[1], ref.at(y, x)[2], 255});
  return out;
}

// Used where the source has no alpha of its own and only the colours are to be compared with a
// reference.
std::vector<std::vector<Rgba>> withoutAlpha(std::vector<std::vector<Rgba>> pixels) {
  for (auto& row : pixels)
    for (auto& p : row) p[3] = 255;
  return pixels;
}

// Reversing the order of the rows is what ImageRotationFlip is expected to do; the order within a
// row stays.
std::vector<std::vector<Rgba>> flipped(std::vector<std::vector<Rgba>> pixels) {
  std::reverse(pixels.begin(), pixels.end());
  return pixels;
}

// The same picture twice, as a bitmap and as a PNM reference. Both paths are fixed before any test
// starts.
const std::string kBmp = dataFile("np_rgb24_w7.bmp", "bmp");
const std::string kBmpReference = dataFile("np_rgb24_w7.ppm", "bmp");

// A fresh facade for each test, with the temporary folder private to it:
// no temporary copy may outlive the pipes of a test.
class ConnectTest : public ::testing::Test {
 protected:
  // The order matters: the old state goes first, then the private folder is set up, and the call
  // to GetNumCodecs starts the facade inside it. Only after that is the baseline taken, so that
  // the session's own file is not counted as a copy.
  void SetUp() override {
    resetFacadeForTesting();
    tmp_ = std::make_unique<PrivateTemporaryFolder>();
    ASSERT_EQ(Velorin::GetNumCodecs(), 12u);
    baseline_ = tmp_->temporaryCopies().size();
  }
  // The copies are counted while the folder still exists, and the facade is reset before the
  // folder it works in is removed. This check also covers tests that never call copies() after
  // their last Disconnect.
  void TearDown() override {
    EXPECT_EQ(copies(), 0u) << "temporary copies left behind";
    resetFacadeForTesting();
    tmp_.reset();
  }
  // Temporary copies beside the session's own paging file.
  std::size_t copies() const { return tmp_->temporaryCopies().size() - baseline_; }
  const PrivateTemporaryFolder& tmp() const { return *tmp_; }

 private:
  std::unique_ptr<PrivateTemporaryFolder> tmp_;
  // Number of files present right after start-up. The difference in copies() is unsigned, so a
  // session file that disappeared during a test would show as a huge count, not as zero.
  std::size_t baseline_ = 0;
};

TEST_F(ConnectTest, PathConnectsAndLeavesTheHostFile) {
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(kBmp).c_str(), pipe, nullptr,
                             Velorin::ImageRotationNone),
            S_OK);
  ASSERT_NE(pipe, nullptr);
  int size[2];
  pipe->getSize(size);
  EXPECT_EQ(size[0], 7);
  // The bitmap has no alpha channel, so only its colours are compared.
  EXPECT_EQ(withoutAlpha(rgbaOf(pipe)), referenceOf(kBmpReference));
  EXPECT_FALSE(pipe->isTransparent());
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(Velorin::Disconnect(pipe), S_OK);
  // The file belongs to the caller. Disconnect deletes temporary copies but must leave a file that
  // was opened by its path.
  EXPECT_TRUE(std::filesystem::exists(kBmp));
  // Disconnecting nothing counts as success, which lets clean-up code call it for a pipe that was
  // never made.
  EXPECT_EQ(Velorin::Disconnect(nullptr), S_OK);
}

TEST_F(ConnectTest, PathsThatNoCodecReads) {
  const std::string text = (tmp().path() / "notes.txt").string();
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before
  // Connect opens the file. The same holds for the damaged bitmap below.
  std::ofstream(text) << "no image in here, only words";
  const std::string damaged = (tmp().path() / "cut.bmp").string();
  const Bytes bmp = readFile(kBmp);
  // Only the first 40 bytes are kept, so the file begins like a bitmap and has to be refused for
  // what is lacking later on.
  std::ofstream(damaged, std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), 40);
  for (const std::string& path :
       {text, damaged, (tmp().path() / "missing.bmp").string(), tmp().path().string()}) {
    SCOPED_TRACE(path);
    ImagePipe* pipe = kUntouched;
    // Starts as true to show that the failing call writes false to it, while the pipe variable
    // keeps its old value.
    bool invert = true;
    EXPECT_EQ(Velorin::Connect(Platform::toUtf16(path).c_str(), pipe, &invert,
                               Velorin::ImageRotationNone),
              E_FAIL);
    EXPECT_EQ(pipe, kUntouched);
    EXPECT_FALSE(invert);
  }
  EXPECT_TRUE(std::filesystem::exists(text));
  EXPECT_TRUE(std::filesystem::exists(damaged));
  ImagePipe* pipe = kUntouched;
  // The cast selects the overload for paths. A null path answers E_FAIL, unlike null bytes or a
  // null stream, which answer E_INVALIDARG.
  EXPECT_EQ(Velorin::Connect(static_cast<const char16_t*>(nullptr), pipe, nullptr,
                             Velorin::ImageRotationNone),
            E_FAIL);
  EXPECT_EQ(pipe, kUntouched);
}

// The copy exists exactly as long as the pipe: one while it is connected, none after Disconnect.
TEST_F(ConnectTest, MemoryBytesTakeATemporaryCopyThatThePipeDeletes) {
  const Bytes bmp = readFile(kBmp);
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(bmp.data(), static_cast<unsigned>(bmp.size()), pipe, nullptr,
                             Velorin::ImageRotationNone),
            S_OK);
  EXPECT_EQ(copies(), 1u);
  EXPECT_EQ(withoutAlpha(rgbaOf(pipe)), referenceOf(kBmpReference));
  Velorin::Disconnect(pipe);
  EXPECT_EQ(copies(), 0u);

  // A format whose codec does not read streams takes the same road.
  ASSERT_EQ(Velorin::Connect(bmp.data(), static_cast<unsigned>(bmp.size()),
                             Velorin::ImageFormatBmp, pipe, Velorin::ImageRotationNone),
            S_OK);
  EXPECT_EQ(copies(), 1u);
  Velorin::Disconnect(pipe);
}

// With a format named, PNG, JPEG and TIFF are decoded straight from the bytes, so no copy may
// exist even while the pipe is open.
TEST_F(ConnectTest, StreamReadingCodecsNeedNoCopy) {
  struct Case {
    std::string file;
    Velorin::ImageFormat format;
  };
  const Case cases[] = {
      {dataFile("np_rgb8.png", "png"), Velorin::ImageFormatPng},
      {dataFile("gray_w7.jpg", "jpeg"), Velorin::ImageFormatJfif},
      {dataFile("pil_rgb.tif", "tiff"), Velorin::ImageFormatTiff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = readFile(c.file);
    ImagePipe* pipe = nullptr;
    ASSERT_EQ(Velorin::Connect(bytes.data(), static_cast<unsigned>(bytes.size()), c.format, pipe,
                               Velorin::ImageRotationNone),
              S_OK);
    EXPECT_EQ(copies(), 0u);
    int size[2];
    pipe->getSize(size);
    EXPECT_GT(size[0], 0);
    Velorin::Disconnect(pipe);
  }
  // TIFF bytes without a format are read as a stream first.
  const Bytes tiff = readFile(dataFile("pil_rgb.tif", "tiff"));
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(tiff.data(), static_cast<unsigned>(tiff.size()), pipe, nullptr,
                             Velorin::ImageRotationNone),
            S_OK);
  EXPECT_EQ(copies(), 0u);
  Velorin::Disconnect(pipe);
  // Bytes the named codec cannot read fail, and leave nothing behind.
  const Bytes bmp = readFile(kBmp);
  // Naming PNG for bitmap bytes is final: the call does not fall back to finding the codec from
  // the contents. A format without a stream codec behaves differently, as the GIF case in
  // HostStreams shows.
  pipe = kUntouched;
  EXPECT_EQ(Velorin::Connect(bmp.data(), static_cast<unsigned>(bmp.size()),
                             Velorin::ImageFormatPng, pipe, Velorin::ImageRotationNone),
            E_FAIL);
  EXPECT_EQ(pipe, kUntouched);
}

// Only a TIFF whose zero means black sets invert; the gray min-is-white TIFF and the bitmap give
// false.
TEST_F(ConnectTest, MinIsBlackTiffIsReportedThroughInvert) {
  struct Case {
    std::string file;
    bool minIsBlack;
  };
  const Case cases[] = {
      {dataFile("own_tiled_bw_minisblack.tif", "tiff"), true},
      {dataFile("own_tiled_bw_miniswhite.tif", "tiff"), false},
      {dataFile("np_gray8_miniswhite.tif", "tiff"), false},
      {kBmp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImagePipe* pipe = nullptr;
    bool invert = true;
    ASSERT_EQ(Velorin::Connect(Platform::toUtf16(c.file).c_str(), pipe, &invert,
                               Velorin::ImageRotationNone),
              S_OK);
    EXPECT_EQ(invert, c.minIsBlack);
    Velorin::Disconnect(pipe);
    // From memory the question takes the temporary-copy road.
    const Bytes bytes = readFile(c.file);
    // Set to true again, so that a false answer proves the call wrote it and did not just leave
    // the value of the call before.
    invert = true;
    ASSERT_EQ(Velorin::Connect(bytes.data(), static_cast<unsigned>(bytes.size()), pipe, &invert,
                               Velorin::ImageRotationNone),
              S_OK);
    EXPECT_EQ(invert, c.minIsBlack);
    // TIFF bytes without this question need no copy, as StreamReadingCodecsNeedNoCopy shows;
    // asking for invert is what brings the copy in.
    EXPECT_EQ(copies(), 1u);
    Velorin::Disconnect(pipe);
    // Without the question nothing is reported.
    invert = false;
    ASSERT_EQ(Velorin::Connect(Platform::toUtf16(c.file).c_str(), pipe, &invert,
                               Velorin::ImageRotationNone),
              S_OK);
    EXPECT_FALSE(invert);
    Velorin::Disconnect(pipe);
  }
}

// Raw pixels: `width` x 2 with distinct values, rows `stride` bytes apart
// (padding bytes 0xEE), in 3 or 4 bytes a pixel.
Bytes rawPixels(int channels, int width, int stride, std::uint8_t alpha) {
  // Stride 0 means rows without padding, so 5 RGB pixels take 15 bytes. With a stride of 16 the
  // second row starts at byte 16 and byte 15 is padding.
  const int rowStride = stride ? stride : channels * width;
  Bytes raw(static_cast<std::size_t>(rowStride) * 2, 0xEE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = raw.data() + y * rowStride + channels * x;
      // The three values depend on the position: x 2, y 1 gives 21, 102, 201. A swapped channel, a
      // shifted row or padding taken for a pixel therefore shows in the comparison. The widths in
      // use stay small enough for 10 * x + y to fit in a byte.
      p[0] = static_cast<std::uint8_t>(10 * x + y);
      p[1] = static_cast<std::uint8_t>(100 + x);
      p[2] = static_cast<std::uint8_t>(200 + y);
      if (channels == 4) p[3] = alpha;
    }
  return raw;
}

// The same formula as rawPixels, but with no stride, so it states the result whatever padding the
// source had.
std::vector<std::vector<Rgba>> expectedPixels(int width, int alpha) {
  std::vector<std::vector<Rgba>> out(2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < width; ++x) out[y].push_back({10 * x + y, 100 + x, 200 + y, alpha});
  return out;
}

// Each format is tried both packed and padded, with strides just above the row and far above it.
// An RGB source must come back with alpha 255. In RGBA an alpha of 254 already counts as
// transparent.
TEST_F(ConnectTest, RawPixelsWithTheirStrides) {
  struct Case {
    Velorin::RasterImageFormat format;
    int width, stride, alpha;
    bool transparent;
  };
  const Case cases[] = {
      {Velorin::RasterImageFormatRgb24, 1, 0, 255, false},
      {Velorin::RasterImageFormatRgb24, 3, 12, 255, false},  // rows padded to 4 bytes
      {Velorin::RasterImageFormatRgb24, 5, 16, 255, false},
      {Velorin::RasterImageFormatRgb24, 5, 40, 255, false},
      {Velorin::RasterImageFormatRgba32, 3, 0, 255, false},
      {Velorin::RasterImageFormatRgba32, 3, 20, 254, true},
      {Velorin::RasterImageFormatRgba32, 1, 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " w" << c.width << " s" << c.stride);
    const int channels = c.format == Velorin::RasterImageFormatRgb24 ? 3 : 4;
    Bytes raw = rawPixels(channels, c.width, c.stride, static_cast<std::uint8_t>(c.alpha));
    ImagePipe* pipe = nullptr;
    ASSERT_EQ(Velorin::Connect(raw.data(), c.format, c.width, 2, c.stride, pipe,
                               Velorin::ImageRotationNone),
              S_OK);
    std::fill(raw.begin(), raw.end(), 0);  // the pipe holds its own copy
    EXPECT_EQ(rgbaOf(pipe), expectedPixels(c.width, c.alpha));
    EXPECT_EQ(pipe->isTransparent(), c.transparent);
    Velorin::Disconnect(pipe);
  }
}

TEST_F(ConnectTest, OneClearPixelMakesRawPixelsTransparent) {
  Bytes raw = rawPixels(4, 5, 0, 255);
  // Row 1 begins at byte 20 and its pixel 4 at byte 36, so the alpha is byte 39, the last of 40.
  // The search must reach the very end to find it.
  raw[4 * 5 + 4 * 4 + 3] = 254;  // the last pixel of the last row
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(raw.data(), Velorin::RasterImageFormatRgba32, 5, 2, 0, pipe,
                             Velorin::ImageRotationNone),
            S_OK);
  EXPECT_TRUE(pipe->isTransparent());
  Velorin::Disconnect(pipe);
}

// The buffer holds just 64 bytes, so the oversized cases must be refused from their numbers alone,
// before a pixel is read.
TEST_F(ConnectTest, BadRawPixelArguments) {
  const Bytes raw(64, 1);
  struct Case {
    const char* what;
    const unsigned char* pixels;
    int format, width, height, stride;
  };
  // The stride limits are one row of pixels: 3 RGB pixels need 9 bytes, so 8 is too small, and 3
  // RGBA pixels need 12, so 11 is. In the last case a row is 262144 bytes and fits an int, but
  // 65536 rows make 2^34 bytes.
  const Case cases[] = {
      {"format 2", raw.data(), 2, 2, 2, 0},
      {"format -1", raw.data(), -1, 2, 2, 0},
      {"null pixels", nullptr, 0, 2, 2, 0},
      {"width 0", raw.data(), 0, 0, 2, 0},
      {"height 0", raw.data(), 1, 2, 0, 0},
      {"negative width", raw.data(), 0, -2, 2, 0},
      {"negative stride", raw.data(), 0, 2, 2, -8},
      {"stride below the row", raw.data(), 0, 3, 2, 8},
      {"RGBA stride below the row", raw.data(), 1, 3, 2, 11},
      {"row bytes past the int range", raw.data(), 1, INT_MAX / 2, 1, 0},
      {"image past the int range", raw.data(), 1, 65536, 65536, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePipe* pipe = kUntouched;
    // The format goes through an int so that the table can hold values outside the enumeration.
    EXPECT_EQ(Velorin::Connect(c.pixels, static_cast<Velorin::RasterImageFormat>(c.format),
                               c.width, c.height, c.stride, pipe, Velorin::ImageRotationNone),
              E_INVALIDARG);
    EXPECT_EQ(pipe, kUntouched);
  }
}

TEST_F(ConnectTest, BadMemoryAndStreamArguments) {
  const Bytes bmp = readFile(kBmp);
  ImagePipe* pipe = kUntouched;
  const auto none = Velorin::ImageRotationNone;
  bool invert = true;
  // The length 10 is valid, so the null pointer alone must cause the refusal.
  EXPECT_EQ(Velorin::Connect(nullptr, 10, pipe, &invert, none), E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(bmp.data(), 0, pipe, nullptr, none), E_INVALIDARG);
  // 0x80000000 is 2^31, one more than the largest int. The bytes are not that long, so the length
  // must be refused before anything is read.
  EXPECT_EQ(Velorin::Connect(bmp.data(), 0x80000000u, pipe, nullptr, none), E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(nullptr, 10, Velorin::ImageFormatPng, pipe, none), E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(bmp.data(), 0, Velorin::ImageFormatBmp, pipe, none), E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(bmp.data(), 0xFFFFFFFFu, Velorin::ImageFormatPng, pipe, none),
            E_INVALIDARG);
  // A bare nullptr would fit several overloads, so the casts choose between the two kinds of
  // stream.
  EXPECT_EQ(Velorin::Connect(static_cast<IStream*>(nullptr), pipe, none), E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(static_cast<IStream*>(nullptr), Velorin::ImageFormatPng, pipe, none),
            E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(static_cast<KVFCore::KVFInputStream*>(nullptr), pipe, none),
            E_INVALIDARG);
  EXPECT_EQ(Velorin::Connect(static_cast<KVFCore::KVFInputStream*>(nullptr),
                             Velorin::ImageFormatTiff, pipe, none),
            E_INVALIDARG);
  EXPECT_EQ(pipe, kUntouched);
}

// Each stream lives in its own block and outlasts the pipe made from it. The number of copies
// tells which way was taken: one when the stream was saved to a file first, none when a codec read
// it directly.
TEST_F(ConnectTest, HostStreams) {
  const Bytes bmp = readFile(kBmp);
  const Bytes png = readFile(dataFile("np_rgb8.png", "png"));
  const auto none = Velorin::ImageRotationNone;
  ImagePipe* pipe = nullptr;
  {
    ScriptedIStream stream(bmp);
    ASSERT_EQ(Velorin::Connect(&stream, pipe, none), S_OK);
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(withoutAlpha(rgbaOf(pipe)), referenceOf(kBmpReference));
    Velorin::Disconnect(pipe);
    // Back to the single reference the test itself holds, so whatever Connect and the pipe added
    // has been released by the time of Disconnect.
    EXPECT_EQ(stream.references, 1u);
  }
  {
    ScriptedIStream stream(png);
    ASSERT_EQ(Velorin::Connect(&stream, Velorin::ImageFormatPng, pipe, none), S_OK);
    EXPECT_EQ(copies(), 0u);
    Velorin::Disconnect(pipe);
    EXPECT_EQ(stream.references, 1u);
  }
  {
    ScriptedIStream stream(bmp);  // no stream codec for BMP: the copy road
    ASSERT_EQ(Velorin::Connect(&stream, Velorin::ImageFormatBmp, pipe, none), S_OK);
    EXPECT_EQ(copies(), 1u);
    Velorin::Disconnect(pipe);
  }
  {
    ScriptedKVFStream stream(bmp, 300);
    ASSERT_EQ(Velorin::Connect(&stream, pipe, none), S_OK);
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(withoutAlpha(rgbaOf(pipe)), referenceOf(kBmpReference));
    Velorin::Disconnect(pipe);
  }
  {
    ScriptedKVFStream stream(png, 100);
    ASSERT_EQ(Velorin::Connect(&stream, Velorin::ImageFormatPng, pipe, none), S_OK);
    EXPECT_EQ(copies(), 0u);
    Velorin::Disconnect(pipe);
  }
  {
    ScriptedKVFStream stream(bmp);
    // The bytes are a bitmap but the format says GIF, and the call succeeds: the stream is copied
    // to a file and the codec is then found from the contents, so the named format does not
    // decide.
    ASSERT_EQ(Velorin::Connect(&stream, Velorin::ImageFormatGif, pipe, none), S_OK);
    EXPECT_EQ(copies(), 1u);
    Velorin::Disconnect(pipe);
  }
}

TEST_F(ConnectTest, FailingHostStreamsLeaveNoCopy) {
  const Bytes bmp = readFile(kBmp);
  const Bytes png = readFile(dataFile("np_rgb8.png", "png"));
  const auto none = Velorin::ImageRotationNone;
  ImagePipe* pipe = kUntouched;
  // The first step succeeds and the second fails, so the error comes when part of the stream has
  // been taken. What was saved up to then must be removed, which TearDown checks.
  ScriptedIStream failing(bmp, {{S_OK, 100}, {E_FAIL, 0}});
  EXPECT_EQ(Velorin::Connect(&failing, pipe, none), E_FAIL);
  ScriptedIStream failingPng(png, {{S_OK, 100}, {E_FAIL, 0}});
  EXPECT_EQ(Velorin::Connect(&failingPng, Velorin::ImageFormatPng, pipe, none), E_FAIL);
  ScriptedKVFStream throwing(bmp, 100);
  // This stream reports trouble by an exception, which must not leave Connect but become E_FAIL.
  throwing.throwAt = 2;
  EXPECT_EQ(Velorin::Connect(&throwing, pipe, none), E_FAIL);
  ScriptedKVFStream throwingPng(png, 100);
  throwingPng.throwAt = 2;
  EXPECT_EQ(Velorin::Connect(&throwingPng, Velorin::ImageFormatPng, pipe, none), E_FAIL);
  // A complete copy that is no image: the copy goes too.
  const Bytes words(3000, 'w');
  ScriptedIStream text(words);
  EXPECT_EQ(Velorin::Connect(&text, pipe, none), E_FAIL);
  EXPECT_EQ(Velorin::Connect(words.data(), static_cast<unsigned>(words.size()), pipe, nullptr,
                             none),
            E_FAIL);
  // All the calls above share this variable, so one check shows that none of them wrote to it.
  EXPECT_EQ(pipe, kUntouched);
}

TEST_F(ConnectTest, EveryRoadAppliesTheRotation) {
  const Bytes bmp = readFile(kBmp);
  const auto flip = Velorin::ImageRotationFlip;
  const auto expected = flipped(referenceOf(kBmpReference));
  // The six pipes are open together, so the copies made for them must not get in each other's way.
  std::vector<ImagePipe*> pipes(6, nullptr);
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(kBmp).c_str(), pipes[0], nullptr, flip), S_OK);
  ASSERT_EQ(Velorin::Connect(bmp.data(), static_cast<unsigned>(bmp.size()), pipes[1], nullptr,
                             flip),
            S_OK);
  ASSERT_EQ(Velorin::Connect(bmp.data(), static_cast<unsigned>(bmp.size()),
                             Velorin::ImageFormatBmp, pipes[2], flip),
            S_OK);
  ScriptedIStream stream(bmp);
  ASSERT_EQ(Velorin::Connect(&stream, pipes[3], flip), S_OK);
  ScriptedKVFStream kvf(bmp);
  ASSERT_EQ(Velorin::Connect(&kvf, pipes[4], flip), S_OK);
  ScriptedKVFStream kvfFormat(bmp);
  ASSERT_EQ(Velorin::Connect(&kvfFormat, Velorin::ImageFormatBmp, pipes[5], flip), S_OK);
  // All the sources hold the same bitmap, so one expected picture serves for them all, and a way
  // in that dropped the rotation would stand out by its index.
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(withoutAlpha(rgbaOf(pipes[i])), expected);
    Velorin::Disconnect(pipes[i]);
  }
  // Stream-reading codecs and raw pixels.
  const Bytes png = readFile(dataFile("np_rgb8.png", "png"));
  ImagePipe* straight = nullptr;
  ImagePipe* turned = nullptr;
  ASSERT_EQ(Velorin::Connect(png.data(), static_cast<unsigned>(png.size()),
                             Velorin::ImageFormatPng, straight, Velorin::ImageRotationNone),
            S_OK);
  ASSERT_EQ(Velorin::Connect(png.data(), static_cast<unsigned>(png.size()),
                             Velorin::ImageFormatPng, turned, flip),
            S_OK);
  // The picture without rotation serves as the reference, so alpha is compared too and no PNM file
  // is needed.
  EXPECT_EQ(rgbaOf(turned), flipped(rgbaOf(straight)));
  Velorin::Disconnect(straight);
  Velorin::Disconnect(turned);
  const Bytes raw = rawPixels(3, 3, 0, 255);
  // Transposing swaps the axes: 3 by 2 becomes 2 by 3, and the pixel at x 2, y 1 moves to row 2,
  // column 1.
  ASSERT_EQ(Velorin::Connect(raw.data(), Velorin::RasterImageFormatRgb24, 3, 2, 0, turned,
                             Velorin::ImageRotationTranspose),
            S_OK);
  int size[2];
  turned->getSize(size);
  EXPECT_EQ(size[0], 2);
  EXPECT_EQ(size[1], 3);
  const auto pixels = rgbaOf(turned);
  EXPECT_EQ(pixels[2][1], (Rgba{21, 102, 201, 255}));  // was (x 2, y 1)
  Velorin::Disconnect(turned);
}

// What counts as transparent depends on the source. A TIFF with alpha 128 throughout is not, and
// needs a pixel with alpha 0, whereas raw pixels count as transparent from alpha 254 down.
TEST_F(ConnectTest, TransparencyOfFiles) {
  struct Case {
    std::string file;
    bool transparent;
  };
  const Case cases[] = {
      {kBmp, false},
      {dataFile("np_rgb8.png", "png"), false},
      {dataFile("im_rgba8.png", "png"), true},             // alpha channel with alpha 0
      {dataFile("pil_rgba.tif", "tiff"), false},  // alpha 128 everywhere, never 0
      {dataFile("pil_rgba_clear1.tif", "facade"), true},
      {dataFile("pil_graya_clear1.tif", "facade"), false},  // a TIFF not of 32 bits
      {dataFile("own_tiled_bw_minisblack.tif", "tiff"), false},
      {dataFile("pil_pal8_trns.png", "png"), true},
      {dataFile("np_gray8_trns.png", "png"), true},
      {dataFile("np_rgb8_trns.png", "png"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImagePipe* pipe = nullptr;
    ASSERT_EQ(Velorin::Connect(Platform::toUtf16(c.file).c_str(), pipe, nullptr,
                               Velorin::ImageRotationNone),
              S_OK);
    EXPECT_EQ(pipe->isTransparent(), c.transparent);
    Velorin::Disconnect(pipe);
  }
}

TEST_F(ConnectTest, TransparencyTablesAndKeysReachTheImage) {
  ImagePipe* pipe = nullptr;
  const auto none = Velorin::ImageRotationNone;
  // Palette alpha from tRNS: entries 0..3 carry 0, 0x80, 0xFF, 7.
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(dataFile("pil_pal8_trns.png", "png")).c_str(),
                             pipe, nullptr, none),
            S_OK);
  // A cast to a reference throws when the model is of another class, so a wrong kind of image ends
  // the test here. The model belongs to the image and must not be used after Disconnect.
  const auto& palette = dynamic_cast<const Oxel::RgbPaletteModel&>(modelOf(pipe));
  EXPECT_EQ(palette.getEntryAlpha(0), 0);
  EXPECT_EQ(palette.getEntryAlpha(1), 0x80);
  EXPECT_EQ(palette.getEntryAlpha(2), 0xFF);
  EXPECT_EQ(palette.getEntryAlpha(3), 7);
  // An entry past the end of the tRNS table is opaque.
  EXPECT_EQ(palette.getEntryAlpha(200), 255);
  Velorin::Disconnect(pipe);
  // Gray key 12: that level alone is clear.
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(dataFile("np_gray8_trns.png", "png")).c_str(),
                             pipe, nullptr, none),
            S_OK);
  const auto& gray = dynamic_cast<const Oxel::RgbGrayModel&>(modelOf(pipe));
  // Every level is checked, so a key that also cleared its neighbours would be found.
  for (int level = 0; level < 256; ++level) EXPECT_EQ(gray.getAlpha(level), level == 12 ? 0 : 255);
  Velorin::Disconnect(pipe);
  // RGB key (233, 162, 91): alpha 0 exactly on that colour (pixel 9).
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(dataFile("np_rgb8_trns.png", "png")).c_str(),
                             pipe, nullptr, none),
            S_OK);
  const auto pixels = rgbaOf(pipe);
  int clear = 0;
  for (const auto& row : pixels)
    for (const Rgba& p : row) {
      // The three components must all match; a pixel that shares only one or two of them with the
      // key stays opaque.
      const bool key = p[0] == 233 && p[1] == 162 && p[2] == 91;
      EXPECT_EQ(p[3], key ? 0 : 255);
      clear += key;
    }
  // Without this count the loop would also pass on an image that lacked the key colour, as it
  // would then only see opaque pixels.
  EXPECT_EQ(clear, 1);
  // Pixels are counted from 0 in rows of 7, so pixel 9 is row 1, column 2.
  EXPECT_EQ(pixels[1][2][3], 0);
  Velorin::Disconnect(pipe);
}

TEST_F(ConnectTest, BitonalImagesAreRecordedAtConnection) {
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(Platform::toUtf16(dataFile("pil_bw1.tif", "tiff")).c_str(), pipe,
                             nullptr, Velorin::ImageRotationMirror),
            S_OK);
  EXPECT_TRUE(pipe->isBitonal());
  // The mirror rotation is asked for in the same call, so the recorded value has to be right for
  // an image that is also turned.
  EXPECT_TRUE(dynamic_cast<OxelImagePipe&>(*pipe).wasBitonalAtConnection());
  Velorin::Disconnect(pipe);
}

// The start-up tests run in a process of their own (the death-test child
// re-runs the test program with only this test), so that the facade state is
// made by the very first exported call of the process. The child answers 0
// when every check held.
class ConnectStartUp : public ::testing::Test {
 protected:
  // In the "threadsafe" style the child starts the program afresh instead of going on from a fork
  // of this process. The class does not build on ConnectTest, whose SetUp calls GetNumCodecs and
  // would start the facade too early.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Failures are counted, because a failed EXPECT in the child would not reach the parent. The count
// becomes the exit code and is at most 9, so it cannot wrap round to 0.
int concurrentFirstConnects() {
  int failures = 0;
  {
    PrivateTemporaryFolder tmp;
    const std::u16string path = Platform::toUtf16(kBmp);
    constexpr int kThreads = 8;
    // Both vectors have their full size before the threads start, and each thread writes only its
    // own element, so no lock is needed. The results begin as E_FAIL, so a call that never ran
    // would count as a failure.
    std::vector<ImagePipe*> pipes(kThreads, nullptr);
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        results[i] = Velorin::Connect(path.c_str(), pipes[i], nullptr, Velorin::ImageRotationNone);
      });
    // All threads are joined before a result is read.
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      failures += results[i] != S_OK || !pipes[i];
      Velorin::Disconnect(pipes[i]);
    }
    // Eight calls at once must give one start-up, with the codecs registered once and not again
    // for each thread.
    failures += Velorin::GetNumCodecs() != 12u;
    // Done inside the block, so that the facade gives up its files before tmp removes their
    // folder.
    resetFacadeForTesting();
  }
  return failures;
}

TEST_F(ConnectStartUp, ConcurrentFirstConnects) {
  EXPECT_EXIT(std::exit(concurrentFirstConnects()), ::testing::ExitedWithCode(0), "");
}

// The first Connect must fail because the temporary folder does not exist, and the second must
// succeed once it does. A start-up that remembered its failure would fail the second call as well.
int failedStartUpIsTriedAgain() {
  int failures = 0;
  {
    PrivateTemporaryFolder tmp;
    const std::u16string path = Platform::toUtf16(kBmp);
    ::setenv("TMPDIR", (tmp.path() / "missing").c_str(), 1);
    ImagePipe* pipe = kUntouched;
    failures += Velorin::Connect(path.c_str(), pipe, nullptr, Velorin::ImageRotationNone) != E_FAIL;
    // A failed start-up obeys the same rule as a failed read: the caller's pipe variable is not
    // written.
    failures += pipe != kUntouched;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    failures += Velorin::Connect(path.c_str(), pipe, nullptr, Velorin::ImageRotationNone) != S_OK;
    failures += Velorin::GetNumCodecs() != 12u;
    // If the second Connect failed, the variable still holds the made-up address, which must not
    // be passed to Disconnect.
    if (pipe != kUntouched) Velorin::Disconnect(pipe);
    resetFacadeForTesting();
  }
  return failures;
}

TEST_F(ConnectStartUp, AFailedStartUpFailsTheConnectAndIsTriedAgain) {
  EXPECT_EXIT(std::exit(failedStartUpIsTriedAgain()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
