/*
 * Supplies fixed version numbers through one function-local static, built on the first call to
 * instance and shared by later calls.
 */
#include "codecs/jpeg/JfifFormatCodecApiVersion.h"

JfifFormatCodecApiVersion::~JfifFormatCodecApiVersion() = default;

int JfifFormatCodecApiVersion::getApiMajor() const { return 6; }

int JfifFormatCodecApiVersion::getApiMinor() const { return 0; }

JfifFormatCodecApiVersion& JfifFormatCodecApiVersion::instance() {
  static JfifFormatCodecApiVersion version;
  return version;
}
