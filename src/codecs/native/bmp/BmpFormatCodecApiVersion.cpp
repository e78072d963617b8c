/*
 * Reports interface version 6.0 through one static object, built on the first instance() call and
 * shared by later callers.
 */
#include "codecs/native/bmp/BmpFormatCodecApiVersion.h"

BmpFormatCodecApiVersion::~BmpFormatCodecApiVersion() = default;

int BmpFormatCodecApiVersion::getApiMajor() const { return 6; }

int BmpFormatCodecApiVersion::getApiMinor() const { return 0; }

BmpFormatCodecApiVersion& BmpFormatCodecApiVersion::instance() {
  static BmpFormatCodecApiVersion version;
  return version;
}
