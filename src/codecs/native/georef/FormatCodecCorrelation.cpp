/*
 * Holds an image's placement as plain values that the setters overwrite without checking and the
 * getters copy out. Validity is a separate flag: no setter here changes it, so filling in a
 * placement does not by itself make isValid true. This level reports that it has no coordinate
 * system.
 */
#include "oxel/FormatCodecCorrelation.h"

namespace Oxel {

FormatCodecCorrelation::FormatCodecCorrelation() {
  kind_ = PropertyKindCorrelation;
  valueType_ = PropertyValueTypeStructured;
  required_ = false;
  access_ = PropertyAccessReadOnly;
  version_ = 1;
}

FormatCodecCorrelation::FormatCodecCorrelation(const FormatCodecCorrelation& other) = default;
FormatCodecCorrelation::~FormatCodecCorrelation() = default;

// The caller owns the copy. A derived class needs its own override, or its clone would be cut down
// to this base part.
FormatCodecCorrelation* FormatCodecCorrelation::clone() const {
  return new FormatCodecCorrelation(*this);
}

// Copies the whole point, not just x and y; takePlacement depends on this to keep the rest of an
// origin.
void FormatCodecCorrelation::getOrigin(Point3d& out) const { out = origin_; }
void FormatCodecCorrelation::setOrigin(const Point3d& origin) { origin_ = origin; }

void FormatCodecCorrelation::getScale(Vector2d& out) const {
  out.x = scale_.x;
  out.y = scale_.y;
}

void FormatCodecCorrelation::setScale(const Vector2d& scale) {
  scale_.x = scale.x;
  scale_.y = scale.y;
}

void FormatCodecCorrelation::getRotation(double& out) const { out = rotation_; }
void FormatCodecCorrelation::setRotation(double radians) { rotation_ = radians; }

void FormatCodecCorrelation::getPixelSize(Vector2d& out) const {
  out.x = pixelSize_.x;
  out.y = pixelSize_.y;
}

void FormatCodecCorrelation::setPixelSize(const Vector2d& size) {
  pixelSize_.x = size.x;
  pixelSize_.y = size.y;
}

void FormatCodecCorrelation::getUnits(int& out) const { out = units_; }
void FormatCodecCorrelation::setUnits(int units) { units_ = units; }

bool FormatCodecCorrelation::hasCoordinateSystem() const { return false; }

// Overwrites out with an empty name, so a caller's earlier text does not survive.
void FormatCodecCorrelation::getCoordinateSystemName(StringBuffer& out) const {
  out = AsciiStringBuffer("");
}

bool FormatCodecCorrelation::isValid() const { return valid_; }

}  // namespace Oxel
