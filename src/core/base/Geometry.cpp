/*
 * Implements integer boxes, double points and 3 by 3 matrices, with double-to-int conversions that
 * saturate. Box corners are inclusive, and their arithmetic runs in 64 bits before it is clamped
 * to 32. Box::clipPolygonBounds passes each polygon edge to clipEdge, which reports vertices to a
 * shared VertexBounds, and then turns the collected bounds into a box. Matrices are stored by rows
 * and act on column vectors, so the translation sits in m[2] and m[5].
 */
#include "oxel/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/base/ApplyMatrix.h"
#include "core/base/SaturatingConversions.h"

namespace {

// An absolute limit for each coordinate, not scaled to the size of the values.
constexpr double kTolerance = 1e-10;
// The largest finite double, used as infinity for edge parameters.
constexpr double kHuge = 1.7976931348623157e308;

std::int32_t saturate(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// An already integral double converted to int, saturated; NaN gives 0.
int saturateIntegral(double r) {
  // Converting NaN or an out-of-range double to int is undefined, so these cases are settled
  // before the cast.
  if (std::isnan(r)) return 0;
  if (r <= -2147483648.0) return std::numeric_limits<int>::min();
  if (r >= 2147483647.0) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

// Bounds of the vertices the polygon clip emits.
struct VertexBounds {
  // Counts emitted vertices, repeated ones included. The bounds mean something only once it is
  // above 0.
  int count = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;

  void emit(double x, double y) {
    if (count++ == 0) {
      minX = maxX = x;
      minY = maxY = y;
      return;
    }
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

// One edge of the Liang-Barsky polygon clip against the window
// [xmin, xmax] x [ymin, ymax].
void clipEdge(double x1, double y1, double x2, double y2, double xmin, double xmax, double ymin,
              double ymax, VertexBounds& bounds) {
  // Positions on the edge are given by a parameter t that is 0 at (x1, y1) and 1 at (x2, y2).
  const double dx = x2 - x1;
  const double dy = y2 - y1;

  double xin, xout, yin, yout;
  // Picks the window side that the edge's direction meets first and the one it meets last. An edge
  // with dx 0 has no direction in x, so its position chooses.
  if (dx > 0 || (dx == 0 && x1 > xmax)) {
    xin = xmin;
    xout = xmax;
  } else {
    xin = xmax;
    xout = xmin;
  }
  if (dy > 0 || (dy == 0 && y1 > ymax)) {
    yin = ymin;
    yout = ymax;
  } else {
    yin = ymax;
    yout = ymin;
  }

  // An edge that does not move along an axis never crosses that axis's sides, so it counts as
  // having entered long ago.
  const double tinx = dx != 0 ? (xin - x1) / dx : -kHuge;
  const double tiny = dy != 0 ? (yin - y1) / dy : -kHuge;
  const double tin1 = std::min(tinx, tiny);
  const double tin2 = std::max(tinx, tiny);

  // The edge ends before it reaches either entry side and adds nothing. The negated comparison
  // also returns when the value is NaN.
  if (!(tin1 <= 1)) return;
  if (tin1 > 0) bounds.emit(xin, yin);  // the window corner the polygon turns around
  if (!(tin2 <= 1)) return;

  // Without movement along an axis the edge either stays between the two sides for good (kHuge) or
  // is never between them (-kHuge).
  double toutx, touty;
  if (dx != 0)
    toutx = (xout - x1) / dx;
  else
    toutx = (xmin <= x1 && x1 <= xmax) ? kHuge : -kHuge;
  if (dy != 0)
    touty = (yout - y1) / dy;
  else
    touty = (ymin <= y1 && y1 <= ymax) ? kHuge : -kHuge;
  const double tout1 = std::min(toutx, touty);

  // The line has already left the window's range before the edge starts.
  if (!(tin2 > 0 || tout1 > 0)) return;
  // Entering before leaving means that the line crosses the window. With window 0 to 10 on both
  // axes, the edge (-5, 5) to (5, 5) has tin2 0.5 and tout1 1.5, so it emits the entry point (0,
  // 5) and its own end (5, 5).
  if (tin2 <= tout1) {
    if (tin2 > 0) {
      if (tinx > tiny)
        bounds.emit(xin, y1 + tinx * dy);
      else
        bounds.emit(x1 + tiny * dx, yin);
    }
    if (tout1 < 1) {
      if (touty > toutx)
        bounds.emit(xout, y1 + toutx * dy);
      else
        bounds.emit(x1 + touty * dx, yout);
    } else {
      bounds.emit(x2, y2);
    }
  } else if (tinx > tiny) {
    // The line passes the window by: it is out of the y range before it reaches the x range, so
    // the corner between the two stands in for it. The last branch is the same with the axes
    // swapped.
    bounds.emit(xin, yout);
  } else {
    bounds.emit(xout, yin);
  }
}

}  // namespace

int truncateToInt(double x) { return saturateIntegral(std::trunc(x)); }

int floorToInt(double x) { return saturateIntegral(std::floor(x)); }

// The results are kept in nx and ny because the projective divisor still needs the original x and
// y.
void applyMatrix(const Matrix3x3& matrix, double& x, double& y, bool translate) {
  const double* m = matrix.m;
  double nx = m[0] * x + m[1] * y;
  double ny = m[3] * x + m[4] * y;
  if (translate) {
    nx = nx + m[2];
    ny = ny + m[5];
  }
  if (!(m[6] == 0 && m[7] == 0 && m[8] == 1)) {
    const double factor = 1.0 / (m[8] + m[7] * y + m[6] * x);
    nx = nx * factor;
    ny = ny * factor;
  }
  x = nx;
  y = ny;
}

// Corners are inclusive: origin 10 and width 5 give corner 14, and width 0 gives 9, one before the
// origin.
void computeBoxCorner(Offset& out, Offset origin, Size size) {
  out.x = saturate(std::int64_t{origin.x} + size.width - 1);
  out.y = saturate(std::int64_t{origin.y} + size.height - 1);
}

// The reverse of computeBoxCorner: corners 10 and 14 give width 5.
void sizeBetweenCorners(Size& out, Offset corner, const Box& box) {
  out.width = saturate(std::int64_t{corner.x} - box.min.x + 1);
  out.height = saturate(std::int64_t{corner.y} - box.min.y + 1);
}

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int roundToInt(double x) { return saturateIntegral(std::floor(x + 0.5)); }

int ceilToInt(double x) { return saturateIntegral(std::ceil(x)); }

// ---- Box

Box::Box(Offset origin, Size size) { set(origin, size); }

void Box::set(Offset origin, Size size) {
  min = origin;
  computeBoxCorner(max, origin, size);
}

Size Box::getSize() const {
  Size size;
  sizeBetweenCorners(size, max, *this);
  return size;
}

// The corners are inverted on purpose. Such a box intersects nothing, is contained in every box,
// and reports a negative size.
void Box::setEmpty() {
  min.x = min.y = std::numeric_limits<std::int32_t>::max();
  max.x = max.y = std::numeric_limits<std::int32_t>::min();
}

bool Box::intersects(const Box& other) const {
  Box unused;
  return intersect(other, unused);
}

bool Box::intersect(const Box& other, Box& out) const {
  const Offset lo{std::max(min.x, other.min.x), std::max(min.y, other.min.y)};
  const Offset hi{std::min(max.x, other.max.x), std::min(max.y, other.max.y)};
  // Corners are inclusive: lo = hi is a shared column or row.
  if (lo.x > hi.x || lo.y > hi.y) return false;
  // Both corners were computed beforehand, so out may be one of the two input boxes. It is left
  // alone when there is no overlap.
  out.min = lo;
  out.max = hi;
  return true;
}

bool Box::contains(const Box& other) const {
  return min.x <= other.min.x && min.y <= other.min.y && other.max.x <= max.x &&
         other.max.y <= max.y;
}

bool Box::clipPolygonBounds(int count, const Point2d* polygon, Box& out) const {
  if (count < 1 || polygon == nullptr) return false;
  const double xmin = min.x, xmax = max.x, ymin = min.y, ymax = max.y;

  VertexBounds bounds;
  auto edge = [&](const Point2d& a, const Point2d& b) {
    clipEdge(a.x, a.y, b.x, b.y, xmin, xmax, ymin, ymax, bounds);
  };
  // An open polygon is closed by its last-to-first edge, which comes first.
  if (!polygon[count - 1].isEqual(polygon[0])) edge(polygon[count - 1], polygon[0]);
  for (int i = 0; i + 1 < count; ++i) edge(polygon[i], polygon[i + 1]);

  // Two vertices or fewer enclose no area, so this counts as no overlap and out is not written.
  if (bounds.count <= 2) return false;
  // The minimum is truncated and the maximum rounded: bounds from 2.7 to 5.5 become 2 to 6.
  out.min.x = truncateToInt(bounds.minX);
  out.min.y = truncateToInt(bounds.minY);
  out.max.x = roundToInt(bounds.maxX);
  out.max.y = roundToInt(bounds.maxY);
  return true;
}

// ---- Point2d

void Point2d::transform(const Matrix3x3& matrix) { applyMatrix(matrix, x, y, true); }

double Point2d::distanceTo(const Point2d& other) const {
  return std::hypot(x - other.x, y - other.y);
}

Oxel::Vector2d Point2d::operator-(const Point2d& other) const {
  return Oxel::Vector2d(x - other.x, y - other.y);
}

Point2d Point2d::operator+(const Oxel::Vector2d& v) const { return Point2d(x + v.x, y + v.y); }

Point2d& Point2d::operator+=(const Oxel::Vector2d& v) {
  x += v.x;
  y += v.y;
  return *this;
}

bool Point2d::isEqual(const Point2d& other) const {
  return std::fabs(x - other.x) < kTolerance && std::fabs(y - other.y) < kTolerance;
}

// ---- Matrix3x3

void Matrix3x3::setIdentity() {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// The product maps a point through b first and then through a. It is built in a local matrix, so
// this object may itself be a or b.
void Matrix3x3::multiply(const Matrix3x3& a, const Matrix3x3& b) {
  Matrix3x3 product;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      product.m[row * 3 + col] = a.m[row * 3] * b.m[col] + a.m[row * 3 + 1] * b.m[3 + col] +
                                 a.m[row * 3 + 2] * b.m[6 + col];
  *this = product;
}

// Divides the adjugate by the determinant, which must not be 0. The local adjugate lets out be
// this same matrix.
void Matrix3x3::getInverse(Matrix3x3& out) const {
  const double* s = m;
  const double det = s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
                     s[2] * (s[3] * s[7] - s[4] * s[6]);
  Matrix3x3 adjugate;
  double* r = adjugate.m;
  r[0] = s[4] * s[8] - s[5] * s[7];
  r[1] = s[2] * s[7] - s[1] * s[8];
  r[2] = s[1] * s[5] - s[2] * s[4];
  r[3] = s[5] * s[6] - s[3] * s[8];
  r[4] = s[0] * s[8] - s[2] * s[6];
  r[5] = s[2] * s[3] - s[0] * s[5];
  r[6] = s[3] * s[7] - s[4] * s[6];
  r[7] = s[1] * s[6] - s[0] * s[7];
  r[8] = s[0] * s[4] - s[1] * s[3];
  for (int i = 0; i < 9; ++i) out.m[i] = r[i] / det;
}

namespace {
// Maps frame coordinates (u, v) to origin + u * xAxis + v * yAxis, with the axes and the origin as
// columns.
Matrix3x3 frameMatrix(Point2d origin, const Oxel::Vector2d& xAxis, const Oxel::Vector2d& yAxis) {
  Matrix3x3 f;
  f.m[0] = xAxis.x;
  f.m[1] = yAxis.x;
  f.m[2] = origin.x;
  f.m[3] = xAxis.y;
  f.m[4] = yAxis.y;
  f.m[5] = origin.y;
  f.m[8] = 1.0;
  return f;
}
}  // namespace

// Takes a point to its coordinates in frame 1 and rebuilds it from the same coordinates in frame
// 2. From unit axes at (0, 0) to axes of length 2 at (10, 20), the point (1, 1) goes to (12, 22).
// The axes of frame 1 must not be parallel, or it has no inverse.
void Matrix3x3::setFrameMapping(Point2d origin1, Oxel::Vector2d xAxis1, Oxel::Vector2d yAxis1,
                                Point2d origin2, Oxel::Vector2d xAxis2, Oxel::Vector2d yAxis2) {
  Matrix3x3 inverse1;
  frameMatrix(origin1, xAxis1, yAxis1).getInverse(inverse1);
  multiply(frameMatrix(origin2, xAxis2, yAxis2), inverse1);
}
