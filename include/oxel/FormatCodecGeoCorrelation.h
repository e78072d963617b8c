#pragma once

#include <cstdint>

#include "oxel/FormatCodecCorrelation.h"

namespace Oxel {

// A correlation that also carries GeoTIFF key data. A copy does not take
// the auxiliary value: it has 1.0 and the present flag clear.
class OXEL_API FormatCodecGeoCorrelation : public FormatCodecCorrelation {
 public:
  FormatCodecGeoCorrelation();
  FormatCodecGeoCorrelation(const FormatCodecGeoCorrelation& other);
  FormatCodecGeoCorrelation& operator=(const FormatCodecGeoCorrelation&) = delete;
  ~FormatCodecGeoCorrelation() override;
  FormatCodecGeoCorrelation* clone() const override;

  // 1 pixel is area, 2 pixel is point.
  virtual void getRasterType(int& out) const;
  virtual void setRasterType(int type);
  // EPSG code of the coordinate system; 0 none.
  virtual bool hasCoordinateSystemCode() const;
  virtual void getCoordinateSystemCode(int& out) const;
  virtual void setCoordinateSystemCode(int code);
  virtual bool hasVerticalCoordinateSystem() const;
  virtual void getVerticalCoordinateSystem(int& out) const;
  virtual void setVerticalCoordinateSystem(int code);
  virtual void getImageSize(int& width, int& height) const;
  virtual void setImageSize(int width, int height);
  virtual bool hasVerticalUnits() const;
  virtual void getVerticalUnits(int& out) const;
  virtual void setVerticalUnits(int units);
  virtual bool hasAuxiliaryValue() const;
  virtual void getAuxiliaryValue(double& out) const;
  virtual void setAuxiliaryValue(double value);
  virtual bool hasCitation() const;
  virtual void getCitation(StringBuffer& out) const;
  virtual void setCitation(const StringBuffer& citation);

 protected:
  std::int32_t rasterType_ = 1;
  std::int32_t coordinateSystemCode_ = 0;
  std::int32_t verticalCoordinateSystem_ = 0;
  std::int32_t imageWidth_ = 0;
  std::int32_t imageHeight_ = 0;
  std::int32_t verticalUnits_ = 0;
  double auxiliaryValue_ = 1.0;
  bool auxiliaryValuePresent_ = false;
  AsciiStringBuffer citation_{""};
};

}  // namespace Oxel
