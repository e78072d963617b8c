/*
 * Holds an integer that setValue keeps inside an inclusive range, along with its default and
 * limits.
 */
#include "oxel/FormatCodecIntProperty.h"

namespace Oxel {

// The starting value is stored without a range check; only later calls to setValue are tested.
FormatCodecIntProperty::FormatCodecIntProperty(int min, int max, int value)
    : value_(value), defaultValue_(value), max_(max), min_(min) {
  valueType_ = PropertyValueTypeInteger;
  version_ = 1;
}

FormatCodecIntProperty::FormatCodecIntProperty(const FormatCodecIntProperty& other) = default;
FormatCodecIntProperty::~FormatCodecIntProperty() = default;

FormatCodecIntProperty* FormatCodecIntProperty::clone() const {
  return new FormatCodecIntProperty(*this);
}

void FormatCodecIntProperty::getDefaultValue(int& out) const { out = defaultValue_; }

int FormatCodecIntProperty::getValue() const { return value_; }

// With a range of 0 to 100, 100 is stored, while 101 returns false and keeps the old value.
bool FormatCodecIntProperty::setValue(int value) {
  if (value < min_ || value > max_) return false;
  value_ = value;
  return true;
}

void FormatCodecIntProperty::getRange(int& min, int& max) const {
  min = min_;
  max = max_;
}

}  // namespace Oxel
