/*
 * Keeps a horizontal and vertical density with its unit, each beside a default fixed at
 * construction. The setters replace only the current values, so the defaults can still be read
 * afterwards.
 */
#include "oxel/FormatCodecDensity.h"

namespace Oxel {

// The current values start equal to the defaults; codecs set them when they
// build the property.
FormatCodecDensity::FormatCodecDensity(const double& x, const double& y, int unit)
    : defaultX_(x), defaultY_(y), x_(x), y_(y), defaultUnit_(unit), unit_(unit) {
  kind_ = PropertyKindDensity;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

FormatCodecDensity::FormatCodecDensity(const FormatCodecDensity& other) = default;
FormatCodecDensity::~FormatCodecDensity() = default;

void FormatCodecDensity::getDefaultDensity(double& x, double& y) const {
  x = defaultX_;
  y = defaultY_;
}

// No range check is made: zero or negative densities are stored as given.
bool FormatCodecDensity::setDensity(double x, double y) {
  x_ = x;
  y_ = y;
  return true;
}

void FormatCodecDensity::getDensity(double& x, double& y) const {
  x = x_;
  y = y_;
}

void FormatCodecDensity::getDefaultUnit(int& out) const { out = defaultUnit_; }

void FormatCodecDensity::getUnit(int& out) const { out = unit_; }

// Changes the unit alone; x_ and y_ are not converted, so a density of 300 stays 300 and callers
// must set matching numbers themselves.
bool FormatCodecDensity::setUnit(int unit) {
  unit_ = unit;
  return true;
}

}  // namespace Oxel
