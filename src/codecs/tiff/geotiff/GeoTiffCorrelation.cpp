/*
 * Turns a TIFF directory's georeferencing into a correlation object and back, with GeoTIFFUtils
 * doing the tag work. Construction loads the name and description and reads the directory at once;
 * the corner getters then answer from the copied corners. Writing passes the correlation's values
 * to a short-lived GeoTIFFUtils, whose destructor does the actual output. Each such helper holds
 * the GeoTIFF lock, so neither method may run while the same thread has another one alive.
 */
#include "codecs/tiff/geotiff/GeoTiffCorrelation.h"

#include <string>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/geotiff/GeoTIFFUtils.h"
#include "oxel/CodecStrings.h"

namespace {
constexpr int kNameString = 14177;
constexpr int kDescriptionString = 14178;
constexpr int kNoCsNameString = 14179;
}  // namespace

GeoTiffCorrelation::GeoTiffCorrelation(TIFF* handle, bool writeSide)
    : GeoTiffCorrelation(handle, Oxel::StringBuffer(), writeSide) {}

GeoTiffCorrelation::GeoTiffCorrelation(TIFF* handle, const Oxel::StringBuffer& folder,
                                       bool writeSide)
    : folder_(folder) {
  loadCodecString(kNameString, name_);
  loadCodecString(kDescriptionString, description_);
  // This comes last because it needs folder_ and may replace members set up before it.
  readGeoKeys(handle, writeSide);
}

// The base class copies its own part; the name, folder, corners and flag are copied here, so a
// clone needs no TIFF handle.
GeoTiffCorrelation::GeoTiffCorrelation(const GeoTiffCorrelation& other)
    : Oxel::FormatCodecGeoCorrelation(other), csName_(""), folder_(other.folder_),
      georeferenced_(other.georeferenced_) {
  csName_ = other.csName_;
  for (int i = 0; i < 8; ++i) corners_[i] = other.corners_[i];
}

GeoTiffCorrelation::~GeoTiffCorrelation() = default;

GeoTiffCorrelation* GeoTiffCorrelation::clone() const { return new GeoTiffCorrelation(*this); }

bool GeoTiffCorrelation::hasCoordinateSystem() const { return true; }

void GeoTiffCorrelation::getCoordinateSystemName(Oxel::StringBuffer& out) const { out = csName_; }

void GeoTiffCorrelation::getTopLeftCorner(double& x, double& y) const {
  x = corners_[0];
  y = corners_[1];
}
void GeoTiffCorrelation::getTopRightCorner(double& x, double& y) const {
  x = corners_[2];
  y = corners_[3];
}
void GeoTiffCorrelation::getBottomLeftCorner(double& x, double& y) const {
  x = corners_[4];
  y = corners_[5];
}
void GeoTiffCorrelation::getBottomRightCorner(double& x, double& y) const {
  x = corners_[6];
  y = corners_[7];
}

void GeoTiffCorrelation::readGeoKeys(TIFF* handle, bool writeSide) {
  // Reading sets no tie point, so the utilities write nothing when they go.
  GeoTIFFUtils utils(handle, folder_, writeSide);
  units_ = CorrelationUnitMetre;
  verticalUnits_ = CorrelationUnitMetre;
  // An early return below leaves these defaults: metres, not georeferenced, and valid only on the
  // write side.
  valid_ = writeSide;
  georeferenced_ = false;
  if (!utils.hasGeoTiffTags() || !utils.isGeoreferenced()) return;
  // A local array keeps corners_ untouched when a conversion fails halfway.
  double corners[8];
  if (!utils.getCornerPoints(corners)) return;
  georeferenced_ = true;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &h);
  setImageSize(static_cast<int>(w), static_cast<int>(h));
  for (int i = 0; i < 8; ++i) corners_[i] = corners[i];
  const bool yFlipped = utils.isYFlipped();
  // The origin is the corner with the low y. Normally that is raster (0, height), entries 4 and 5;
  // in a flipped image y grows with the rows, so it is raster (0, 0).
  origin_ = yFlipped ? Point3d(corners[0], corners[1], 0) : Point3d(corners[4], corners[5], 0);
  rotation_ = utils.getRotationAngle();
  double sx = 1, sy = 1;
  utils.getScales(sx, sy);
  pixelSize_ = Oxel::Vector2d(sx, sy);
  int value = 0;
  // Once the image is georeferenced an unknown unit is stored as 0, not as the metre default.
  units_ = utils.getHorizontalUnits(value) ? value : 0;
  value = 0;
  verticalUnits_ = utils.getVerticalUnits(value) ? value : 0;
  value = 0;
  coordinateSystemCode_ = utils.getCsCode(value) ? value : 0;
  value = 0;
  verticalCoordinateSystem_ = utils.getVerticalCsType(value) ? value : 0;
  // A missing or unusual raster type leaves the member as it was.
  if (utils.getRasterType(value)) rasterType_ = value;
  std::string text;
  if (utils.getCitation(text)) citation_ = Oxel::AsciiStringBuffer(text.c_str());
  if (utils.getCsName(text)) csName_ = Oxel::AsciiStringBuffer(text.c_str());
  else loadCodecString(kNoCsNameString, csName_);
  valid_ = true;
}

bool GeoTiffCorrelation::writeGeoKeys(TIFF* handle) {
  // The setters only collect values; the output happens when this object is destroyed on return.
  GeoTIFFUtils utils(handle, folder_, true);
  utils.setRasterType(rasterType_);
  if (coordinateSystemCode_ != 0) utils.setCsCode(coordinateSystemCode_);
  else utils.setHorizontalUnits(units_);
  if (verticalCoordinateSystem_ != 0) utils.setVerticalCsType(verticalCoordinateSystem_);
  if (verticalUnits_ != 0) utils.setVerticalUnits(verticalUnits_);
  if (citation_.getLength() > 1 && citation_.getData())
    utils.setCitation(static_cast<const char*>(citation_.getData()));
  // The written scale is the product: a pixel size of 2 with a scale of 0.5 goes out as 1.
  utils.setScales(pixelSize_.x * scale_.x, pixelSize_.y * scale_.y);
  utils.setHorizontalUnits(units_);
  utils.setRotationAngle(rotation_);
  // Without this call the destructor would write nothing.
  utils.setTiePoint(origin_.x, origin_.y, origin_.z);
  return false;
}

GeoTiffCorrelation* createGeoTiffCorrelation(TIFF* handle, TiffFormatCodec* codec,
                                             bool writeSide) {
  // The codec pointer only selects the constructor; the folder comes from a static call. The
  // caller owns the returned object.
  if (codec) {
    Oxel::StringBuffer folder;
    TiffFormatCodec::getGeoTiffCsvFolder(folder);
    return new GeoTiffCorrelation(handle, folder, writeSide);
  }
  return new GeoTiffCorrelation(handle, writeSide);
}
