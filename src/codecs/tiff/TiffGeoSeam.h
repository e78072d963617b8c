#pragma once

#include <tiffio.h>

namespace Oxel {
class FormatCodecCorrelation;
}
class TiffFormatCodec;

// What a TIFF frame asks of the GeoTIFF reader.
struct TiffGeoFlips {
  bool georeferenced = false;
  bool xFlipped = false;
  bool yFlipped = false;
};

// The flips of the current directory's georeferencing.
TiffGeoFlips readGeoTiffFlips(TIFF* handle);

// A new correlation of the current directory's GeoTIFF tags, or null.
Oxel::FormatCodecCorrelation* readGeoTiffCorrelation(TIFF* handle, TiffFormatCodec* codec);
