/*
 * Holds a string with its default, a maximum length and a text kind. Strings are handed out by
 * copying into the caller's buffer.
 */
#include "oxel/FormatCodecStringProperty.h"

namespace Oxel {

FormatCodecStringProperty::FormatCodecStringProperty(const StringBuffer& value, int maxLength)
    : defaultValue_(value), value_(value), maxLength_(maxLength) {
  valueType_ = PropertyValueTypeString;
  version_ = 1;
}

FormatCodecStringProperty::FormatCodecStringProperty(const FormatCodecStringProperty& other) =
    default;
FormatCodecStringProperty::~FormatCodecStringProperty() = default;

FormatCodecStringProperty* FormatCodecStringProperty::clone() const {
  return new FormatCodecStringProperty(*this);
}

void FormatCodecStringProperty::getDefaultValue(StringBuffer& out) const {
  out.copyFrom(defaultValue_);
}

void FormatCodecStringProperty::getValue(StringBuffer& out) const { out.copyFrom(value_); }

// The old string is replaced before the result is known, so false reports an empty stored value,
// not that the old one was kept. The length is not compared with maxLength_ here.
bool FormatCodecStringProperty::setValue(const StringBuffer& value) {
  value_.copyFrom(value);
  return value_.getLength() > 0 && value_.getData() != nullptr;
}

int FormatCodecStringProperty::getMaxLength() const { return maxLength_; }

int FormatCodecStringProperty::getTextKind() const { return textKind_; }

}  // namespace Oxel
