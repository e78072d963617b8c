/*
 * Keeps in memory the georeferencing values that an image carries beyond the plain placement of
 * its base class. The setters store what they are given without checking it. For the two
 * coordinate system codes and the vertical units, zero means "not set", so no separate flag is
 * kept and storing zero withdraws an earlier value. The auxiliary value needs its own flag,
 * because 0.0 is a value a caller may mean.
 */
#include "oxel/FormatCodecGeoCorrelation.h"

namespace Oxel {

FormatCodecGeoCorrelation::FormatCodecGeoCorrelation() = default;

// Everything but the auxiliary value, which a copy does not take.
FormatCodecGeoCorrelation::FormatCodecGeoCorrelation(const FormatCodecGeoCorrelation& other)
    : FormatCodecCorrelation(other),
      rasterType_(other.rasterType_),
      coordinateSystemCode_(other.coordinateSystemCode_),
      verticalCoordinateSystem_(other.verticalCoordinateSystem_),
      imageWidth_(other.imageWidth_),
      imageHeight_(other.imageHeight_),
      verticalUnits_(other.verticalUnits_),
      citation_("") {
  // The citation starts as an empty text and gets its content through copyFrom, the same way the
  // getter and setter move it.
  citation_.copyFrom(other.citation_);
}

FormatCodecGeoCorrelation::~FormatCodecGeoCorrelation() = default;

// The caller owns the result. It is made by the copy constructor, so a clone has no auxiliary
// value even when its source has one.
FormatCodecGeoCorrelation* FormatCodecGeoCorrelation::clone() const {
  return new FormatCodecGeoCorrelation(*this);
}

void FormatCodecGeoCorrelation::getRasterType(int& out) const { out = rasterType_; }
void FormatCodecGeoCorrelation::setRasterType(int type) { rasterType_ = type; }

bool FormatCodecGeoCorrelation::hasCoordinateSystemCode() const {
  return coordinateSystemCode_ != 0;
}
void FormatCodecGeoCorrelation::getCoordinateSystemCode(int& out) const {
  out = coordinateSystemCode_;
}
void FormatCodecGeoCorrelation::setCoordinateSystemCode(int code) { coordinateSystemCode_ = code; }

bool FormatCodecGeoCorrelation::hasVerticalCoordinateSystem() const {
  return verticalCoordinateSystem_ != 0;
}
void FormatCodecGeoCorrelation::getVerticalCoordinateSystem(int& out) const {
  out = verticalCoordinateSystem_;
}
void FormatCodecGeoCorrelation::setVerticalCoordinateSystem(int code) {
  verticalCoordinateSystem_ = code;
}

void FormatCodecGeoCorrelation::getImageSize(int& width, int& height) const {
  width = imageWidth_;
  height = imageHeight_;
}
void FormatCodecGeoCorrelation::setImageSize(int width, int height) {
  imageWidth_ = width;
  imageHeight_ = height;
}

bool FormatCodecGeoCorrelation::hasVerticalUnits() const { return verticalUnits_ != 0; }
void FormatCodecGeoCorrelation::getVerticalUnits(int& out) const { out = verticalUnits_; }
void FormatCodecGeoCorrelation::setVerticalUnits(int units) { verticalUnits_ = units; }

bool FormatCodecGeoCorrelation::hasAuxiliaryValue() const { return auxiliaryValuePresent_; }
void FormatCodecGeoCorrelation::getAuxiliaryValue(double& out) const { out = auxiliaryValue_; }
// Any value counts as present from here on, 0.0 included.
void FormatCodecGeoCorrelation::setAuxiliaryValue(double value) {
  auxiliaryValue_ = value;
  auxiliaryValuePresent_ = true;
}

// An empty citation and no citation are the same state, so setting an empty text removes the
// citation.
bool FormatCodecGeoCorrelation::hasCitation() const { return !citation_.isEmpty(); }
void FormatCodecGeoCorrelation::getCitation(StringBuffer& out) const { out.copyFrom(citation_); }
void FormatCodecGeoCorrelation::setCitation(const StringBuffer& citation) {
  citation_.copyFrom(citation);
}

}  // namespace Oxel
