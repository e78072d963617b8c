/*
 * Checks the plane vector against tables of results. Much of it concerns snapping: getAngle,
 * rotate and normalize treat a component very close to 0, such as 1e-11, as exactly 0, so that
 * vectors along an axis stay on it. EXPECT_EQ stands where a result must be snapped or exact,
 * EXPECT_NEAR where rounding in the last digits is allowed. Several functions write to an output
 * vector, which may be the vector itself.
 */
#include "oxel/Vector2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Oxel::Vector2d;
constexpr double kPi = std::numbers::pi;

TEST(Vector2d, AngleIsInZeroToTwoPi) {
  // The zero vector has no direction, yet a fixed answer of pi / 2 is expected for it.
  const struct {
    double x, y, angle;
  } cases[] = {
      {1, 0, 0},
      {0, 1, kPi / 2},
      {-1, 0, kPi},
      {0, -1, 3 * kPi / 2},
      {1e-11, 5, kPi / 2},          // x within the tolerance
      {-1e-11, -5, 3 * kPi / 2},
      {0, 0, kPi / 2},
      {1, 1, kPi / 4},
      {-1, 1, 3 * kPi / 4},
      {-1, -1, 5 * kPi / 4},
      {1, -1, 7 * kPi / 4},
      {1, -1e-11, 0},   // snapped, not 2 pi - 1e-11
      {-1, 1e-11, kPi},  // snapped before adding pi
      {-1, -1e-11, kPi},
  };
  for (const auto& c : cases) {
    const double angle = Vector2d(c.x, c.y).getAngle();
    EXPECT_NEAR(angle, c.angle, 1e-15) << c.x << "," << c.y;
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 2 * kPi);
  }
}

// getAngleBetween gives the unsigned angle from 0 to pi. getAngleTo turns counter-clockwise from
// this vector to the other, so (0, 1) to (1, 0) is 3 pi / 2 and not pi / 2.
TEST(Vector2d, AnglesBetweenAndTo) {
  EXPECT_NEAR(Vector2d(1, 0).getAngleBetween(Vector2d(0, 2)), kPi / 2, 1e-15);
  EXPECT_NEAR(Vector2d(1, 0).getAngleBetween(Vector2d(-3, 0)), kPi, 1e-15);
  // A cosine that rounds just above 1 or below -1 is clamped, not NaN.
  const Vector2d v(0.1, 1.0);
  EXPECT_EQ(v.getAngleBetween(v * 7), 0.0);
  EXPECT_EQ(v.getAngleBetween(v * -7), kPi);

  EXPECT_NEAR(Vector2d(1, 0).getAngleTo(Vector2d(0, 1)), kPi / 2, 1e-15);
  EXPECT_NEAR(Vector2d(0, 1).getAngleTo(Vector2d(1, 0)), 3 * kPi / 2, 1e-15);
  EXPECT_NEAR(Vector2d(-1, -1).getAngleTo(Vector2d(1, -1)), kPi / 2, 1e-15);
  EXPECT_NEAR(Vector2d(2, 2).getAngleTo(Vector2d(-1, 1)), kPi / 2, 1e-15);
}

TEST(Vector2d, RotateSnapsSmallComponents) {
  Vector2d v(1, 0);
  v.rotate(kPi / 2);
  EXPECT_EQ(v.x, 0.0);  // cos(pi/2) is about 6e-17
  EXPECT_EQ(v.y, 1.0);
  // Turning (0, 1) by pi gives x = -sin(pi), about -1.2e-16, which is snapped to 0.
  v.rotate(kPi);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.y, -1.0);

  Vector2d w(3, 4);
  w.rotate(-kPi / 2);
  EXPECT_NEAR(w.x, 4.0, 1e-15);
  EXPECT_NEAR(w.y, -3.0, 1e-15);

  // An angle of exactly 0 does nothing, so nothing is snapped either.
  Vector2d tiny(1, 1e-12);
  tiny.rotate(0.0);
  EXPECT_EQ(tiny.y, 1e-12);
  tiny.rotate(1e-300);
  EXPECT_EQ(tiny.y, 0.0);
}

TEST(Vector2d, NormalizeSnapsAndGuards) {
  const struct {
    double x, y, nx, ny;
  } cases[] = {
      {1e-12, 1e-12, 1e-12, 1e-12},  // at or below the length guard: unchanged
      {0, 0, 0, 0},
      {0, 5, 0, 1},
      {-1e-11, -7, 0, -1},
      {5, 1e-12, 1, 0},
      {-2, 0, -1, 0},
      {3, 4, 0.6, 0.8},
  };
  for (const auto& c : cases) {
    Vector2d v(c.x, c.y);
    v.normalize();
    EXPECT_EQ(v.x, c.nx) << c.x << "," << c.y;
    EXPECT_EQ(v.y, c.ny) << c.x << "," << c.y;
  }

  Vector2d out;
  // Both components are 1e-12 but are not snapped, because the division by the length of about
  // 1.4e-12 comes first.
  Vector2d(1e-12, 1e-12).getNormalized(out);  // no guard
  EXPECT_NEAR(out.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(out.y, std::sqrt(0.5), 1e-15);
  Vector2d(-1e-11, -7).getNormalized(out);
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.y, -1.0);
  Vector2d self(0, 9);
  // With the output being the vector itself, the length must be computed before a component is
  // overwritten.
  self.getNormalized(self);
  EXPECT_EQ(self.y, 1.0);
}

TEST(Vector2d, DominantAxisKeepsLength) {
  const double r18 = std::sqrt(18.0), r5 = std::sqrt(5.0), r10 = std::sqrt(10.0);
  const struct {
    double x, y, ax, ay;
  } cases[] = {
      {3, -3, r18, 0},  // tie: x wins
      {-3, 3, -r18, 0}, {-1, 2, 0, r5}, {1, -2, 0, -r5}, {-3, 1, -r10, 0}, {0, 0, 0, 0},
  };
  // The axis takes the sign of the larger component and the full length of the vector: (-1, 2)
  // gives (0, sqrt 5).
  for (const auto& c : cases) {
    Vector2d axis;
    Vector2d(c.x, c.y).getDominantAxis(axis);
    EXPECT_EQ(axis.x, c.ax) << c.x << "," << c.y;
    EXPECT_EQ(axis.y, c.ay) << c.x << "," << c.y;
  }
}

TEST(Vector2d, EqualityTolerances) {
  const Vector2d a(1, 2);
  // Starting from 0 keeps rounding out of the difference, so the two comparisons are tried exactly
  // at their shared tolerance of 1e-10.
  Vector2d exact(0, 0), shifted(1e-10, 0);  // the difference is exactly 1e-10
  EXPECT_TRUE(exact.isEqual(shifted));      // <=
  EXPECT_FALSE(exact == shifted);           // <
  EXPECT_TRUE(exact != shifted);
  EXPECT_TRUE(a == Vector2d(1 + 1e-11, 2 - 1e-11));
  EXPECT_FALSE(a != Vector2d(1 + 1e-11, 2 - 1e-11));
  EXPECT_FALSE(a.isEqual(Vector2d(1, 2.001)));
  EXPECT_TRUE(a != Vector2d(1, 2.001));
}

TEST(Vector2d, DirectionTests) {
  // An opposite vector is parallel but not codirectional. Two zero vectors count as both, while a
  // zero vector and (1, 0) count as neither.
  const struct {
    Vector2d a, b;
    bool codirectional, parallel;
  } cases[] = {
      {{1, 2}, {2, 4}, true, true},
      {{1, 2}, {-2, -4}, false, true},
      {{1, 0}, {0, 1}, false, false},
      {{1, 0}, {1, 1e-11}, true, true},
      {{1, 0}, {1, 1e-3}, false, false},
      {{0, 0}, {0, 0}, true, true},
      {{0, 0}, {1, 0}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.isCodirectional(c.b), c.codirectional) << c.a.x << "," << c.a.y;
    EXPECT_EQ(c.a.isParallel(c.b), c.parallel) << c.a.x << "," << c.a.y;
  }
}

TEST(Vector2d, Arithmetic) {
  Vector2d v(3, -4);
  EXPECT_EQ(v.getLength(), 5.0);
  EXPECT_EQ(v.dot(Vector2d(2, 1)), 2.0);

  Vector2d perpendicular;
  v.getPerpendicular(perpendicular);
  EXPECT_EQ(perpendicular.x, 4.0);
  EXPECT_EQ(perpendicular.y, 3.0);
  Vector2d turned(1, 2);
  // The result is (-y, x), so the old x is still needed after x has been overwritten.
  turned.getPerpendicular(turned);  // into itself
  EXPECT_EQ(turned.x, -2.0);
  EXPECT_EQ(turned.y, 1.0);

  EXPECT_TRUE(v.getNegated().isEqual(Vector2d(-3, 4)));
  EXPECT_TRUE((v + Vector2d(1, 1)).isEqual(Vector2d(4, -3)));
  EXPECT_TRUE((v - Vector2d(1, 1)).isEqual(Vector2d(2, -5)));
  EXPECT_TRUE((v * 2).isEqual(Vector2d(6, -8)));
  EXPECT_TRUE((v / 2).isEqual(Vector2d(1.5, -2)));

  Vector2d w(v);
  w += Vector2d(1, 1);
  w -= Vector2d(0, 2);
  w *= 3;
  w /= 2;
  EXPECT_TRUE(w.isEqual(Vector2d(6, -7.5)));
  w.negate();
  EXPECT_TRUE(w.isEqual(Vector2d(-6, 7.5)));
  w.set(1, 2);
  EXPECT_TRUE(w.isEqual(Vector2d(1, 2)));
  w.assign(v);
  EXPECT_TRUE(w.isEqual(v));

  const Point2d p(10.0, 20.0);
  const Point2d sum = v.addPoint(p);
  // The point is taken from the vector, not the reverse: 3 - 10 = -7 and -4 - 20 = -24.
  const Point2d difference = v.subtractPoint(p);
  EXPECT_EQ(sum.x, 13.0);
  EXPECT_EQ(sum.y, 16.0);
  EXPECT_EQ(difference.x, -7.0);
  EXPECT_EQ(difference.y, -24.0);
}

TEST(Vector2d, TransformIgnoresTranslation) {
  Matrix3x3 m;
  m.setIdentity();
  // The matrix is stored by rows: x = 2 * 3 + 1 * 4 = 10 and y = -1 * 3 + 1 * 4 = 1. The two 100s
  // are the translation and must not show up.
  m.m[0] = 2, m.m[1] = 1, m.m[2] = 100, m.m[3] = -1, m.m[5] = 100;
  Vector2d v(3, 4);
  v.transform(m);
  EXPECT_EQ(v.x, 10.0);
  EXPECT_EQ(v.y, 1.0);

  m.setIdentity();
  // The result is divided by w = 1 + 2 = 3, so (6, 2) becomes (2, 2/3).
  m.m[7] = 1;  // w = 1 + y
  Vector2d p(6, 2);
  p.transform(m);
  EXPECT_EQ(p.x, 2.0);
  EXPECT_NEAR(p.y, 2.0 / 3.0, 1e-16);
}

}  // namespace
