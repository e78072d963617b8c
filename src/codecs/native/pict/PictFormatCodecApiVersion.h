#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version PictFormatCodec was written against: 6.0.
class PictFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~PictFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static PictFormatCodecApiVersion& instance();
};
