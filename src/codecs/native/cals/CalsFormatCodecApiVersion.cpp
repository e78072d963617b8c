/*
 * Reports interface version 6.0 through a function-local static that is built on the first call to
 * instance().
 */
#include "codecs/native/cals/CalsFormatCodecApiVersion.h"

CalsFormatCodecApiVersion::~CalsFormatCodecApiVersion() = default;

int CalsFormatCodecApiVersion::getApiMajor() const { return 6; }

int CalsFormatCodecApiVersion::getApiMinor() const { return 0; }

CalsFormatCodecApiVersion& CalsFormatCodecApiVersion::instance() {
  static CalsFormatCodecApiVersion version;
  return version;
}
