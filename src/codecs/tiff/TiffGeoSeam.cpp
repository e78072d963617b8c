/*
 * Lets TIFF frames ask for georeferencing without including the GeoTIFF classes themselves; both
 * functions pass the caller's handle straight on.
 */
#include "codecs/tiff/TiffGeoSeam.h"

#include "codecs/tiff/geotiff/GeoTIFFUtils.h"
#include "codecs/tiff/geotiff/GeoTiffCorrelation.h"

TiffGeoFlips readGeoTiffFlips(TIFF* handle) {
  TiffGeoFlips flips;
  GeoTIFFUtils utils(handle, false);
  flips.georeferenced = utils.isGeoreferenced();
  // Without georeferencing the flips are not queried and both stay false.
  if (flips.georeferenced) {
    flips.xFlipped = utils.isXFlipped();
    flips.yFlipped = utils.isYFlipped();
  }
  return flips;
}

Oxel::FormatCodecCorrelation* readGeoTiffCorrelation(TIFF* handle, TiffFormatCodec* codec) {
  return createGeoTiffCorrelation(handle, codec, false);
}
