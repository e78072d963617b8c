#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

enum DensityUnit : std::int32_t {
  DensityUnitNone = 0,  // aspect ratio only
  DensityUnitCentimetre = 1,
  DensityUnitInch = 2,
};

namespace Oxel {

// Pixel density along x and y in a DensityUnit. Each codec derives its own
// density class, which answers getCodecDensityCode.
class OXEL_API FormatCodecDensity : public FormatCodecPropertyInterface {
 public:
  FormatCodecDensity(const double& x, const double& y, int unit);
  FormatCodecDensity(const FormatCodecDensity& other);
  ~FormatCodecDensity() override;

  virtual void getDefaultDensity(double& x, double& y) const;
  virtual bool setDensity(double x, double y);
  virtual void getDensity(double& x, double& y) const;
  virtual void getDefaultUnit(int& out) const;
  virtual void getUnit(int& out) const;
  virtual bool setUnit(int unit);
  virtual int getCodecDensityCode() const = 0;

 protected:
  double defaultX_;
  double defaultY_;
  double x_;
  double y_;
  std::int32_t defaultUnit_;
  std::int32_t unit_;
};

}  // namespace Oxel
