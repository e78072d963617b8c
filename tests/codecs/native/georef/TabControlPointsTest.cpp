/*
 * Tests the reading of control points from .tab text and the placement worked out from them. A
 * point line pairs world coordinates with pixel coordinates. Parsing collects the points, and the
 * placement step derives pixels per world unit on each axis, then moves from a pixel centre to the
 * image's outer lower-left corner. That step also takes the row count and a held pixel size per
 * axis, which serves when the points give no ratio.
 */
#include "codecs/native/georef/TabControlPoints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The Type line holds two coordinate pairs as well, but it does not begin with a parenthesis and
// so is no point.
const char* const kTab =
    "!table\r\n"
    "!version 300\r\n"
    "Definition Table\r\n"
    "  File \"photo.tif\"\r\n"
    "  Type \"RASTER\" (9999, 1) (1, 2) Label \"x\"\r\n"
    "  (1000,2000) (0,0) Label \"Pt 1\",\r\n"
    "  (1200, 1800) (200, 200) Label \"Pt 2\",\r\n"
    "  CoordSys Earth Projection 1, 104\r\n";

TEST(TabControlPoints, ReadsPointsAndSkipsOtherLines) {
  TabControlPoints t;
  ASSERT_TRUE(t.parse(kTab));
  ASSERT_EQ(t.points().size(), 2u);
  EXPECT_EQ(t.points()[1].worldX, 1200.0);
  EXPECT_EQ(t.points()[1].pixelY, 200);
}

TEST(TabControlPoints, PlacementPutsTheOriginOnTheOuterLowerLeftCorner) {
  TabControlPoints t;
  ASSERT_TRUE(t.parse(kTab));
  CorrelationPlacement p;
  // Both axes have 200 pixels over 200 units, with y falling, so the ratios are 1 and -1. The
  // origin is 1000 - 0.5 = 999.5 and 2000 - 199.5 = 1800.5.
  ASSERT_TRUE(t.toPlacement(200, 1.0, 1.0, p));
  EXPECT_DOUBLE_EQ(p.originX, 999.5);
  EXPECT_DOUBLE_EQ(p.originY, 1800.5);
  EXPECT_DOUBLE_EQ(p.pixelSizeX, 1.0);
  EXPECT_DOUBLE_EQ(p.pixelSizeY, 1.0);
  EXPECT_EQ(p.rotation, 0.0);
}

TEST(TabControlPoints, RatiosUseRunningSumsAndOriginsWithoutAZeroPixel) {
  // x: 2 pixels per unit; y: -4 pixels per unit; no point at pixel 0.
  TabControlPoints t;
  // The repeated third point must not disturb the ratios, which stay 10 / 5 = 2 and 20 / -5 = -4.
  ASSERT_TRUE(t.parse("(10, 50) (20, 40)\n(15, 45) (30, 60)\n(15, 45) (30, 60)\n"));
  CorrelationPlacement p;
  ASSERT_TRUE(t.toPlacement(100, 1.0, 1.0, p));
  // X0 = 10 - 20 / 2 = 0; Y0 = 50 - 40 / -4 = 60.
  EXPECT_DOUBLE_EQ(p.originX, 0.0 - 0.5 / 2.0);
  // Row 99.5 is the lower edge of the last of 100 rows, which gives 60 - 24.875 = 35.125.
  EXPECT_DOUBLE_EQ(p.originY, 60.0 + 99.5 / -4.0);
  EXPECT_DOUBLE_EQ(p.pixelSizeX, 0.5);
  EXPECT_DOUBLE_EQ(p.pixelSizeY, 0.25);
}

TEST(TabControlPoints, OnePointKeepsTheHeldPixelSizeAsRatio) {
  TabControlPoints t;
  ASSERT_TRUE(t.parse("(100, 200) (0, 0)\n"));
  CorrelationPlacement p;
  // One point gives no differences, so 0.5 and 0.25 act as pixels per unit and the resulting pixel
  // sizes are their reciprocals, 2 and 4.
  ASSERT_TRUE(t.toPlacement(10, 0.5, 0.25, p));
  EXPECT_DOUBLE_EQ(p.originX, 100.0 - 0.5 / 0.5);
  EXPECT_DOUBLE_EQ(p.originY, 200.0 + 9.5 / 0.25);
  EXPECT_DOUBLE_EQ(p.pixelSizeX, 2.0);
  EXPECT_DOUBLE_EQ(p.pixelSizeY, 4.0);
}

TEST(TabControlPoints, FractionalPixelsAreTruncatedTowardZero) {
  TabControlPoints t;
  ASSERT_TRUE(t.parse("( 1.5 , 2.5 ) ( 10.9 , -3.7 )\n"));
  ASSERT_EQ(t.points().size(), 1u);
  EXPECT_EQ(t.points()[0].pixelX, 10);
  // Rounding down would give -4 here.
  EXPECT_EQ(t.points()[0].pixelY, -3);
}

TEST(TabControlPoints, KeepsAtMostOneHundredPoints) {
  std::string text;
  for (int i = 0; i < 101; ++i) {
    const std::string n = std::to_string(i);
    text.append("(").append(n).append(", 0) (").append(n).append(", 0)\n");
  }
  // A 101st point line is not even looked at, so its range does not matter.
  text += "(1, 1) (99999999999, 0)\n";
  TabControlPoints t;
  ASSERT_TRUE(t.parse(text.c_str()));
  EXPECT_EQ(t.points().size(), 100u);
  EXPECT_EQ(t.points().back().pixelX, 99);
}

TEST(TabControlPoints, NumbersOutsideThePixelRangeOrNotFiniteRefuseTheFile) {
  for (const char* text : {"(0, 0) (2147483648, 0)\n", "(0, 0) (0, -2147483649)\n",
                           "(0, 0) (1e10, 0.5)\n", "(nan, 0) (1, 1)\n", "(0, inf) (1, 1)\n"}) {
    TabControlPoints t;
    EXPECT_FALSE(t.parse(text)) << text;
    EXPECT_TRUE(t.points().empty());
  }
  TabControlPoints edge;
  // Both ends of the signed 32-bit range are still accepted.
  EXPECT_TRUE(edge.parse("(0, 0) (2147483647, -2147483648)\n"));
}

TEST(TabControlPoints, NoPointOrNoRatioGivesNoPlacement) {
  TabControlPoints t;
  // A text without points parses successfully; it is the placement that fails, so callers must
  // check both results.
  ASSERT_TRUE(t.parse("!only comments\nType \"RASTER\"\n(1, 2) junk\n"));
  EXPECT_TRUE(t.points().empty());
  CorrelationPlacement p;
  EXPECT_FALSE(t.toPlacement(10, 1.0, 1.0, p));
  ASSERT_TRUE(t.parse("(5, 5) (3, 3)\n"));
  // With a single point the held size 0 becomes the x ratio, and the origin cannot be divided by
  // it.
  EXPECT_FALSE(t.toPlacement(10, 0.0, 1.0, p));
}

}  // namespace
