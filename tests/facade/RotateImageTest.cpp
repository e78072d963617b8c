// Velorin::RotateImage on a coordinate-coded image (gray x + 16 y, 5 x 3)
// against numpy's fliplr, anti-transpose, flipud and transpose
// (tests/data/bitmaps/rot_N.pam).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/PngTestSupport.h"
#include "facade/BitmapFixtures.h"
#include "facade/FacadeState.h"
#include "oxel/DataBuffer.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/Velorin.h"
#include "platform/TestPaths.h"

namespace {

using BitmapFixtures::dataFile;

// Each test starts from a reset facade and an image freshly opened through it. Results are
// compared as grids of gray levels. The levels x + 16 y run from 0 to 36 without repeating, so
// every misplaced pixel shows.
class RotateImage : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFacadeForTesting();
    // Asked before the file is opened, so a facade that lacks a codec fails here and not as an
    // unreadable image.
    ASSERT_EQ(Velorin::GetNumCodecs(), 12u);
    const Oxel::FileReadDescriptor file(widePath(dataFile("pil_coords_5x3.png")));
    image = new Oxel::Image(file, kAutomaticTileSize);
  }
  void TearDown() override {
    // The image goes before the facade it was opened through is reset.
    delete image;
    resetFacadeForTesting();
  }

  // The image's gray levels, top row first.
  static std::vector<std::vector<int>> levels(Oxel::Image& of) {
    Oxel::ImageImp* imp = Oxel::getHandleImp(of);
    const Size size = imp->getSize();
    std::unique_ptr<Oxel::RowProviderInterface> rows(imp->read(size, Offset{0, 0}));
    std::vector<std::vector<int>> out;
    // One buffer is reused for all rows, so each row is copied out before the next read. Only
    // size.width bytes are taken, one per pixel, which leaves out any padding in the row.
    Oxel::DataBuffer row(rows->getRowBytes());
    while (rows->getRowsRemaining() > 0) {
      rows->getNextRow(row);
      out.emplace_back(row.getData(), row.getData() + size.width);
    }
    return out;
  }

  static std::vector<std::vector<int>> expected(int code) {
    const PngTest::RgbaImage want = PngTest::readPam(dataFile("rot_" + std::to_string(code) + ".pam"));
    std::vector<std::vector<int>> out(static_cast<std::size_t>(want.height));
    // The reference is read as RGBA; for gray the first channel is enough.
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) out[y].push_back(want.at(y, x)[0]);
    return out;
  }

  // Deleted in TearDown, so it must point to the live image whenever a test ends.
  Oxel::Image* image = nullptr;
};

TEST_F(RotateImage, MatchesNumpy) {
  // Code 0 is the unturned image; this ties the fixture to its reference before anything is
  // turned.
  ASSERT_EQ(levels(*image), expected(0));
  for (int rotation : {1, 2, 3, 7}) {
    SCOPED_TRACE(rotation);
    Oxel::Image* turned = image;
    ASSERT_EQ(Velorin::RotateImage(&turned, static_cast<Velorin::ImageRotation>(rotation)), S_OK);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(levels(*turned), expected(rotation));
    // Turned back by the same code (each is its own inverse), the original.
    ASSERT_EQ(Velorin::RotateImage(&turned, static_cast<Velorin::ImageRotation>(rotation)), S_OK);
    EXPECT_EQ(levels(*turned), expected(0));
    // RotateImage may put another image behind the pointer, so the member follows it. Two turns
    // have restored the original, so the next code starts from the same pixels.
    image = turned;
  }
}

TEST_F(RotateImage, NoneLeavesThePointerAndNullIsRefused) {
  Oxel::Image* same = image;
  EXPECT_EQ(Velorin::RotateImage(&same, Velorin::ImageRotationNone), S_OK);
  EXPECT_EQ(same, image);
  EXPECT_EQ(Velorin::RotateImage(nullptr, Velorin::ImageRotationFlip), E_INVALIDARG);
  // A null image is refused just like a null pointer to one, and the caller's variable stays null.
  Oxel::Image* none = nullptr;
  EXPECT_EQ(Velorin::RotateImage(&none, Velorin::ImageRotationFlip), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
