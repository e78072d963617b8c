/*
 * Checks the integer boxes, the rounding helpers, and the points and matrices of the geometry
 * code. Boxes include both corners, and integer results saturate at the limits of int instead of
 * wrapping. Operations that can fail are given an output box with a marker value, which must come
 * back unchanged on failure. Matrices are stored row by row and applied to column vectors (x, y,
 * 1), and the expected numbers in the tests depend on that.
 */
#include "oxel/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Sets the corners directly, without the arithmetic of the constructor, so a test can also build
// inverted or extreme boxes.
Box makeBox(int x0, int y0, int x1, int y1) {
  Box b;
  b.min = {x0, y0};
  b.max = {x1, y1};
  return b;
}

void expectBox(const Box& b, int x0, int y0, int x1, int y1) {
  EXPECT_EQ(b.min, (Offset{x0, y0}));
  EXPECT_EQ(b.max, (Offset{x1, y1}));
}

TEST(Geometry, BoxCornersAreInclusive) {
  // The far corner is origin + size - 1: 3 + 10 - 1 = 12 and 4 + 20 - 1 = 23.
  Box b(Offset{3, 4}, Size{10, 20});
  expectBox(b, 3, 4, 12, 23);
  EXPECT_EQ(b.getOrigin(), (Offset{3, 4}));
  EXPECT_EQ(b.getSize(), (Size{10, 20}));

  b.set(Offset{-5, 0}, Size{1, 1});
  expectBox(b, -5, 0, -5, 0);

  Size s;
  // Measures from the box's min corner to the given corner, both included: 7 - 2 + 1 = 6 and 9 - 3
  // + 1 = 7. The box's max corner plays no part.
  sizeBetweenCorners(s, Offset{7, 9}, makeBox(2, 3, 0, 0));
  EXPECT_EQ(s, (Size{6, 7}));
  EXPECT_TRUE((Offset{1, 2}) != (Offset{1, 3}));
  EXPECT_FALSE((Offset{1, 2}) != (Offset{1, 2}));
}

TEST(Geometry, CornerArithmeticSaturates) {
  Offset corner;
  // x would be kMax + 2 - 1 and y kMin - 1 - 1. Both leave the range of int and must stop at its
  // ends.
  computeBoxCorner(corner, Offset{kMax, kMin}, Size{2, -1});
  EXPECT_EQ(corner, (Offset{kMax, kMin}));

  Box empty;
  // An empty box has its corners inverted to the extremes. In wrapping 32-bit arithmetic kMin -
  // kMax + 1 would come out as 2, so the size has to saturate. The box must not intersect even the
  // largest one.
  empty.setEmpty();
  expectBox(empty, kMax, kMax, kMin, kMin);
  EXPECT_EQ(empty.getSize(), (Size{kMin, kMin}));  // negative, never a wrapped positive size
  EXPECT_FALSE(empty.intersects(makeBox(kMin, kMin, kMax, kMax)));
}

TEST(Geometry, BoxOverlapIncludesSharedEdges) {
  const struct {
    Box a, b;
    bool overlap;
    Box shared;
  } cases[] = {
      {makeBox(0, 0, 9, 9), makeBox(9, 0, 20, 9), true, makeBox(9, 0, 9, 9)},  // one column
      {makeBox(0, 0, 9, 9), makeBox(0, 9, 9, 20), true, makeBox(0, 9, 9, 9)},  // one row
      {makeBox(0, 0, 9, 9), makeBox(8, 8, 20, 20), true, makeBox(8, 8, 9, 9)},  // 2 x 2
      {makeBox(4, 4, 4, 4), makeBox(4, 4, 4, 4), true, makeBox(4, 4, 4, 4)},    // single pixel
      {makeBox(-5, -5, 5, 5), makeBox(-2, -9, 1, 9), true, makeBox(-2, -5, 1, 5)},
      {makeBox(0, 0, 9, 9), makeBox(10, 0, 20, 9), false, {}},  // adjacent, no shared pixel
      {makeBox(0, 0, 9, 9), makeBox(3, 10, 5, 12), false, {}},
      {makeBox(0, 0, 9, 9), makeBox(20, 20, 30, 30), false, {}},
  };
  for (const auto& c : cases) {
    // Each pair is tried in both orders, because overlap must be symmetric.
    for (bool swapped : {false, true}) {
      const Box& a = swapped ? c.b : c.a;
      const Box& b = swapped ? c.a : c.b;
      EXPECT_EQ(a.intersects(b), c.overlap);
      // The marker shows that a failed intersect() leaves its output alone.
      Box out = makeBox(-7, -7, -7, -7);
      ASSERT_EQ(a.intersect(b, out), c.overlap);
      const Box& expected = c.overlap ? c.shared : makeBox(-7, -7, -7, -7);
      expectBox(out, expected.min.x, expected.min.y, expected.max.x, expected.max.y);
    }
  }
}

TEST(Geometry, BoxContainsWithEdges) {
  const Box outer = makeBox(0, 0, 9, 9);
  const struct {
    Box inner;
    bool contained;
  } cases[] = {
      {makeBox(0, 0, 9, 9), true},   {makeBox(3, 3, 3, 3), true},   {makeBox(0, 5, 9, 9), true},
      {makeBox(-1, 0, 9, 9), false}, {makeBox(0, 0, 10, 9), false}, {makeBox(0, 0, 9, 10), false},
      {makeBox(0, -1, 5, 5), false}, {makeBox(20, 20, 30, 30), false},
  };
  // Edges count as inside, so a box contains itself, while one pixel too far on a single side is
  // enough to fail.
  for (const auto& c : cases) EXPECT_EQ(outer.contains(c.inner), c.contained);
}

TEST(Geometry, RoundingAndCeilingSaturate) {
  // Rounding is floor(x + 0.5), so halves go up: -2.5 gives -2. For 0.49999999999999994 the
  // addition itself rounds to 1.0 in double precision, hence 1. Values beyond the range of int go
  // to its nearest end, and NaN gives 0. The two functions can saturate at different points:
  // 2147483646.2 rounds to 2147483646 but its ceiling is kMax.
  const struct {
    double x;
    int rounded, ceiled;
  } cases[] = {
      {2.5, 3, 3},
      {-2.5, -2, -2},
      {-2.6, -3, -2},
      {2.1, 2, 3},
      {-0.4, 0, 0},
      {0.49999999999999994, 1, 1},  // floor(x + 0.5), not round-half-away
      {3e9, kMax, kMax},
      {-3e9, kMin, kMin},
      {2147483646.5, kMax, kMax},
      {2147483646.2, 2147483646, kMax},
      {-2147483648.4, kMin, kMin},
      {-2147483647.6, kMin, -2147483647},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {kNaN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt(c.x), c.rounded) << c.x;
    EXPECT_EQ(ceilToInt(c.x), c.ceiled) << c.x;
  }
}

TEST(Geometry, ClipPolygonBounds) {
  // The bounds' min is truncated toward zero and the max is rounded to nearest. In the first row x
  // runs from 1.7 to 8.4 and gives 1 to 8, and y from 2.2 to 7.6 gives 2 to 8. In the row on
  // rounded edge points the polygon crosses x = 10 at y = 5.8 and 6.6, so max y is 7; its mirror
  // image reaches -6.6, which truncates to min y -6. Fewer than three points count as clipped
  // away.
  const struct {
    const char* name;
    Box window;
    std::vector<Point2d> polygon;
    bool clipped;
    Box bounds;
  } cases[] = {
      {"inside", makeBox(0, 0, 10, 10), {{1.7, 2.2}, {8.4, 2.9}, {5.5, 7.6}}, true,
       makeBox(1, 2, 8, 8)},
      {"inside, closed", makeBox(0, 0, 10, 10), {{1.7, 2.2}, {8.4, 2.9}, {5.5, 7.6}, {1.7, 2.2}},
       true, makeBox(1, 2, 8, 8)},
      {"inside, negative: min toward zero", makeBox(-10, -10, 10, 10),
       {{-3.7, -2.2}, {4.5, -1.0}, {0.0, 6.5}}, true, makeBox(-3, -2, 5, 7)},
      {"outside", makeBox(0, 0, 10, 10), {{20, 20}, {30, 20}, {25, 30}}, false, {}},
      {"outside, spanning the height", makeBox(0, 0, 10, 10),
       {{-5, -5}, {-1, -5}, {-1, 15}, {-5, 15}}, false, {}},
      {"covers the window", makeBox(0, 0, 10, 10), {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, true,
       makeBox(0, 0, 10, 10)},
      {"straddles a corner", makeBox(0, 0, 10, 10), {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true,
       makeBox(5, 5, 10, 10)},
      {"tilted square, corners in the corner regions", makeBox(0, 0, 10, 10),
       {{-5, -4}, {16, -5}, {15, 16}, {-4, 15}}, true, makeBox(0, 0, 10, 10)},
      {"edge along the window's side", makeBox(0, 0, 10, 10), {{0, 2}, {6, 5}, {0, 8}}, true,
       makeBox(0, 2, 6, 8)},
      {"rotated square around the window", makeBox(0, 0, 10, 10),
       {{5, -3}, {13, 5}, {5, 13}, {-3, 5}}, true, makeBox(0, 0, 10, 10)},
      {"rotated square over an edge", makeBox(0, 0, 10, 10), {{10, 2}, {13, 5}, {10, 8}, {7, 5}},
       true, makeBox(7, 2, 10, 8)},
      {"clipped edge points rounded", makeBox(0, 0, 10, 10), {{1, 1}, {16, 9}, {1, 3}}, true,
       makeBox(1, 1, 10, 7)},
      {"clipped edge points truncated", makeBox(-10, -10, 0, 0), {{-1, -1}, {-16, -9}, {-1, -3}},
       true, makeBox(-10, -6, -1, -1)},
      {"two points", makeBox(0, 0, 10, 10), {{1, 1}, {5, 5}}, false, {}},
      {"one point", makeBox(0, 0, 10, 10), {{1, 1}}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Box out = makeBox(-7, -7, -7, -7);
    ASSERT_EQ(c.window.clipPolygonBounds(static_cast<int>(c.polygon.size()), c.polygon.data(), out),
              c.clipped);
    // When nothing remains of the polygon, the marker must still be in place.
    const Box& expected = c.clipped ? c.bounds : makeBox(-7, -7, -7, -7);
    expectBox(out, expected.min.x, expected.min.y, expected.max.x, expected.max.y);
  }
}

TEST(Geometry, ClipPolygonBoundsSurvivesNonFiniteInput) {
  const Point2d polygon[] = {{kNaN, 1.0}, {kInf, 2.0}, {5.0, -kInf}};
  Box out;
  makeBox(0, 0, 10, 10).clipPolygonBounds(3, polygon, out);  // any answer, no undefined conversion
  // A count of zero must be refused although the pointer is valid.
  EXPECT_FALSE(makeBox(0, 0, 10, 10).clipPolygonBounds(0, polygon, out));
}

TEST(Geometry, PointBasics) {
  EXPECT_EQ(Point2d().x, 0.0);
  const Point2d p(3, -4);
  EXPECT_EQ(p.y, -4.0);
  // A 3-4-5 triangle, so the distance is exact and can be compared without a tolerance.
  EXPECT_EQ(p.distanceTo(Point2d(0.0, 0.0)), 5.0);

  const Oxel::Vector2d d = Point2d(5.0, 7.0) - Point2d(2.0, 3.0);
  EXPECT_EQ(d.x, 3.0);
  EXPECT_EQ(d.y, 4.0);
  const Point2d q = p + d;
  EXPECT_EQ(q.x, 6.0);
  EXPECT_EQ(q.y, 0.0);
  Point2d r(1.0, 1.0);
  r += d;
  EXPECT_EQ(r.x, 4.0);
  EXPECT_EQ(r.y, 5.0);

  // Strict tolerance: a difference of exactly 1e-10 is not equal.
  EXPECT_TRUE(Point2d(0.0, 0.0).isEqual(Point2d(0.99e-10, -0.99e-10)));
  // The pair above lies about 1.4e-10 apart in a straight line and still counts as equal, so the
  // tolerance applies to each coordinate on its own.
  EXPECT_FALSE(Point2d(0.0, 0.0).isEqual(Point2d(1e-10, 0.0)));
}

TEST(Geometry, PointTransform) {
  Matrix3x3 affine;
  // m[2] and m[5] are the translation: x = 2 * 1 + 5 = 7 and y = 3 * 1 - 1 = 2. The entries not
  // set here must be zero for these results to hold.
  affine.m[0] = 2, affine.m[2] = 5, affine.m[4] = 3, affine.m[5] = -1, affine.m[8] = 1;
  Point2d p(1.0, 1.0);
  p.transform(affine);
  EXPECT_EQ(p.x, 7.0);
  EXPECT_EQ(p.y, 2.0);

  Matrix3x3 projective;
  projective.setIdentity();
  // At x = 2 the divisor is 2, so (2, 4) becomes (1, 2).
  projective.m[6] = 0.5;  // w = 1 + 0.5 x
  Point2d q(2.0, 4.0);
  q.transform(projective);
  EXPECT_EQ(q.x, 1.0);
  EXPECT_EQ(q.y, 2.0);

  Matrix3x3 scaledW;
  scaledW.setIdentity();
  // x becomes (3 + 1) / 4 = 1 and y becomes 8 / 4 = 2.
  scaledW.m[2] = 1, scaledW.m[8] = 4;  // last row (0, 0, 4) also divides
  Point2d s(3.0, 8.0);
  s.transform(scaledW);
  EXPECT_EQ(s.x, 1.0);
  EXPECT_EQ(s.y, 2.0);
}

// Fills the entries row by row; the list must not hold more than nine values.
Matrix3x3 matrixOf(std::initializer_list<double> values) {
  Matrix3x3 m;
  int i = 0;
  for (double v : values) m.m[i++] = v;
  return m;
}

TEST(Geometry, MatrixMultiplyAllowsAliasing) {
  const Matrix3x3 a = matrixOf({1, 2, 3, 4, 5, 6, 7, 8, 10});
  const Matrix3x3 b = matrixOf({2, 0, 1, 1, 3, 0, 0, 1, 1});
  const double expected[9] = {4, 9, 4, 13, 21, 10, 22, 34, 17};

  Matrix3x3 out;
  out.multiply(a, b);
  Matrix3x3 left = a;
  // The output is also an operand here, so writing entries straight into it would spoil values
  // still needed for later ones. The results must equal those of the separate output above; the
  // first entry, for example, is 1 * 2 + 2 * 1 + 3 * 0 = 4.
  left.multiply(left, b);
  Matrix3x3 right = b;
  right.multiply(a, right);
  Matrix3x3 square = a;
  square.multiply(square, square);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(out.m[i], expected[i]);
    EXPECT_EQ(left.m[i], expected[i]);
    EXPECT_EQ(right.m[i], expected[i]);
  }
  EXPECT_EQ(square.m[0], 1 * 1 + 2 * 4 + 3 * 7);
  EXPECT_EQ(square.m[8], 7 * 3 + 8 * 6 + 10 * 10);
}

TEST(Geometry, MatrixInverse) {
  // With determinant 1 the inverse consists of whole numbers, so exact comparison works.
  const Matrix3x3 a = matrixOf({1, 2, 3, 0, 1, 4, 5, 6, 0});  // determinant 1
  Matrix3x3 inverse;
  a.getInverse(inverse);
  const double expected[9] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inverse.m[i], expected[i]);

  // The determinant is 30.5, so the inverse is not exact in binary and the product is compared
  // with a tolerance. Indexes 0, 4 and 8, the multiples of 4, are the diagonal.
  Matrix3x3 b = matrixOf({2, 1, 0, -1, 3, 5, 0.5, 0, 4});
  Matrix3x3 product;
  b.getInverse(inverse);
  product.multiply(b, inverse);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
  // Inverting into the matrix itself must give exactly the same bits as a separate output.
  b.getInverse(b);  // in place
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.m[i], inverse.m[i]);
}

TEST(Geometry, FrameMappingCarriesFrameOneOntoFrameTwo) {
  const Point2d origin1(10.0, 20.0), origin2(-3.0, 4.0);
  const Oxel::Vector2d x1(2.0, 0.0), y1(1.0, 3.0), x2(0.0, 1.0), y2(-2.0, 0.0);
  Matrix3x3 mapping;
  // The mapping takes origin1 + u * x1 + v * y1 to origin2 + u * x2 + v * y2. For u = 1 and v = 0
  // that is (12, 20) to (-3, 5).
  mapping.setFrameMapping(origin1, x1, y1, origin2, x2, y2);
  // A last row of 0, 0, 1 keeps the mapping affine, so transform() divides by 1.
  EXPECT_EQ(mapping.m[6], 0.0);
  EXPECT_EQ(mapping.m[7], 0.0);
  EXPECT_EQ(mapping.m[8], 1.0);

  // The origin and the two axis ends determine an affine mapping. The fourth pair checks a point
  // away from them: (13.5, 15.5) must arrive at (0, 6.5).
  const struct {
    double u, v;
  } frameCoordinates[] = {{0, 0}, {1, 0}, {0, 1}, {2.5, -1.5}};
  for (const auto& c : frameCoordinates) {
    Point2d p = origin1 + x1 * c.u + y1 * c.v;
    p.transform(mapping);
    const Point2d expected = origin2 + x2 * c.u + y2 * c.v;
    EXPECT_NEAR(p.x, expected.x, 1e-12) << c.u << "," << c.v;
    EXPECT_NEAR(p.y, expected.y, 1e-12) << c.u << "," << c.v;
  }
}

}  // namespace
