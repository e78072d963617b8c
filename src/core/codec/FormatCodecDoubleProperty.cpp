/*
 * Holds a double that setValue keeps inside an inclusive range, along with the default it started
 * from. A refused value leaves the current one in place.
 */
#include "oxel/FormatCodecDoubleProperty.h"

namespace Oxel {

// The starting value is not compared with min and max, so the caller must pass one that lies in
// the range.
FormatCodecDoubleProperty::FormatCodecDoubleProperty(const double& min, const double& max,
                                                     const double& value)
    : defaultValue_(value), max_(max), min_(min), value_(value) {
  valueType_ = PropertyValueTypeDouble;
  version_ = 1;
}

FormatCodecDoubleProperty::FormatCodecDoubleProperty(const FormatCodecDoubleProperty& other) =
    default;
FormatCodecDoubleProperty::~FormatCodecDoubleProperty() = default;

FormatCodecDoubleProperty* FormatCodecDoubleProperty::clone() const {
  return new FormatCodecDoubleProperty(*this);
}

void FormatCodecDoubleProperty::getDefaultValue(double& out) const { out = defaultValue_; }

bool FormatCodecDoubleProperty::setValue(const double& value) {
  // Written so that a NaN, which compares false with everything, is refused.
  if (!(min_ <= value && value <= max_)) return false;
  // Both ends are allowed: with a range of 0 to 1, 1.0 reaches this line, while 1.5 has already
  // been refused.
  value_ = value;
  return true;
}

void FormatCodecDoubleProperty::getValue(double& out) const { out = value_; }

void FormatCodecDoubleProperty::getRange(double& min, double& max) const {
  min = min_;
  max = max_;
}

}  // namespace Oxel
