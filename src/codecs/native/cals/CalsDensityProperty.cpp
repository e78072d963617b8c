/*
 * Keeps one density in two forms, the inherited doubles x_ and y_ and the integer whole_, which
 * the constructor and setDensity write together. A refused density or unit returns false and
 * changes nothing.
 */
#include "codecs/native/cals/CalsDensityProperty.h"

#include <cmath>

#include "oxel/CodecStrings.h"

namespace {
constexpr int kDensityDescriptionString = 1114;
constexpr int kDensityNameString = 1119;
}  // namespace

CalsDensityProperty::CalsDensityProperty(std::int64_t defaultDensity, std::int64_t density)
    : Oxel::FormatCodecDensity(static_cast<double>(defaultDensity),
                               static_cast<double>(defaultDensity), DensityUnitInch),
      whole_(density) {
  kind_ = PropertyKindDensity;
  access_ = PropertyAccessReadWrite;
  required_ = false;
  loadCodecString(kDensityNameString, name_);
  loadCodecString(kDensityDescriptionString, description_);
  unit_ = DensityUnitInch;
  defaultUnit_ = DensityUnitInch;
  // The base constructor was given the default density; the current one replaces it here. With
  // (200, 300), x_, y_ and whole_ all end at 300.
  x_ = static_cast<double>(density);
  y_ = static_cast<double>(density);
}

CalsDensityProperty::CalsDensityProperty(const CalsDensityProperty& other) = default;
CalsDensityProperty::~CalsDensityProperty() = default;

CalsDensityProperty* CalsDensityProperty::clone() const { return new CalsDensityProperty(*this); }

void CalsDensityProperty::nameAfterRecord(bool required) {
  name_.setText("rdensty:");
  required_ = required;
}

// The x == y test also rejects NaN, and 9.0e18 lies below 2^63 (about 9.22e18), so the cast to 64
// bits is defined. 300.5 is refused.
bool CalsDensityProperty::setDensity(double x, double y) {
  // Whole numbers a 64-bit count holds; the header prints at least 4 digits.
  if (!(x == y) || !std::isfinite(x) || x != std::floor(x) || std::fabs(x) > 9.0e18) return false;
  x_ = x;
  y_ = y;
  whole_ = static_cast<std::int64_t>(x);
  return true;
}

bool CalsDensityProperty::setUnit(int unit) {
  if (unit != DensityUnitInch) return false;
  unit_ = unit;
  return true;
}

int CalsDensityProperty::getCodecDensityCode() const { return 0; }
