/*
 * Keeps a pixel value together with an integer role as one codec property, replaced as a pair by
 * setColor and copied whole by clone.
 */
#include "oxel/FormatCodecColorProperty.h"

namespace Oxel {

FormatCodecColorProperty::FormatCodecColorProperty(int role) : role_(role) {
  kind_ = PropertyKindColor;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

FormatCodecColorProperty::FormatCodecColorProperty(const FormatCodecColorProperty& other) =
    default;
FormatCodecColorProperty::~FormatCodecColorProperty() = default;

FormatCodecColorProperty* FormatCodecColorProperty::clone() const {
  return new FormatCodecColorProperty(*this);
}

PixelValue FormatCodecColorProperty::getColor() const { return color_; }

int FormatCodecColorProperty::getColorRole() const { return role_; }

// Neither value is checked, and the role given at construction is overwritten, so callers must
// pass the old role again to keep it.
bool FormatCodecColorProperty::setColor(PixelValue color, int role) {
  color_ = color;
  role_ = role;
  return true;
}

}  // namespace Oxel
