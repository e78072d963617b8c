// Oriented reads of a tiled image against Pillow's transposes of the same
// picture (tests/data/compose, made by make_fixtures.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/image/ComposeTestSupport.h"
#include "core/image/TiledImage.h"
#include "core/session/SessionFixture.h"
#include "platform/OutsideTools.h"

namespace {

using namespace composetest;

struct Gray {
  int width = 0, height = 0;
  Bytes pixels;
};

// Reads a binary PGM whose header has no comment lines. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value. A file that fails to open gives 0 == 0 for
// the size, so the magic check is what reports it.
Gray readPgm(const std::string& name) {
  const auto path = std::filesystem::path(OutsideTools::fixtureDir("compose")) / name;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Gray g;
  in >> magic >> g.width >> g.height >> maxValue;
  // Extraction stops before the single whitespace byte that ends the header; left in place, it
  // would shift every pixel by one.
  in.get();
  g.pixels.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(g.pixels.size(), static_cast<std::size_t>(g.width) * g.height) << name;
  return g;
}

class OrientationFixtureTest : public SessionTest {};

TEST_F(OrientationFixtureTest, OrientedReadsMatchPillowTransposes) {
  const Gray source = readPgm("orient0.pgm");
  // At x = 110 a width of 40 covers columns 110 to 149, which is what carries the picture over the
  // edge at 128.
  ASSERT_EQ(source.width, 40);
  Oxel::TiledImage image;
  const Oxel::DataModel model = plainModel(DataType8Bit);
  image.construct(Size{300, 300}, model, PixelValue(model.getPixelType()), TileSize128);
  // Across the tile edges at 128 on both axes.
  const Offset at{110, 100};
  image.paste(new PatternSource(model, Size{source.width, source.height},
                                [&](int x, int y) { return source.pixels[y * source.width + x]; }),
              at, false);
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    const Gray want = readPgm("orient" + std::to_string(code) + ".pgm");
    const auto rows = readAll(image.readOriented(Size{source.width, source.height}, at, code));
    // Must stop here on a mismatch, because the loop below indexes rows by the expected height.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(want.height));
    // Counting mismatches gives one failure per code instead of one per wrong pixel.
    int wrong = 0;
    for (int r = 0; r < want.height; ++r)
      for (int c = 0; c < want.width; ++c) wrong += rows[r][c] != want.pixels[r * want.width + c];
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
