/*
 * A codec property of the alpha association kind that carries two integers. Both are stored and
 * returned unchanged, with no range check, so any meaning or limit is up to the code that reads
 * them.
 */
#include "oxel/FormatCodecAssociation.h"

namespace Oxel {

FormatCodecAssociation::FormatCodecAssociation(int association, int second)
    : association_(association), secondValue_(second) {
  kind_ = PropertyKindAlphaAssociation;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

FormatCodecAssociation::FormatCodecAssociation(const FormatCodecAssociation& other) = default;
FormatCodecAssociation::~FormatCodecAssociation() = default;

// Returns a separate heap copy; later changes to either object do not reach the other.
FormatCodecAssociation* FormatCodecAssociation::clone() const {
  return new FormatCodecAssociation(*this);
}

int FormatCodecAssociation::getAssociation() const { return association_; }
void FormatCodecAssociation::setAssociation(int association) { association_ = association; }
int FormatCodecAssociation::getSecondValue() const { return secondValue_; }
void FormatCodecAssociation::setSecondValue(int value) { secondValue_ = value; }

}  // namespace Oxel
