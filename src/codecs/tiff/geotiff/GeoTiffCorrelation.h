#pragma once

#include <tiffio.h>

#include "oxel/FormatCodecGeoCorrelation.h"
#include "oxel/StringBuffer.h"

class TiffFormatCodec;

// The georeferencing of a TIFF directory's GeoTIFF tags as a correlation:
// origin (lower-left corner, or upper-left for y-flipped images), pixel
// size, rotation, units, coordinate-system code and name, and the four
// model-space corners.
class GeoTiffCorrelation : public Oxel::FormatCodecGeoCorrelation {
 public:
  GeoTiffCorrelation(TIFF* handle, bool writeSide);
  GeoTiffCorrelation(TIFF* handle, const Oxel::StringBuffer& folder, bool writeSide);
  GeoTiffCorrelation(const GeoTiffCorrelation& other);
  ~GeoTiffCorrelation() override;
  GeoTiffCorrelation* clone() const override;

  bool hasCoordinateSystem() const override;
  void getCoordinateSystemName(Oxel::StringBuffer& out) const override;
  void getTopLeftCorner(double& x, double& y) const;
  void getTopRightCorner(double& x, double& y) const;
  void getBottomLeftCorner(double& x, double& y) const;
  void getBottomRightCorner(double& x, double& y) const;
  bool isGeoreferenced() const { return georeferenced_; }

  // Reads the handle's current directory; reading never changes it.
  void readGeoKeys(TIFF* handle, bool writeSide);
  // Writes the correlation as GeoTIFF tags and keys; the answer is false.
  bool writeGeoKeys(TIFF* handle);

 private:
  Oxel::AsciiStringBuffer csName_{""};
  Oxel::StringBuffer folder_;
  double corners_[8] = {};  // top-left, top-right, bottom-left, bottom-right
  bool georeferenced_ = false;
};

// A new correlation of the handle's current directory; with a TIFF codec the
// table folder is the codec's.
GeoTiffCorrelation* createGeoTiffCorrelation(TIFF* handle, TiffFormatCodec* codec, bool writeSide);
