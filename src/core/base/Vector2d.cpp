/*
 * Implements 2D vector arithmetic, rotation, angles and tolerant comparison. Results close to an
 * axis are snapped onto it, so that rounding noise does not disturb later angle and direction
 * tests. The direction tests normalise copies and compare them, and getAngleTo combines rotate
 * with getAngle. One absolute tolerance, 1e-10, serves throughout, whatever the size of the
 * vectors.
 */
#include "oxel/Vector2d.h"

#include <cmath>
#include <numbers>

#include "core/base/ApplyMatrix.h"

namespace Oxel {

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kPi = std::numbers::pi;

double snapToZero(double v) { return std::fabs(v) < kTolerance ? 0.0 : v; }

// The snapping step of normalisation: a component within the tolerance of 0
// becomes 0 and the other one, when not itself negligible, exactly +1 or -1.
void snapUnit(double& a, double& b) {
  if (std::fabs(a) <= kTolerance) {
    a = 0.0;
    if (std::fabs(b) > kTolerance) b = b > 0 ? 1.0 : -1.0;
  }
}

// Runs both ways round, so either component can be the one that vanishes; (1, 1e-12) becomes (1,
// 0).
void snapUnitVector(Vector2d& v) {
  snapUnit(v.x, v.y);
  snapUnit(v.y, v.x);
}

}  // namespace

Vector2d::~Vector2d() = default;

void Vector2d::set(double vx, double vy) {
  x = vx;
  y = vy;
}

void Vector2d::assign(const Vector2d& other) {
  x = other.x;
  y = other.y;
}

void Vector2d::transform(const Matrix3x3& matrix) { applyMatrix(matrix, x, y, false); }

void Vector2d::rotate(double radians) {
  if (radians == 0) return;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // Both results are computed before x is overwritten, as each needs the old x and y.
  const double nx = x * c - y * s;
  const double ny = x * s + y * c;
  x = snapToZero(nx);
  y = snapToZero(ny);
}

double Vector2d::getLength() const { return std::sqrt(x * x + y * y); }

// Gives an angle from 0 up to 2 pi. For (-1, -1), atan gives pi/4 and the negative x adds pi,
// making 5 pi/4; for (1, -1), -pi/4 becomes 7 pi/4.
double Vector2d::getAngle() const {
  // Avoids dividing by an x near 0; a zero vector also ends here, with pi/2.
  if (std::fabs(x) <= kTolerance) return y < 0 ? 3 * kPi / 2 : kPi / 2;
  double angle = std::atan(y / x);
  // Without this, a tiny negative angle would jump to nearly 2 pi.
  if (std::fabs(angle) <= kTolerance) angle = 0.0;
  if (x < 0) angle += kPi;
  if (angle < 0) angle += 2 * kPi;
  return angle;
}

double Vector2d::getAngleBetween(const Vector2d& other) const {
  const double cosine = dot(other) / (getLength() * other.getLength());
  // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
  if (cosine > 1) return 0.0;
  if (cosine < -1) return kPi;
  return std::acos(cosine);
}

// Turns other by minus this vector's angle and reads what remains, so the result has a direction:
// from (0, 1) to (1, 0) it is 3 pi/2, not pi/2.
double Vector2d::getAngleTo(const Vector2d& other) const {
  Vector2d turned(other);
  turned.rotate(-getAngle());
  return turned.getAngle();
}

void Vector2d::normalize() {
  const double length = getLength();
  // Leaves a negligible vector as it is; the negated test also catches a NaN length.
  if (!(length > kTolerance)) return;
  x /= length;
  y /= length;
  snapUnitVector(*this);
}

// The vector must not have zero length: unlike normalize, this divides without a check, and 0/0
// gives NaN.
void Vector2d::getNormalized(Vector2d& out) const {
  const double length = getLength();
  out.x = x / length;
  out.y = y / length;
  snapUnitVector(out);
}

void Vector2d::negate() {
  x = -x;
  y = -y;
}

void Vector2d::getPerpendicular(Vector2d& out) const {
  // The temporaries allow out to be this same vector.
  const double px = -y;
  const double py = x;
  out.x = px;
  out.y = py;
}

double Vector2d::dot(const Vector2d& other) const { return x * other.x + y * other.y; }

bool Vector2d::isCodirectional(const Vector2d& other) const {
  Vector2d a(*this), b(other);
  a.normalize();
  b.normalize();
  return (a - b).getLength() <= kTolerance;
}

bool Vector2d::isParallel(const Vector2d& other) const {
  Vector2d a(*this), b(other);
  a.normalize();
  b.normalize();
  // Flips one of two opposed vectors, so that opposite directions count as parallel.
  if (a.dot(b) < 0) b.negate();
  return (a - b).getLength() <= kTolerance;
}

bool Vector2d::isEqual(const Vector2d& other) const {
  return std::fabs(x - other.x) <= kTolerance && std::fabs(y - other.y) <= kTolerance;
}

// Keeps the full length and the sign of the larger component: (3, -4) gives (0, -5). Equal
// magnitudes choose x.
void Vector2d::getDominantAxis(Vector2d& out) const {
  const double length = getLength();
  if (std::fabs(x) >= std::fabs(y))
    out.set(x < 0 ? -length : length, 0.0);
  else
    out.set(0.0, y < 0 ? -length : length);
}

Point2d Vector2d::subtractPoint(Point2d p) const { return Point2d(x - p.x, y - p.y); }

Vector2d Vector2d::operator-(const Vector2d& other) const {
  return Vector2d(x - other.x, y - other.y);
}

Vector2d Vector2d::getNegated() const { return Vector2d(-x, -y); }

Vector2d& Vector2d::operator-=(const Vector2d& other) {
  x -= other.x;
  y -= other.y;
  return *this;
}

Vector2d Vector2d::operator+(const Vector2d& other) const {
  return Vector2d(x + other.x, y + other.y);
}

Point2d Vector2d::addPoint(Point2d p) const { return Point2d(x + p.x, y + p.y); }

Vector2d& Vector2d::operator+=(const Vector2d& other) {
  x += other.x;
  y += other.y;
  return *this;
}

Vector2d Vector2d::operator*(double factor) const { return Vector2d(x * factor, y * factor); }

Vector2d& Vector2d::operator*=(double factor) {
  x *= factor;
  y *= factor;
  return *this;
}

Vector2d Vector2d::operator/(double divisor) const { return Vector2d(x / divisor, y / divisor); }

Vector2d& Vector2d::operator/=(double divisor) {
  x /= divisor;
  y /= divisor;
  return *this;
}

bool Vector2d::operator==(const Vector2d& other) const {
  return std::fabs(x - other.x) < kTolerance && std::fabs(y - other.y) < kTolerance;
}

// Not a plain negation of ==: with a NaN component both operators can return false.
bool Vector2d::operator!=(const Vector2d& other) const {
  return std::fabs(x - other.x) >= kTolerance || std::fabs(y - other.y) >= kTolerance;
}

}  // namespace Oxel
