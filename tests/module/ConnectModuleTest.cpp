// A host of the shared module connects raw pixels, reads the pipe through
// its exported interface and releases it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oxel/Velorin.h"

namespace {

TEST(ConnectModule, HostGetsAndReleasesAPipe) {
  const std::vector<std::uint8_t> pixels(3 * 4 * 2, 200);
  ImagePipe* pipe = nullptr;
  ASSERT_EQ(Velorin::Connect(pixels.data(), Velorin::RasterImageFormatRgba32, 3, 2, 0, pipe,
                             Velorin::ImageRotationTranspose),
            S_OK);
  ASSERT_NE(pipe, nullptr);
  int size[2] = {};
  pipe->getSize(size);
  EXPECT_EQ(size[0], 2);
  EXPECT_EQ(size[1], 3);
  EXPECT_TRUE(pipe->isTransparent());  // alpha 200
  EXPECT_FALSE(pipe->isBitonal());
  unsigned char rgba[4] = {};
  EXPECT_EQ(pipe->getColor(0, rgba), S_OK);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(Velorin::Disconnect(pipe), S_OK);
  ImagePipe* untouched = nullptr;
  EXPECT_EQ(Velorin::Connect(static_cast<const char16_t*>(nullptr), untouched, nullptr,
                             Velorin::ImageRotationNone),
            E_FAIL);
  EXPECT_EQ(untouched, nullptr);
}

}  // namespace
