/*
 * Describes a sample format as a structured codec property, recording the constructor's argument
 * as both the current and the default value.
 */
#include "oxel/FormatCodecSampleFormatProperty.h"

namespace Oxel {

FormatCodecSampleFormatProperty::FormatCodecSampleFormatProperty(int sampleFormat)
    : value_(sampleFormat), defaultValue_(sampleFormat) {
  kind_ = PropertyKindSampleFormat;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

FormatCodecSampleFormatProperty::FormatCodecSampleFormatProperty(
    const FormatCodecSampleFormatProperty& other) = default;
FormatCodecSampleFormatProperty::~FormatCodecSampleFormatProperty() = default;

// The caller owns the returned object and has to delete it.
FormatCodecSampleFormatProperty* FormatCodecSampleFormatProperty::clone() const {
  return new FormatCodecSampleFormatProperty(*this);
}

}  // namespace Oxel
