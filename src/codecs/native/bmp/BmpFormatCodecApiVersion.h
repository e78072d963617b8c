#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version BmpFormatCodec was written against: 6.0.
class BmpFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~BmpFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static BmpFormatCodecApiVersion& instance();
};
