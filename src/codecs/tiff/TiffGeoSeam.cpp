#include "codecs/tiff/TiffGeoSeam.h"

TiffGeoFlips readGeoTiffFlips(TIFF*) { return TiffGeoFlips{}; }

Oxel::FormatCodecCorrelation* readGeoTiffCorrelation(TIFF*, TiffFormatCodec*) { return nullptr; }
