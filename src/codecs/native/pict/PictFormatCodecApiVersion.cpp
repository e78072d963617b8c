/*
 * Answers version queries with 6.0 from a single static object, constructed when instance() is
 * first called.
 */
#include "codecs/native/pict/PictFormatCodecApiVersion.h"

PictFormatCodecApiVersion::~PictFormatCodecApiVersion() = default;

int PictFormatCodecApiVersion::getApiMajor() const { return 6; }

int PictFormatCodecApiVersion::getApiMinor() const { return 0; }

PictFormatCodecApiVersion& PictFormatCodecApiVersion::instance() {
  static PictFormatCodecApiVersion version;
  return version;
}
