/*
 * Tests reading a .tab side file, whose control points tie map coordinates to image pixels.
 * Construction locates the file, by asking a resolver if there is one and otherwise by looking
 * beside an image path, and isValid() then says whether one was found. read() needs the image size
 * set first and clears the flag when the points cannot be used. Nothing is ever written back.
 */
#include "codecs/native/georef/FormatCodecTabCorrelation.h"

#include <gtest/gtest.h>

#include "codecs/native/georef/SideFileTestSupport.h"

using namespace sidefiles;

namespace {

// Each pair gives a map position and then a pixel position. From pixel 0 to 200 the map moves by
// 200, so a pixel measures 1, with y falling as rows increase.
const char* const kTab =
    "!table\n!version 300\nDefinition Table\n  File \"photo.tif\"\n  Type \"RASTER\"\n"
    "  (1000,2000) (0,0) Label \"Pt 1\",\n  (1200,1800) (200,200) Label \"Pt 2\"\n";

TEST(FormatCodecTabCorrelation, ReadsControlPointsBesideTheImage) {
  TempFolder dir;
  dir.write("photo.tab", kTab);
  FormatCodecTabCorrelation t(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  ASSERT_TRUE(t.isValid());
  t.setImageSize(200, 200);
  t.read();
  ASSERT_TRUE(t.isValid());
  Point3d origin;
  Oxel::Vector2d pixel;
  t.getOrigin(origin);
  t.getPixelSize(pixel);
  // Points refer to pixel centres and the origin is the lower left corner: x = 1000 - 0.5, and y =
  // 2000 + 0.5 - 200 rows * 1 = 1800.5.
  EXPECT_DOUBLE_EQ(origin.x, 999.5);
  EXPECT_DOUBLE_EQ(origin.y, 1800.5);
  EXPECT_DOUBLE_EQ(pixel.x, 1.0);
  EXPECT_DOUBLE_EQ(pixel.y, 1.0);
  // The plain setters: changing a value does not touch the flag.
  t.read();
  EXPECT_TRUE(t.isValid());
}

TEST(FormatCodecTabCorrelation, WithoutUsablePointsItStaysInvalid) {
  // The texts have no points, no content, a pixel column of 2^32 that does not fit in 32 bits, and
  // one point padded past 1 MiB. The file exists in each case, so the flag is true until read()
  // clears it.
  for (const std::string& text :
       {std::string("!table\nDefinition Table\n  Type \"RASTER\"\n"), std::string(""),
        std::string("(0, 0) (4294967296, 1)\n(5, 5) (1, 1)\n"),
        std::string("(0, 0) (1, 1)\n") + std::string(0x100000, '\n')}) {
    TempFolder dir;
    dir.write("photo.tab", text);
    FormatCodecTabCorrelation t(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
    ASSERT_TRUE(t.isValid());
    t.setImageSize(10, 10);
    t.read();
    EXPECT_FALSE(t.isValid()) << text.substr(0, 40);
  }
}

TEST(FormatCodecTabCorrelation, LocatesThroughTheResolverOrBesidePaths) {
  TempFolder dir;
  dir.write("other.tab", kTab);
  TableResolver resolver;
  resolver.answers[".tab"] = dir.file("other.tab");
  // An image given as a description has no folder to search, which leaves the resolver as the one
  // way to a side file.
  const Oxel::FileSpecifier description(Oxel::AsciiStringBuffer("<image/>"),
                                        FileSpecifierDescription);
  FormatCodecTabCorrelation viaResolver(nullptr, description, &resolver);
  EXPECT_EQ(resolver.asked, std::vector<std::string>{".tab"});
  EXPECT_TRUE(viaResolver.isValid());
  Oxel::StringBuffer base;
  viaResolver.getBaseName(base);
  EXPECT_EQ(textOf(base), "other");

  // The table of answers is empty, so the resolver refuses even though other.tab lies right beside
  // the image.
  TableResolver refusing;
  FormatCodecTabCorrelation refused(nullptr, pathSpecifier(dir.file("other.tif")), &refusing);
  EXPECT_FALSE(refused.isValid());  // a false answer is final, even beside a path
  FormatCodecTabCorrelation noResolver(nullptr, description, nullptr);
  EXPECT_FALSE(noResolver.isValid());
  FormatCodecTabCorrelation beside(nullptr, pathSpecifier(dir.file("other.tif")), nullptr);
  EXPECT_TRUE(beside.isValid());
  beside.write();  // read only: nothing happens
  EXPECT_EQ(dir.read("other.tab"), kTab);
}

}  // namespace
