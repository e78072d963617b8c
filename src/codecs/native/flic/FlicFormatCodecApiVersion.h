#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version FlicFormatCodec was written against: 6.0.
class FlicFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~FlicFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static FlicFormatCodecApiVersion& instance();
};
