#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/Point3d.h"
#include "oxel/Vector2d.h"

// Units of a correlation's world coordinates (the GeoTIFF unit codes extend
// this numbering).
enum CorrelationUnit : std::int32_t {
  CorrelationUnitNone = 0,
  CorrelationUnitCentimetre = 3,
  CorrelationUnitMetre = 4,
  CorrelationUnitInch = 6,
};

namespace Oxel {

// The placement of an image in world coordinates: the lower-left corner (the
// outer corner of the lower-left pixel), the size of a pixel (scale times
// pixel size along each axis), a counter-clockwise rotation in radians and
// the unit. A property of kind PropertyKindCorrelation, read only. The
// setters store the value and nothing else.
class OXEL_API FormatCodecCorrelation : public FormatCodecPropertyInterface {
 public:
  FormatCodecCorrelation();
  FormatCodecCorrelation(const FormatCodecCorrelation& other);
  ~FormatCodecCorrelation() override;
  FormatCodecCorrelation* clone() const override;

  virtual void getOrigin(Point3d& out) const;
  virtual void setOrigin(const Point3d& origin);
  virtual void getScale(Vector2d& out) const;
  virtual void setScale(const Vector2d& scale);
  virtual void getRotation(double& out) const;
  virtual void setRotation(double radians);
  virtual void getPixelSize(Vector2d& out) const;
  virtual void setPixelSize(const Vector2d& size);
  // CorrelationUnit.
  virtual void getUnits(int& out) const;
  virtual void setUnits(int units);
  virtual bool hasCoordinateSystem() const;
  // An empty text here.
  virtual void getCoordinateSystemName(StringBuffer& out) const;
  virtual bool isValid() const;

 protected:
  Point3d origin_;
  Vector2d scale_{1.0, 1.0};
  double rotation_ = 0.0;
  Vector2d pixelSize_{1.0, 1.0};
  std::int32_t units_ = CorrelationUnitNone;
  bool valid_ = true;
};

}  // namespace Oxel
