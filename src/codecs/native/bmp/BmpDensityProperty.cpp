/*
 * Holds a BMP density whose unit is fixed to centimetres, on top of the general density class.
 */
#include "codecs/native/bmp/BmpDensityProperty.h"

#include "oxel/CodecStrings.h"

namespace {
constexpr int kDensityNameString = 106;
constexpr double kNoDensity = 0.0;
}  // namespace

// The base starts with zero densities; the real values are then put straight into the fields.
BmpDensityProperty::BmpDensityProperty(double x, double y)
    : Oxel::FormatCodecDensity(kNoDensity, kNoDensity, DensityUnitCentimetre) {
  loadCodecString(kDensityNameString, name_);
  loadCodecString(kDensityNameString, description_);
  required_ = false;
  access_ = PropertyAccessReadWrite;
  unit_ = DensityUnitCentimetre;
  x_ = x;
  y_ = y;
}

BmpDensityProperty::BmpDensityProperty(const BmpDensityProperty& other) = default;

BmpDensityProperty::~BmpDensityProperty() = default;

BmpDensityProperty* BmpDensityProperty::clone() const { return new BmpDensityProperty(*this); }

// A refused unit leaves the current one in place, and x and y are never converted.
bool BmpDensityProperty::setUnit(int unit) {
  if (unit != DensityUnitCentimetre) return false;
  unit_ = unit;
  return true;
}

int BmpDensityProperty::getCodecDensityCode() const { return 3; }
