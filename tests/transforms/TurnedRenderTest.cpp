// A render at an angle goes through the rotation: every pixel of a
// coordinate-coded BMP that shows in a format-3 render lies within 2 px of
// where the render's frame puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "core/session/SessionFixture.h"
#include "facade/OxelImagePipe.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/Velorin.h"
#include "platform/OutsideTools.h"
#include "platform/TestPaths.h"

namespace {

constexpr double kPi = 3.141592653589793;
// tests/data/rotate/coordinates.bmp: 52 x 40, pixel (x, y) = (red x, green y, blue 128).
constexpr int kWidth = 52;
constexpr int kHeight = 40;

std::string fixture() {
  return (std::filesystem::path(OutsideTools::fixtureDir("rotate")) / "coordinates.bmp").string();
}

class TurnedRenderTest : public SessionTest {
 protected:
  BmpFormatCodec codec;
};

TEST_F(TurnedRenderTest, TurnedRenderFollowsTheFrame) {
  const double angle = 30 * kPi / 180;
  const double c = std::cos(angle), s = std::sin(angle);
  Oxel::FileReadDescriptor descriptor(widePath(fixture()), &codec);
  OxelImagePipe pipe(std::u16string(), new Oxel::Image(descriptor, kAutomaticTileSize), false);
  // The frame's x side is the larger: the scale is 65 / (|c| 52 + |s| 40),
  // 0.9995, so that the region is not resampled and only the turn moves
  // pixels. The image's x axis is (c, -s) times the scale, its y axis
  // (s, c), from the origin at (30, 45) of a 130 x 130 raster.
  const int frame[2] = {65, 60};
  const double scale = 65.0 / (std::fabs(c) * kWidth + std::fabs(s) * kHeight);
  RenderParameters p;
  p.frameSize = frame;
  p.originX = 30;
  p.originY = 45;
  p.width = 130;
  p.height = 130;
  p.format = 3;
  p.angle = angle;
  const int stride = 4 * p.width;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * p.height, 0xCD);
  void* buffer = bytes.data();
  p.bits = &buffer;
  ASSERT_EQ(pipe.render(p), S_OK);

  int marks = 0;
  double worst = 0;
  for (int Y = 0; Y < p.height; ++Y)
    for (int X = 0; X < p.width; ++X) {
      const std::uint8_t* px = &bytes[static_cast<std::size_t>(Y) * stride + 4 * static_cast<std::size_t>(X)];
      if (px[2] != 128 || px[3] != 255 || px[0] >= kWidth || px[1] >= kHeight) continue;
      ++marks;
      // Where the frame puts the centre of the source pixel.
      const double u = px[0] + 0.5, v = px[1] + 0.5;
      const double ex = p.originX + scale * (c * u + s * v);
      const double ey = p.originY + scale * (-s * u + c * v);
      worst = std::max({worst, std::fabs(ex - (X + 0.5)), std::fabs(ey - (Y + 0.5))});
    }
  EXPECT_LE(worst, 2.0);
  EXPECT_GE(marks, kWidth * kHeight * 9 / 10);
}

}  // namespace
