// PNG thumbnails of image files, decoded with libpng's simplified reader
// (not the library's codec): the fit rule, pixels kept at the own size,
// quadrant colours, bitonal ink black, and targets left alone or removed
// on failure.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/png/PngTestSupport.h"
#include "facade/BitmapFixtures.h"
#include "facade/FacadeState.h"
#include "oxel/Velorin.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

using BitmapFixtures::dataFile;
using BitmapFixtures::wide;

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A PNG file as libpng's simplified reader decodes it to RGBA.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  png_uint_32 format = 0;  // the file's own format flags
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(int x, int y) const { return &rgba[4 * (std::size_t(y) * width + x)]; }
};

Decoded decodePng(const std::string& path) {
  Decoded out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  out.format = image.format;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return out;
}

class Thumbnails : public ::testing::Test {
 protected:
  void SetUp() override { resetFacadeForTesting(); }
  void TearDown() override { resetFacadeForTesting(); }

  // The thumbnail of the fixture into the scratch folder, decoded.
  Decoded thumbnail(const std::string& source, HRESULT& hr, int& width, int& height, int& bits) {
    const std::string target = dir.file("thumb.png");
    width = height = bits = -1;
    hr = Velorin::ImageFileToThumbnailFile(wide(dataFile(source)).c_str(), wide(target).c_str(),
                                           &width, &height, &bits);
    return decodePng(target);
  }

  ScratchDirectory dir;
};

TEST_F(Thumbnails, FitInto400By170) {
  struct Case {
    const char* source;
    int width, height, bits;
  } cases[] = {
      {"pil_ramp_1000x500.png", 340, 170, 8}, {"pil_ramp_2000x100.png", 400, 20, 8},
      {"pil_rgb_300x170.png", 300, 170, 32},  {"pil_ramp_1x1000.png", 1, 170, 8},
      {"pil_ramp_1000x1.png", 400, 1, 8},     {"pil_gray_w5.png", 5, 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    HRESULT hr;
    int width, height, bits;
    const Decoded png = thumbnail(c.source, hr, width, height, bits);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(bits, c.bits);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
  }
}

TEST_F(Thumbnails, OwnSizeKeepsEveryPixel) {
  HRESULT hr;
  int width, height, bits;
  const Decoded png = thumbnail("pil_rgb_300x170.png", hr, width, height, bits);
  ASSERT_EQ(hr, S_OK);
  const Decoded source = decodePng(dataFile("pil_rgb_300x170.png"));
  ASSERT_TRUE(png.ok && source.ok);
  EXPECT_EQ(png.rgba, source.rgba);
}

TEST_F(Thumbnails, QuadrantsKeepTheirColours) {
  HRESULT hr;
  int width, height, bits;
  const Decoded png = thumbnail("pil_quadrants_1000x500.png", hr, width, height, bits);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 340);
  ASSERT_EQ(png.height, 170);
  const int colors[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {230, 230, 40}};
  const int centres[4][2] = {{85, 42}, {255, 42}, {85, 127}, {255, 127}};
  for (int q = 0; q < 4; ++q) {
    const std::uint8_t* p = png.at(centres[q][0], centres[q][1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], colors[q][k], 2) << "quadrant " << q;
  }
}

// Black bars 50 pixels wide on white, from x = 0. Whether the scaled image
// stays bitonal (then the file is 24-bit RGB while bitsPerPixel says 1) or
// becomes gray depends on the resampling; ink is black either way.
TEST_F(Thumbnails, BitonalInkStaysBlack) {
  struct Case {
    const char* source;
    int width, height;
    int bar;  // bar width in the thumbnail
  } cases[] = {{"pil_bw_300x170.png", 300, 170, 50},
               {"pil_bw_1000x500.png", 340, 170, 17},
               {"pil_bw_2000x1000.png", 340, 170, 8}};
  bool sawBitonal = false, sawGray = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    HRESULT hr;
    int width, height, bits;
    const Decoded png = thumbnail(c.source, hr, width, height, bits);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    if (bits == 1) {
      sawBitonal = true;
      EXPECT_TRUE(png.format & PNG_FORMAT_FLAG_COLOR);
      EXPECT_FALSE(png.format & PNG_FORMAT_FLAG_ALPHA);
    } else {
      sawGray = true;
      EXPECT_EQ(bits, 8);
      EXPECT_FALSE(png.format & PNG_FORMAT_FLAG_COLOR);
    }
    for (int y : {0, c.height / 2, c.height - 1}) {
      const std::uint8_t* ink = png.at(c.bar / 2, y);
      const std::uint8_t* paper = png.at(c.bar + c.bar / 2, y);
      EXPECT_LT(ink[0], 40);
      EXPECT_LT(ink[2], 40);
      EXPECT_GT(paper[0], 215);
      EXPECT_GT(paper[2], 215);
    }
  }
  // The unscaled source stays bitonal; a shrink below 0.3 resamples to gray.
  EXPECT_TRUE(sawBitonal);
  EXPECT_TRUE(sawGray);
}

// Models the PNG writer refuses are raised to 32-bit RGB: 16-bit RGB gives
// its colours, plain 16-bit and float samples cannot be raised and give no
// thumbnail.
TEST_F(Thumbnails, RefusedModelsAreRaisedOrRefused) {
  HRESULT hr;
  int width, height, bits;
  const Decoded png = thumbnail("im_rgb555_w7.bmp", hr, width, height, bits);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(bits, 16);
  const PngTest::RgbaImage want = PngTest::readPam(dataFile("im_rgb555_w7.pam"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, want.width);
  ASSERT_EQ(png.height, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(png.at(x, y)[k], want.at(y, x)[k], 8);

  for (const char* name : {"raw_gray16.tif", "pil_float32.tif"}) {
    SCOPED_TRACE(name);
    const std::string target = dir.file(std::string(name) + ".png");
    width = height = -1;
    EXPECT_EQ(Velorin::ImageFileToThumbnailFile(wide(dataFile(name, "tiff")).c_str(),
                                                wide(target).c_str(), &width, &height, nullptr),
              E_FAIL);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

TEST_F(Thumbnails, FailuresLeaveNoThumbnail) {
  const std::u16string source = wide(dataFile("pil_gray_w5.png"));
  const std::u16string noFolder = wide(dir.file("no/such/folder/t.png"));
  int width = -1, height = -1, bits = -1;
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), noFolder.c_str(), &width, &height,
                                              &bits),
            E_FAIL);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  // A device that refuses every byte.
  width = height = -1;
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), u"/dev/full", &width, &height,
                                              nullptr),
            E_FAIL);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  // Null arguments; bitsPerPixel may be null.
  const std::u16string target = wide(dir.file("t.png"));
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(nullptr, target.c_str(), &width, &height, &bits),
            E_FAIL);
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), nullptr, &width, &height, &bits),
            E_FAIL);
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), target.c_str(), nullptr, &height,
                                              &bits),
            E_FAIL);
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), target.c_str(), &width, nullptr,
                                              &bits),
            E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.png")));
  EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), target.c_str(), &width, &height,
                                              nullptr),
            S_OK);
  EXPECT_EQ(width, 5);
}

// A source that cannot be read leaves an existing target byte for byte.
TEST_F(Thumbnails, UnreadableSourceLeavesTheTarget) {
  const std::string target = dir.file("kept.png");
  std::ofstream(target, std::ios::binary) << "an earlier thumbnail";
  const std::string text = dir.file("text.png");
  std::ofstream(text) << "not a PNG at all";
  const char16_t loneSurrogate[] = {u'/', 0xDC00, 0};
  for (const std::u16string& source :
       {wide(text), wide(dir.file("missing.png")), wide(dataFile("own_gray_huge.png")),
        std::u16string(loneSurrogate)}) {
    int width = -1, height = -1;
    EXPECT_EQ(Velorin::ImageFileToThumbnailFile(source.c_str(), wide(target).c_str(), &width,
                                                &height, nullptr),
              E_FAIL);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    const std::vector<char> kept = bytesOf(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier thumbnail");
  }
}

// A write that stops short (here at the file size limit) removes the part
// of the target it wrote.
TEST_F(Thumbnails, ShortWriteRemovesThePartialTarget) {
  const std::u16string source = wide(dataFile("pil_rgb_300x170.png"));
  const std::string target = dir.file("short.png");
  ASSERT_EQ(Velorin::GetNumCodecs(), 12u);  // the facade and its paging file exist first
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int width = -1, height = -1;
  const HRESULT hr =
      Velorin::ImageFileToThumbnailFile(source.c_str(), wide(target).c_str(), &width, &height, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
