/*
 * Reports codec-interface version 6.0 through one shared object, built on the first call of
 * instance() and returned by reference afterwards.
 */
#include "codecs/tiff/TiffFormatCodecApiVersion.h"

TiffFormatCodecApiVersion::~TiffFormatCodecApiVersion() = default;

int TiffFormatCodecApiVersion::getApiMajor() const { return 6; }

int TiffFormatCodecApiVersion::getApiMinor() const { return 0; }

TiffFormatCodecApiVersion& TiffFormatCodecApiVersion::instance() {
  static TiffFormatCodecApiVersion version;
  return version;
}
