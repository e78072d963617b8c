/*
 * Sets up a boolean property as custom, readable, writable and optional, with its name and
 * description loaded from codec strings 1106 and 1107.
 */
#include "codecs/native/cals/CalsCompatabilityProperty.h"

#include "oxel/CodecStrings.h"

namespace {
constexpr int kNameString = 1106;
constexpr int kDescriptionString = 1107;
}  // namespace

CalsCompatabilityProperty::CalsCompatabilityProperty(bool value)
    : Oxel::FormatCodecBooleanProperty(value) {
  // These assignments run after the base constructor, so they override any kind, access or
  // required flag set there.
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadWrite;
  required_ = false;
  loadCodecString(kNameString, name_);
  loadCodecString(kDescriptionString, description_);
}

CalsCompatabilityProperty::CalsCompatabilityProperty(const CalsCompatabilityProperty& other) =
    default;
CalsCompatabilityProperty::~CalsCompatabilityProperty() = default;

CalsCompatabilityProperty* CalsCompatabilityProperty::clone() const {
  return new CalsCompatabilityProperty(*this);
}
