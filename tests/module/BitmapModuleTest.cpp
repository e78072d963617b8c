// What a host reaches through the module alone: a bitmap and a thumbnail of
// a file it wrote itself, read back through the exported functions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "oxel/Velorin.h"

namespace {

std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A 2 x 2 24-bit BMP, rows bottom-up: bottom blue, white; top red, green.
const unsigned char kBmp[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,      // info header
    16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    255, 0, 0, 255, 255, 255, 0, 0,                                    // bottom row (BGR)
    0, 0, 255, 0, 255, 0, 0, 0};                                       // top row

TEST(BitmapModule, BitmapAndThumbnailOfAHostsFile) {
  char folder[] = "/tmp/zvmodule-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string bmp = std::string(folder) + "/four.bmp";
  const std::string png = std::string(folder) + "/four.png";
  std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(kBmp), sizeof kBmp);

  HBITMAP bitmap = nullptr;
  ASSERT_EQ(Velorin::CreateBitmap(bitmap, wide(bmp).c_str(), false), S_OK);
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
  int stride = 0;
  ASSERT_EQ(Velorin::GetBitmapData(bitmap, &info, &bits, &stride), S_OK);
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  EXPECT_EQ(stride, 8);
  const auto* b = static_cast<const std::uint8_t*>(bits);
  // Bottom row first: blue, then white; top row: red, then green (B, G, R).
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[8 + 2], 255);
  EXPECT_EQ(b[8 + 4 + 1], 255);
  Velorin::DeleteBitmap(bitmap);

  int width = 0, height = 0, bitsPerPixel = 0;
  ASSERT_EQ(Velorin::ImageFileToThumbnailFile(wide(bmp).c_str(), wide(png).c_str(), &width,
                                              &height, &bitsPerPixel),
            S_OK);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  BITMAPINFO* dib = nullptr;
  ASSERT_EQ(Velorin::CreateBitmap(&dib, wide(png).c_str(), false), S_OK);
  const auto* rows = reinterpret_cast<const std::uint8_t*>(dib) + 40;
  EXPECT_EQ(rows[8 + 2], 255);  // the top-left pixel is red again
  EXPECT_EQ(rows[8 + 0], 0);
  Velorin::FreeDib(dib);

  std::remove(bmp.c_str());
  std::remove(png.c_str());
  ::rmdir(folder);
}

}  // namespace
