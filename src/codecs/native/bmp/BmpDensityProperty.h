#pragma once

#include "oxel/FormatCodecDensity.h"

// The pixel density of a BMP file, in pixels per centimetre only (the file
// stores pixels per metre).
class BmpDensityProperty : public Oxel::FormatCodecDensity {
 public:
  BmpDensityProperty(double x, double y);
  BmpDensityProperty(const BmpDensityProperty& other);
  ~BmpDensityProperty() override;

  BmpDensityProperty* clone() const override;
  // Only DensityUnitCentimetre is taken.
  bool setUnit(int unit) override;
  int getCodecDensityCode() const override;
};
