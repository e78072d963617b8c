#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version GifFormatCodec was written against: 6.0.
class GifFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~GifFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static GifFormatCodecApiVersion& instance();
};
