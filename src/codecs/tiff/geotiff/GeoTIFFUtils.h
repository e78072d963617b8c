#pragma once

#include <geo_normalize.h>
#include <geotiff.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "oxel/StringBuffer.h"
#include "oxel/Vector2d.h"
#include "runtime/StaticLockGuard.h"

// GeoTIFF tags and keys of a libtiff handle's current directory, read
// through libgeotiff; on the write side the values set are written as tags
// and keys when the object goes (only once a tie point was set). Each object
// holds the process-wide GeoTIFF lock for its whole life: never make two in
// one thread at once.
class GeoTIFFUtils {
 public:
  GeoTIFFUtils(TIFF* handle, bool writeOnDestroy);
  GeoTIFFUtils(TIFF* handle, const Oxel::StringBuffer& folder, bool writeOnDestroy);
  virtual ~GeoTIFFUtils();
  GeoTIFFUtils(const GeoTIFFUtils&) = delete;
  GeoTIFFUtils& operator=(const GeoTIFFUtils&) = delete;

  bool hasGeoTiffTags() const;
  bool isGeoreferenced() const;
  bool isXFlipped();
  bool isYFlipped();
  // x edge: raster (width, 0) - (0, 0) in model space; y edge: (0, height) - (0, 0).
  bool getEdgeVectors(Oxel::Vector2d& xEdge, Oxel::Vector2d& yEdge);
  // Model-space corners: top-left, top-right, bottom-left, bottom-right.
  bool getCornerPoints(double corners[8]);
  double getRotationAngle();
  void getScales(double& x, double& y);
  bool getHorizontalUnits(int& unitCode);
  bool getVerticalUnits(int& unitCode);
  bool getCsCode(int& code) const;
  bool getCsName(std::string& name) const;
  bool getVerticalCsType(int& code);
  bool getRasterType(int& type);
  bool getCitation(std::string& citation);

  void setRotationAngle(double radians);
  void setScales(double x, double y);
  void setHorizontalUnits(int unitCode);
  void setVerticalUnits(int unitCode);
  void setCsCode(int code);
  void setVerticalCsType(int code);
  void setRasterType(int type);
  void setCitation(const std::string& citation);
  void setTiePoint(double x, double y, double z);

 private:
  void init();
  void readGeoTags();
  bool toModel(double& x, double& y) const;
  bool keyShort(int key, int& value) const;
  void writeGeoKeys();

  TIFF* tif_;
  StaticLockGuard lock_;
  GTIF* gtif_ = nullptr;
  void* proj_ = nullptr;
  GTIFDefn* defn_ = nullptr;
  bool defnRead_ = false;
  bool writeOnDestroy_;
  bool hasScale_ = false, hasTiePoints_ = false, hasTransform_ = false, hasKeys_ = false;
  double scale_[3] = {};
  std::vector<double> tiePoints_;
  double transform_[16] = {};
  int modelType_ = 0;
  bool geocentric_ = false;
  double width_ = 0, height_ = 0;
  // Set values for writing.
  bool rotationSet_ = false, scalesSet_ = false, unitsSet_ = false, verticalUnitsSet_ = false;
  bool csSet_ = false, verticalCsSet_ = false, rasterSet_ = false, citationSet_ = false;
  bool tiePointSet_ = false;
  double rotation_ = 0, scaleX_ = 1, scaleY_ = 1;
  int units_ = 0, verticalUnits_ = 0, csCode_ = 0, verticalCs_ = 0, rasterType_ = 0;
  bool csKnown_ = false;
  std::string csName_;
  bool csNameKnown_ = false;
  std::string citation_;
  double tie_[3] = {};
};
