/*
 * Reports interface version 6.0 through one shared object, which is built on the first call of
 * instance.
 */
#include "codecs/native/flic/FlicFormatCodecApiVersion.h"

FlicFormatCodecApiVersion::~FlicFormatCodecApiVersion() = default;

int FlicFormatCodecApiVersion::getApiMajor() const { return 6; }

int FlicFormatCodecApiVersion::getApiMinor() const { return 0; }

FlicFormatCodecApiVersion& FlicFormatCodecApiVersion::instance() {
  static FlicFormatCodecApiVersion version;
  return version;
}
