#pragma once

#include "oxel/Export.h"
#include "oxel/Geometry.h"

namespace Oxel {

// A 2-D vector of doubles. Every comparison and snapping uses the tolerance
// 1e-10. Angles are in radians, counter-clockwise.
class OXEL_API Vector2d {
 public:
  double x;
  double y;

  // Zero; callers are expected to set the components before use.
  Vector2d() : x(0.0), y(0.0) {}
  Vector2d(double vx, double vy) : x(vx), y(vy) {}
  Vector2d(const Vector2d& other) : x(other.x), y(other.y) {}
  Vector2d& operator=(const Vector2d& other) = default;

  virtual ~Vector2d();

  virtual void set(double vx, double vy);
  virtual void assign(const Vector2d& other);
  // Applies the matrix without its translation column, with the projective
  // division when the matrix's last row is not (0, 0, 1).
  virtual void transform(const Matrix3x3& matrix);
  // Counter-clockwise in place; components below 1e-10 in magnitude become 0.
  virtual void rotate(double radians);
  virtual double getLength() const;
  // Direction in [0, 2*pi); pi/2 for a zero vector.
  virtual double getAngle() const;
  // Unsigned angle between the two vectors, in [0, pi].
  virtual double getAngleBetween(const Vector2d& other) const;
  // Counter-clockwise angle from this vector to the other, in [0, 2*pi).
  virtual double getAngleTo(const Vector2d& other) const;
  // Scales to unit length when the length exceeds 1e-10, then snaps a
  // component within 1e-10 of 0 to 0 and the other one to exactly +1 or -1.
  virtual void normalize();
  // The normalised vector written to out, without the length guard.
  virtual void getNormalized(Vector2d& out) const;
  virtual void negate();
  // (-y, x): the vector turned by +90 degrees.
  virtual void getPerpendicular(Vector2d& out) const;
  virtual double dot(const Vector2d& other) const;
  virtual bool isCodirectional(const Vector2d& other) const;
  // Codirectional or opposite.
  virtual bool isParallel(const Vector2d& other) const;
  // Both component differences at most 1e-10.
  virtual bool isEqual(const Vector2d& other) const;
  // (+-length, 0) or (0, +-length), whichever axis is nearest; ties go to x.
  virtual void getDominantAxis(Vector2d& out) const;
  virtual Point2d subtractPoint(Point2d p) const;
  virtual Vector2d operator-(const Vector2d& other) const;
  virtual Vector2d getNegated() const;
  virtual Vector2d& operator-=(const Vector2d& other);
  virtual Vector2d operator+(const Vector2d& other) const;
  virtual Point2d addPoint(Point2d p) const;
  virtual Vector2d& operator+=(const Vector2d& other);
  virtual Vector2d operator*(double factor) const;
  virtual Vector2d& operator*=(double factor);
  virtual Vector2d operator/(double divisor) const;
  virtual Vector2d& operator/=(double divisor);
  // Both differences strictly below 1e-10.
  virtual bool operator==(const Vector2d& other) const;
  // Either difference at least 1e-10.
  virtual bool operator!=(const Vector2d& other) const;
};

}  // namespace Oxel
