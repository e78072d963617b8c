/*
 * Tests the six terms of a world file, from text to placement and back. The terms are held in file
 * order: a and d are the step per column, b and e the step per row, c and f the centre of the
 * upper-left pixel. A placement starts instead at the outer lower-left corner, so both conversions
 * need the image's row count, and the same one for a round trip.
 */
#include "codecs/native/georef/WorldFileTerms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(WorldFileTerms, ParsesSixLinesWithAnyLineEnds) {
  // Each value needs a line of its own. Blank lines are skipped but do not count as values, so
  // five values followed by blank lines still fail.
  const struct {
    const char* name;
    const char* text;
    bool ok;
  } cases[] = {
      {"LF", "2\n0\n0\n-3\n1000\n5000\n", true},
      {"CR LF", "2\r\n0\r\n0\r\n-3\r\n1000\r\n5000\r\n", true},
      {"CR only", "2\r0\r0\r-3\r1000\r5000", true},
      {"blank lines between", "2\n\n\r\n0\n0\n-3\n1000\n5000", true},
      {"padded, no final end", "   2.0   \n 0\n 0\n -3\n 1e3\n 5000", true},
      {"five values", "2\n0\n0\n-3\n1000\n", false},
      {"five values then blank lines", "2\n0\n0\n-3\n1000\n\n\n\r\n", false},
      {"all on one line", "2 0 0 -3 1000 5000", false},
      {"not a number", "2\n0\nzero\n-3\n1000\n5000\n", false},
      {"not finite", "2\n0\n0\n-3\nnan\n5000\n", false},
      {"infinite", "2\n0\n0\n-3\n1000\ninf\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    WorldFileTerms t;
    ASSERT_EQ(WorldFileTerms::parse(c.text, t), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(t.a, 2.0) << c.name;
      EXPECT_EQ(t.e, -3.0) << c.name;
      EXPECT_EQ(t.c, 1000.0) << c.name;
      EXPECT_EQ(t.f, 5000.0) << c.name;
    }
  }
}

TEST(WorldFileTerms, NorthUpPlacementUsesOuterCorners) {
  WorldFileTerms t{2, 0, 0, -3, 1000, 5000};
  CorrelationPlacement p;
  // The outer lower-left corner lies at column -0.5 and row 99.5: 1000 - 2 * 0.5 = 999 and 5000 -
  // 3 * 99.5 = 4701.5.
  ASSERT_TRUE(t.toPlacement(100, 200, p));
  EXPECT_DOUBLE_EQ(p.originX, 999.0);
  EXPECT_DOUBLE_EQ(p.originY, 4701.5);
  EXPECT_DOUBLE_EQ(p.pixelSizeX, 2.0);
  EXPECT_DOUBLE_EQ(p.pixelSizeY, 3.0);
  EXPECT_EQ(p.rotation, 0.0);
  EXPECT_EQ(p.scaleX, 1.0);
  EXPECT_EQ(p.scaleY, 1.0);
}

TEST(WorldFileTerms, RefusesEmptyImagesAndDegenerateMappings) {
  CorrelationPlacement p;
  EXPECT_FALSE((WorldFileTerms{2, 0, 0, -3, 0, 0}).toPlacement(0, 10, p));
  EXPECT_FALSE((WorldFileTerms{2, 0, 0, -3, 0, 0}).toPlacement(10, 0, p));
  // A column step or row step of length zero gives a pixel without size, so either one is refused.
  EXPECT_FALSE((WorldFileTerms{0, 0, 0, -3, 0, 0}).toPlacement(10, 10, p));
  EXPECT_FALSE((WorldFileTerms{2, 0, 0, 0, 0, 0}).toPlacement(10, 10, p));
}

TEST(WorldFileTerms, OppositeSignsOfBAndDFlipB) {
  // d > 0 with b < 0: b is taken positive, so the upper-left corner lies to
  // the left of the lower-left one by b per row.
  WorldFileTerms t{1, 0.5, -0.5, -1, 0, 0};
  CorrelationPlacement p;
  ASSERT_TRUE(t.toPlacement(10, 10, p));
  // With b taken as 0.5 the origin is (4.25, -9.75); the b given above would put x at -5.25.
  EXPECT_DOUBLE_EQ(p.originX, 1.0 * -0.5 + 0.5 * 9.5);
  EXPECT_DOUBLE_EQ(p.originY, 0.5 * -0.5 - 1.0 * 9.5);
}

TEST(WorldFileTerms, WriteThenReadGivesThePlacementBack) {
  // Takes in all four quadrants and the axes between them, where the signs of the terms change. A
  // rotation of 6.0 has to come back as 6.0 and not as a negative angle.
  for (double rotation : {0.0, 0.3, kPi / 2, 2.5, kPi, 4.0, 3 * kPi / 2, 6.0}) {
    CorrelationPlacement in;
    in.originX = -1234.25;
    in.originY = 98765.5;
    in.scaleX = 2.0;
    in.scaleY = 0.5;
    in.pixelSizeX = 1.5;
    in.pixelSizeY = 4.0;
    in.rotation = rotation;
    // The terms keep only the products of scale and pixel size, 2 * 1.5 = 3 and 0.5 * 4 = 2, so
    // the scale always reads back as 1.
    const WorldFileTerms t = WorldFileTerms::fromPlacement(in, 300);
    CorrelationPlacement out;
    ASSERT_TRUE(t.toPlacement(300, 200, out)) << rotation;
    // The origin gets a wider tolerance than the sizes because neighbouring doubles near 98765 are
    // already about 1.5e-11 apart.
    EXPECT_NEAR(out.originX, in.originX, 1e-8) << rotation;
    EXPECT_NEAR(out.originY, in.originY, 1e-8) << rotation;
    EXPECT_NEAR(out.pixelSizeX, 3.0, 1e-12) << rotation;
    EXPECT_NEAR(out.pixelSizeY, 2.0, 1e-12) << rotation;
    EXPECT_NEAR(out.rotation, rotation, 1e-9) << rotation;
    EXPECT_EQ(out.scaleX, 1.0);
  }
}

TEST(WorldFileTerms, FormatsEachTermOnItsOwnCrLfLine) {
  const WorldFileTerms t{2, 0, 0, -3, 1000, 5000};
  const std::string text = t.format();
  EXPECT_EQ(text,
            "                     2.00000000000000\r\n"
            "                     0.00000000000000\r\n"
            "                     0.00000000000000\r\n"
            "                    -3.00000000000000\r\n"
            "                  1000.00000000000000\r\n"
            "                  5000.00000000000000\r\n");
  WorldFileTerms back;
  // The padding that lines up the numbers has to be accepted as leading blanks when the text is
  // read again.
  ASSERT_TRUE(WorldFileTerms::parse(text.c_str(), back));
  // f stands on the last line, so its value shows that the lines before it were counted correctly.
  EXPECT_EQ(back.f, 5000.0);
}

}  // namespace
