/*
 * A boolean codec property kept as 0 or 1. The constructor's value becomes both the default and
 * the current value; setValue changes only the current one, and clone copies both into a new heap
 * object.
 */
#include "oxel/FormatCodecBooleanProperty.h"

namespace Oxel {

FormatCodecBooleanProperty::FormatCodecBooleanProperty(bool value)
    : defaultValue_(value ? 1 : 0), value_(value ? 1 : 0) {
  valueType_ = PropertyValueTypeBoolean;
  version_ = 1;
}

FormatCodecBooleanProperty::FormatCodecBooleanProperty(const FormatCodecBooleanProperty& other) =
    default;
FormatCodecBooleanProperty::~FormatCodecBooleanProperty() = default;

FormatCodecBooleanProperty* FormatCodecBooleanProperty::clone() const {
  return new FormatCodecBooleanProperty(*this);
}

void FormatCodecBooleanProperty::setValue(bool value) { value_ = value ? 1 : 0; }

void FormatCodecBooleanProperty::getValue(bool& out) const { out = value_ != 0; }

}  // namespace Oxel
