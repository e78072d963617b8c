/*
 * Defines the properties the JPEG codec exchanges with its callers: density, compression, comment
 * and progressive output. Each constructor first lets its base class set the value, then fills in
 * kind, texts and access as needed. The clone methods use the copy constructor, so a clone carries
 * the current value, and the caller owns it.
 */
#include "codecs/jpeg/JfifProperties.h"

#include <cmath>

#include "oxel/CodecStrings.h"

namespace {

void loadNames(Oxel::StringBuffer& name, int nameId, Oxel::StringBuffer& description,
               int descriptionId) {
  loadCodecString(nameId, name);
  loadCodecString(descriptionId, description);
}

}  // namespace

JfifProperty::~JfifProperty() = default;

bool JfifProperty::isJfifProperty() const { return true; }

JfifPropertySetIterator::JfifPropertySetIterator() = default;
JfifPropertySetIterator::~JfifPropertySetIterator() = default;

// Starts as a 1 to 1 ratio without a unit, so it states no resolution until one is set.
JfifDensity::JfifDensity() : Oxel::FormatCodecDensity(1.0, 1.0, DensityUnitNone) {
  loadNames(name_, JfifStringDensityName, description_, JfifStringDensityDescription);
  access_ = PropertyAccessReadWrite;
}

JfifDensity::JfifDensity(const JfifDensity& other) = default;
JfifDensity::~JfifDensity() = default;

JfifDensity* JfifDensity::clone() const { return new JfifDensity(*this); }

double JfifDensity::toStoredValue(double value) {
  // Written as a negated range test so that NaN fails it too and becomes 0. The range is that of a
  // 16-bit field: 72.9 is stored as 72 and 65535.9 as 65535, while 65536 and -1 become 0.
  if (!(value >= 0.0 && value < 65536.0)) return 0.0;
  return std::trunc(value);
}

bool JfifDensity::setDensity(double x, double y) {
  // Each axis is converted on its own, and a value out of range is replaced, not refused: 300.7
  // and -1 are stored as 300 and 0.
  x_ = toStoredValue(x);
  y_ = toStoredValue(y);
  return true;
}

int JfifDensity::getCodecDensityCode() const { return 1; }

JfifCompression::JfifCompression() : Oxel::FormatCodecIntProperty(0, 100, 100) {
  kind_ = PropertyKindCompression;
  loadNames(name_, JfifStringCompressionName, description_, JfifStringCompressionDescription);
  // Write-only: quality is a setting for output, unlike density and comment, which go both ways.
  access_ = PropertyAccessWriteOnly;
}

JfifCompression::JfifCompression(const JfifCompression& other) = default;
JfifCompression::~JfifCompression() = default;

JfifCompression* JfifCompression::clone() const { return new JfifCompression(*this); }

JfifComment::JfifComment(const Oxel::StringBuffer& text, int maxLength)
    : Oxel::FormatCodecStringProperty(text, maxLength) {
  kind_ = PropertyKindCustom;
  loadNames(name_, JfifStringCommentName, description_, JfifStringCommentDescription);
  access_ = PropertyAccessReadWrite;
  // Marks the text as 8-bit.
  textKind_ = StringEncoding8Bit;
}

JfifComment::JfifComment(const JfifComment& other) = default;
JfifComment::~JfifComment() = default;

JfifComment* JfifComment::clone() const { return new JfifComment(*this); }

JfifProgressiveOutput::JfifProgressiveOutput() : Oxel::FormatCodecBooleanProperty(false) {
  // The same kind as the comment, so a search by kind cannot tell the two apart; the name loaded
  // next does.
  kind_ = PropertyKindCustom;
  loadNames(name_, JfifStringProgressiveName, description_, JfifStringProgressiveDescription);
  access_ = PropertyAccessWriteOnly;
}

JfifProgressiveOutput::JfifProgressiveOutput(const JfifProgressiveOutput& other) = default;
JfifProgressiveOutput::~JfifProgressiveOutput() = default;

JfifProgressiveOutput* JfifProgressiveOutput::clone() const {
  // The copy keeps the flag as it stands, not the false it was first built with.
  return new JfifProgressiveOutput(*this);
}
