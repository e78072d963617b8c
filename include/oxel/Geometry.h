#pragma once

#include <cstdint>

#include "oxel/Export.h"

// Integer positions, sizes and boxes of pixels, double-precision points and
// 3x3 matrices. The 2-D vector class Oxel::Vector2d (oxel/Vector2d.h) is
// included at the end, so either header gives the whole set.

namespace Oxel {
class Vector2d;
}

struct Matrix3x3;

// An integer pixel position.
struct OXEL_API Offset {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const Offset& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Offset& other) const { return x != other.x || y != other.y; }
};

// An integer extent in pixels.
struct OXEL_API Size {
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const Size& other) const {
    return width == other.width && height == other.height;
  }
  bool operator!=(const Size& other) const { return !(*this == other); }
};

// origin + size - 1 in each coordinate: the inclusive far corner of a box.
// The arithmetic saturates at the int32 limits instead of overflowing.
OXEL_API void computeBoxCorner(Offset& out, Offset origin, Size size);

struct Box;
// corner - box.min + 1 in each coordinate, saturating at the int32 limits.
OXEL_API void sizeBetweenCorners(Size& out, Offset corner, const Box& box);

// floor(x + 0.5), saturated to [-2147483648, 2147483647]; NaN gives 0.
OXEL_API int roundToInt(double x);
// ceil(x), saturated the same way; NaN gives 0.
OXEL_API int ceilToInt(double x);

struct Point2d;

// A box of pixels with both corners inclusive: max = min + size - 1.
struct OXEL_API Box {
  Offset min;
  Offset max;

  Box() = default;
  Box(Offset origin, Size size);

  void set(Offset origin, Size size);
  Offset getOrigin() const { return min; }
  Size getSize() const;
  // The empty accumulator state: min at the int32 maximum, max at the minimum.
  void setEmpty();

  // True when the boxes share at least one pixel.
  bool intersects(const Box& other) const;
  // Writes the shared part to out and returns true when the boxes share at
  // least one pixel; otherwise out is untouched.
  bool intersect(const Box& other, Box& out) const;
  // True when the other box lies wholly inside this one, edges included.
  bool contains(const Box& other) const;

  // Clips the closed polygon of count points against this box (Liang-Barsky)
  // and writes the bounds of the clipped polygon to out: the minimum truncated
  // toward zero, the maximum rounded with roundToInt. Returns false, leaving
  // out untouched, when fewer than three clipped vertices remain.
  bool clipPolygonBounds(int count, const Point2d* polygon, Box& out) const;
};

// A double-precision point.
struct OXEL_API Point2d {
  double x;
  double y;

  Point2d() : x(0.0), y(0.0) {}
  Point2d(int px, int py) : x(px), y(py) {}
  Point2d(double px, double py) : x(px), y(py) {}

  // Applies the matrix in place, with the projective division when the
  // matrix's last row is not (0, 0, 1).
  void transform(const Matrix3x3& matrix);
  double distanceTo(const Point2d& other) const;

  Oxel::Vector2d operator-(const Point2d& other) const;
  Point2d operator+(const Oxel::Vector2d& v) const;
  Point2d& operator+=(const Oxel::Vector2d& v);

  // Both coordinate differences strictly below 1e-10.
  bool isEqual(const Point2d& other) const;
};

// Row-major 3x3 matrix m[0]..m[8], applied to column vectors (x, y, 1).
struct OXEL_API Matrix3x3 {
  double m[9] = {};

  void setIdentity();
  // this = a * b; either may be this matrix.
  void multiply(const Matrix3x3& a, const Matrix3x3& b);
  // out = adjugate / determinant; out may be this matrix. A singular matrix
  // gives non-finite elements.
  void getInverse(Matrix3x3& out) const;
  // The mapping from coordinates in frame 1 to coordinates in frame 2, each
  // frame given by its origin and axis vectors: F2 * inverse(F1) with
  // F = [[xAxis.x, yAxis.x, origin.x], [xAxis.y, yAxis.y, origin.y], [0, 0, 1]].
  void setFrameMapping(Point2d origin1, Oxel::Vector2d xAxis1, Oxel::Vector2d yAxis1,
                       Point2d origin2, Oxel::Vector2d xAxis2, Oxel::Vector2d yAxis2);
};

#include "oxel/Vector2d.h"
