/*
 * Reads the georeferencing of a TIFF directory through libgeotiff and writes new georeferencing
 * back when asked to. Construction takes the lock, stores the table folder and runs init, which
 * copies the tags, opens the keys and works out the coordinate system and units; the getters
 * answer from that state or query the open keys. The setters record a value and a flag, and the
 * destructor turns these into tags and keys. The TIFF handle therefore has to stay open, on the
 * same directory, until the object is gone.
 */
#include "codecs/tiff/geotiff/GeoTIFFUtils.h"

#include <geo_normalize.h>
#include <geotiff.h>
#include <geovalues.h>
#include <proj.h>
#include <xtiffio.h>
#include <cpl_serv.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/geotiff/GeoTiffCsv.h"
#include "codecs/tiff/geotiff/GeoTiffTables.h"
#include "codecs/tiff/geotiff/GeoTiffUnits.h"

namespace {

void silentGeoTiffError(GTIF*, int, const char*, ...) {}
void silentCplError(CPLErr, int, const char*) {}

// The CPL error handler is shared by the process, so it is installed a single time however many
// objects are made. Failures show up through return values instead of printed messages.
void silenceCpl() {
  static std::once_flag once;
  std::call_once(once, [] { gtCPLSetErrorHandler(silentCplError); });
}

// Reads a GeoTIFF double tag; libgeotiff defines them with a 16-bit count.
bool doubles(TIFF* tif, std::uint32_t tag, std::vector<double>& out) {
  // TIFFGetField is variadic and the compiler can't check these argument types; a count of another
  // width would be filled wrongly.
  std::uint16_t count = 0;
  double* values = nullptr;
  if (TIFFGetField(tif, tag, &count, &values) != 1 || !values) return false;
  // The array belongs to libtiff, so its values are copied out before later calls can replace it.
  out.assign(values, values + count);
  return true;
}

// The name after its first underscore, underscores as spaces.
std::string nameFromValueName(const char* valueName) {
  // "PCS_WGS84_UTM_zone_32N" becomes "WGS84 UTM zone 32N". A text without an underscore is kept
  // whole, and null gives an empty string.
  std::string text = valueName ? valueName : "";
  const std::size_t underscore = text.find('_');
  if (underscore != std::string::npos) text = text.substr(underscore + 1);
  for (char& c : text)
    if (c == '_') c = ' ';
  return text;
}

}  // namespace

GeoTIFFUtils::GeoTIFFUtils(TIFF* handle, bool writeOnDestroy)
    : GeoTIFFUtils(handle, Oxel::StringBuffer(), writeOnDestroy) {}

// The lock is a member, so it is taken before the body runs. The folder setting and the file name
// hook are shared by the process and must change under it.
GeoTIFFUtils::GeoTIFFUtils(TIFF* handle, const Oxel::StringBuffer& folder, bool writeOnDestroy)
    : tif_(handle), lock_(StaticLockGuard::geoTiffLock), writeOnDestroy_(writeOnDestroy) {
  setGeoTiffCsvFolderSetting(folder);
  init();
}

// The keys go out first because writing needs the open GTIF. The GTIF is freed before the PROJ
// context attached to it, and the lock member is released last, after this body.
GeoTIFFUtils::~GeoTIFFUtils() {
  if (writeOnDestroy_) writeGeoKeys();
  if (defn_) GTIFFreeDefn(defn_);
  if (gtif_) GTIFFree(gtif_);
  if (proj_) proj_context_destroy(static_cast<PJ_CONTEXT*>(proj_));
}

void GeoTIFFUtils::init() {
  silenceCpl();
  ensureGeoTiffTagsRegistered();
  // Tables are looked up in the folder when one is set; otherwise no hook
  // is installed and the built-in answers are used.
  GeoTiffCsv::gtSetCSVFilenameHook(
      geoTiffCsvFolderSetting().isEmpty() ? nullptr : GeoTiffCsv::geoTiffCsvFileName);
  // Without a handle or a GTIF the members keep their defaults: the bool getters answer false and
  // the scales stay 1.
  if (!tif_) return;
  gtif_ = GTIFNewEx(tif_, silentGeoTiffError, nullptr);
  if (!gtif_) return;
  PJ_CONTEXT* ctx = proj_context_create();
  if (ctx) {
    proj_log_level(ctx, PJ_LOG_NONE);
    GTIFAttachPROJContext(gtif_, ctx);
    proj_ = ctx;
  }
  readGeoTags();
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
  width_ = w;
  height_ = h;
  defn_ = GTIFAllocDefn();
  // The definition is worth reading only when this flag is true; the later code tests it before
  // looking at any field.
  defnRead_ = defn_ && GTIFGetDefn(gtif_, defn_);

  if (!hasKeys_) return;
  if (!keyShort(GTModelTypeGeoKey, modelType_)) modelType_ = 0;
  int code = 0;
  char* tableName = nullptr;
  const char* valueName = nullptr;
  if (modelType_ == ModelTypeProjected) {
    // The normalized definition wins over the raw key. The cast reads the code as unsigned 16
    // bits: 54004 held in a signed short would be -11532 and comes back as 54004.
    if (defnRead_ && defn_->PCS != 0) code = static_cast<unsigned short>(defn_->PCS);
    else keyShort(ProjectedCSTypeGeoKey, code);
    valueName = GTIFValueName(ProjectedCSTypeGeoKey, code);
    GeoTiffTables::GTIFGetPCSInfo(code, &tableName, nullptr, nullptr, nullptr);
    csKnown_ = true;
  } else if (modelType_ == ModelTypeGeographic || modelType_ == ModelTypeGeocentric) {
    // Geocentric systems take their code from the same field and key as geographic ones, but this
    // flag makes isGeoreferenced answer false.
    geocentric_ = modelType_ == ModelTypeGeocentric;
    if (defnRead_ && defn_->GCS != 0) code = static_cast<unsigned short>(defn_->GCS);
    else keyShort(GeographicTypeGeoKey, code);
    valueName = GTIFValueName(GeographicTypeGeoKey, code);
    GeoTiffTables::GTIFGetGCSInfo(code, &tableName, nullptr, nullptr, nullptr);
    csKnown_ = true;
  }
  if (csKnown_) {
    csCode_ = code;
    // The table's name is preferred; the library's symbolic name is the fallback. The text is
    // copied here, so the table's string can be freed just below.
    csName_ = tableName ? tableName : nameFromValueName(valueName);
    csNameKnown_ = !csName_.empty();
  }
  if (tableName) GTIFFreeMemory(tableName);
  // These run last because the choice of horizontal unit depends on csKnown_ and csCode_. If no
  // unit is found the members stay 0.
  getHorizontalUnits(units_);
  getVerticalUnits(verticalUnits_);
}

void GeoTIFFUtils::readGeoTags() {
  std::vector<double> values;
  // Exactly three values are required, which also keeps the copy within scale_.
  if (doubles(tif_, TIFFTAG_GEOPIXELSCALE, values) && values.size() == 3) {
    hasScale_ = true;
    std::memcpy(scale_, values.data(), sizeof scale_);
  }
  // A tie point is six numbers, raster x, y, z and then model x, y, z, so 12 values are two points
  // and 7 are refused.
  if (doubles(tif_, TIFFTAG_GEOTIEPOINTS, values) && !values.empty() && values.size() % 6 == 0) {
    hasTiePoints_ = true;
    tiePoints_ = values;
  }
  if (doubles(tif_, TIFFTAG_GEOTRANSMATRIX, values) && values.size() == 16) {
    hasTransform_ = true;
    std::memcpy(transform_, values.data(), sizeof transform_);
  }
  std::uint16_t count = 0;
  std::uint16_t* keys = nullptr;
  // Only the presence of the key directory matters here; the keys themselves are read through
  // gtif_.
  hasKeys_ = TIFFGetField(tif_, TIFFTAG_GEOKEYDIRECTORY, &count, &keys) == 1 && keys;
}

bool GeoTIFFUtils::keyShort(int key, int& value) const {
  if (!gtif_) return false;
  unsigned short v = 0;
  // On failure the caller's value is left alone, so a default set beforehand survives.
  if (GTIFKeyGetSHORT(gtif_, static_cast<geokey_t>(key), &v, 0, 1) != 1) return false;
  value = v;
  return true;
}

bool GeoTIFFUtils::toModel(double& x, double& y) const {
  // Tie points alone are refused before libgeotiff is asked: a scale or a matrix is needed. The
  // point is converted in place.
  if (!gtif_ || !(hasScale_ || hasTransform_)) return false;
  return GTIFImageToPCS(gtif_, &x, &y) != 0;
}

bool GeoTIFFUtils::hasGeoTiffTags() const {
  return gtif_ && (hasKeys_ || hasScale_ || hasTiePoints_ || hasTransform_);
}

bool GeoTIFFUtils::isGeoreferenced() const {
  // A matrix is enough by itself, while a scale needs exactly one tie point to anchor it.
  return gtif_ && !geocentric_ && (hasTransform_ || (hasScale_ && tiePoints_.size() == 6));
}

bool GeoTIFFUtils::getEdgeVectors(Oxel::Vector2d& xEdge, Oxel::Vector2d& yEdge) {
  double x0 = 0, y0 = 0, x1 = width_, y1 = 0, x2 = 0, y2 = height_;
  if (!toModel(x0, y0) || !toModel(x1, y1) || !toModel(x2, y2)) return false;
  xEdge = Oxel::Vector2d(x1 - x0, y1 - y0);
  yEdge = Oxel::Vector2d(x2 - x0, y2 - y0);
  return true;
}

bool GeoTIFFUtils::isXFlipped() { return hasScale_ && scale_[0] < 0; }

bool GeoTIFFUtils::isYFlipped() {
  if (hasScale_) return scale_[1] < 0;
  Oxel::Vector2d xe, ye;
  // The sign of the cross product tells the row direction. Edges (10, 0) and (0, -10) give 100,
  // the usual north-up image; (10, 0) and (0, 10) give -100, flipped.
  if (hasTransform_ && getEdgeVectors(xe, ye)) return xe.y * ye.x - xe.x * ye.y < 0;
  return false;
}

bool GeoTIFFUtils::getCornerPoints(double corners[8]) {
  const double raster[8] = {0, 0, width_, 0, 0, height_, width_, height_};
  for (int i = 0; i < 4; ++i) {
    double x = raster[2 * i], y = raster[2 * i + 1];
    if (!toModel(x, y)) return false;
    corners[2 * i] = x;
    corners[2 * i + 1] = y;
  }
  return true;
}

double GeoTIFFUtils::getRotationAngle() {
  // A pixel scale can't express a rotation, so the angle is taken from the x edge only when a
  // matrix stands alone.
  if (hasScale_ || !hasTransform_) return 0.0;
  Oxel::Vector2d xe, ye;
  if (!getEdgeVectors(xe, ye)) return 0.0;
  return xe.getAngle();
}

void GeoTIFFUtils::getScales(double& x, double& y) {
  x = 1.0;
  y = 1.0;
  if (hasScale_) {
    x = std::fabs(scale_[0]);
    y = std::fabs(scale_[1]);
    return;
  }
  Oxel::Vector2d xe, ye;
  // Each edge spans the whole image, so its length is divided by the pixel count: 500 model units
  // over 100 columns give 5. The size checks keep the division from zero.
  if (hasTransform_ && width_ > 0 && height_ > 0 && getEdgeVectors(xe, ye)) {
    x = std::fabs(xe.getLength() / width_);
    y = std::fabs(ye.getLength() / height_);
  }
}

bool GeoTIFFUtils::getHorizontalUnits(int& unitCode) {
  int epsg = 0;
  if (csKnown_) {
    // A unit key in the file wins, then the unit known for the code, then a default. Code 4326
    // without a key asks geographicCsUnit, and a 0 from there becomes 9102, the EPSG degree.
    if (csCode_ >= 4000 && csCode_ <= 4999) {
      if (!keyShort(GeogAngularUnitsGeoKey, epsg)) {
        epsg = geographicCsUnit(csCode_);
        if (epsg == 0) epsg = 9102;
      }
    } else if (isProjectedCsCode(csCode_)) {
      if (!keyShort(ProjLinearUnitsGeoKey, epsg)) {
        epsg = projectedCsUnit(csCode_);
        // The projected default is 9001, the EPSG metre.
        if (epsg == 0) epsg = 9001;
      }
    } else if (csCode_ == KvUserDefined) {
      epsg = defnRead_ ? defn_->UOMLength : 0;
    }
  } else if (defnRead_) {
    epsg = defn_->UOMLength;
  }
  // Zero stands for no unit found, as for a code outside both ranges; unitCode is then untouched.
  if (epsg == 0) return false;
  unitCode = epsgUnitToUnitCode(epsg);
  return true;
}

bool GeoTIFFUtils::getVerticalUnits(int& unitCode) {
  int epsg = 0;
  if (!keyShort(VerticalUnitsGeoKey, epsg) || epsg == 0) return false;
  unitCode = epsgUnitToUnitCode(epsg);
  return true;
}

bool GeoTIFFUtils::getCsCode(int& code) const {
  if (!csKnown_) return false;
  code = csCode_;
  return true;
}

bool GeoTIFFUtils::getCsName(std::string& name) const {
  if (!csNameKnown_) return false;
  name = csName_;
  return true;
}

bool GeoTIFFUtils::getVerticalCsType(int& code) { return keyShort(VerticalCSTypeGeoKey, code); }

bool GeoTIFFUtils::getRasterType(int& type) {
  int value = 0;
  if (!keyShort(GTRasterTypeGeoKey, value) || (value != 1 && value != 2)) return false;
  type = value;
  return true;
}

bool GeoTIFFUtils::getCitation(std::string& citation) {
  if (!gtif_) return false;
  // Room for 1024 characters and the terminator; zero filling keeps the text terminated.
  char text[1025] = {};
  if (GTIFKeyGetASCII(gtif_, GTCitationGeoKey, text, sizeof text) <= 0) return false;
  citation = text;
  return !citation.empty();
}

void GeoTIFFUtils::setRotationAngle(double radians) {
  rotation_ = radians;
  rotationSet_ = true;
}
void GeoTIFFUtils::setScales(double x, double y) {
  scaleX_ = x;
  scaleY_ = y;
  scalesSet_ = true;
}
void GeoTIFFUtils::setHorizontalUnits(int unitCode) {
  units_ = unitCode;
  unitsSet_ = true;
}
void GeoTIFFUtils::setVerticalUnits(int unitCode) {
  verticalUnits_ = unitCode;
  verticalUnitsSet_ = true;
}
// csCode_ may already hold a code read by init, as units_ may hold a unit. The flag marks the
// value as set by the caller, and only then is it written.
void GeoTIFFUtils::setCsCode(int code) {
  csCode_ = code;
  csSet_ = true;
}
void GeoTIFFUtils::setVerticalCsType(int code) {
  verticalCs_ = code;
  verticalCsSet_ = true;
}
void GeoTIFFUtils::setRasterType(int type) {
  rasterType_ = type;
  rasterSet_ = true;
}
void GeoTIFFUtils::setCitation(const std::string& citation) {
  citation_ = citation;
  citationSet_ = true;
}
// The point is the model position of the image's lower-left corner, and setting it is what enables
// writeGeoKeys.
void GeoTIFFUtils::setTiePoint(double x, double y, double z) {
  tie_[0] = x;
  tie_[1] = y;
  tie_[2] = z;
  tiePointSet_ = true;
}

void GeoTIFFUtils::writeGeoKeys() {
  if (!tiePointSet_ || !gtif_ || !tif_) return;
  const double h = height_;
  const double sx = scaleX_, sy = scaleY_, t = rotation_;
  const double X = tie_[0], Y = tie_[1], Z = tie_[2];
  if (t != 0.0) {
    // The last column moves the tie point up the rotated y edge to raster (0, 0). With t = pi/2,
    // both scales 2, height 100 and tie (1000, 500), it is (800, 500); each row down adds (2, 0),
    // so row 100 is back at the tie point.
    const double matrix[16] = {sx * std::cos(t), sy * std::sin(t), 0, X + sy * h * std::cos(t + std::numbers::pi / 2),
                               sx * std::sin(t), -sy * std::cos(t), 0, Y + sy * h * std::sin(t + std::numbers::pi / 2),
                               0, 0, 1, Z,
                               0, 0, 0, 1};
    TIFFSetField(tif_, TIFFTAG_GEOTRANSMATRIX, 16, matrix);
  } else {
    // Raster (0, 0) is the top, so the height is added: tie y 500, height 100 and scale 2 give
    // 700.
    const double tie[6] = {0, 0, 0, X, Y + h * sy, Z};
    const double scale[3] = {sx, sy, 0};
    TIFFSetField(tif_, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif_, TIFFTAG_GEOPIXELSCALE, 3, scale);
  }
  GTIFKeySet(gtif_, GTRasterTypeGeoKey, TYPE_SHORT, 1, rasterType_ == 2 ? 2 : 1);
  // This looks at the code even if it was only read, so the unit key below fits the system already
  // in the file.
  const bool geographic = csCode_ >= 4000 && csCode_ <= 4999;
  if (csSet_ && geographic) {
    GTIFKeySet(gtif_, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
    GTIFKeySet(gtif_, GeographicTypeGeoKey, TYPE_SHORT, 1, csCode_);
  } else if (csSet_ && isProjectedCsCode(csCode_)) {
    GTIFKeySet(gtif_, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    GTIFKeySet(gtif_, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, csCode_);
  }
  if (verticalCsSet_) GTIFKeySet(gtif_, VerticalCSTypeGeoKey, TYPE_SHORT, 1, verticalCs_);
  if (citationSet_ && !citation_.empty())
    GTIFKeySet(gtif_, GTCitationGeoKey, TYPE_ASCII, 0, citation_.c_str());
  if (unitsSet_)
    GTIFKeySet(gtif_, geographic ? GeogAngularUnitsGeoKey : ProjLinearUnitsGeoKey, TYPE_SHORT, 1,
               unitCodeToEpsgUnit(units_));
  if (verticalUnitsSet_)
    GTIFKeySet(gtif_, VerticalUnitsGeoKey, TYPE_SHORT, 1, unitCodeToEpsgUnit(verticalUnits_));
  // The GTIFKeySet calls change keys in memory; this call hands them to the TIFF handle as tags.
  GTIFWriteKeys(gtif_);
}
