/*
 * Reports interface version 6.0 through one shared object, built on the first call of instance.
 */
#include "codecs/native/gif/GifFormatCodecApiVersion.h"

GifFormatCodecApiVersion::~GifFormatCodecApiVersion() = default;

int GifFormatCodecApiVersion::getApiMajor() const { return 6; }

int GifFormatCodecApiVersion::getApiMinor() const { return 0; }

GifFormatCodecApiVersion& GifFormatCodecApiVersion::instance() {
  static GifFormatCodecApiVersion version;
  return version;
}
