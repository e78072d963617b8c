/*
 * Builds the text property that carries one header record, with a blank-padded NONE as its
 * default. ofRecord looks up the record's key, description and text and hands them to the
 * constructor, which fills the fields inherited from the base class.
 */
#include "codecs/native/cals/CalsStringProperty.h"

#include <string>

#include "codecs/native/cals/CalsHeader.h"
#include "oxel/CodecStrings.h"

namespace {

// NONE, then blanks up to 128 characters, with its terminator.
Oxel::AsciiStringBuffer defaultText() {
  std::string text = "NONE";
  text.resize(CalsStringProperty::kMaxLength, ' ');
  return Oxel::AsciiStringBuffer(text.c_str());
}

}  // namespace

CalsStringProperty::CalsStringProperty(const char* key, int descriptionString,
                                       const Oxel::StringBuffer& value)
    : Oxel::FormatCodecStringProperty(defaultText(), kMaxLength) {
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadWrite;
  required_ = false;
  name_.setText(key);
  loadCodecString(descriptionString, description_);
  // Copied directly rather than through setValue, so an empty record text is accepted here though
  // setValue would refuse it.
  value_.copyFrom(value);
}

CalsStringProperty::CalsStringProperty(const CalsStringProperty& other) = default;

CalsStringProperty CalsStringProperty::ofRecord(const CalsHeader& header, int record) {
  const std::string value(header.textValue(record));
  return CalsStringProperty(CalsHeader::keyOf(record), CalsHeader::descriptionStringOf(record),
                            Oxel::AsciiStringBuffer(value.c_str()));
}
CalsStringProperty::~CalsStringProperty() = default;

CalsStringProperty* CalsStringProperty::clone() const { return new CalsStringProperty(*this); }

bool CalsStringProperty::setValue(const Oxel::StringBuffer& value) {
  // The length counts the terminator, so an empty 8-bit text has length 1 and is refused.
  if (value.getEncoding() != StringEncoding8Bit || value.getLength() <= 1 || !value.getData())
    return false;
  value_.copyFrom(value);
  return true;
}
