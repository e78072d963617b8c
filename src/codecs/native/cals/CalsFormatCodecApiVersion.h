#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version CalsFormatCodec was written against: 6.0.
class CalsFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~CalsFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static CalsFormatCodecApiVersion& instance();
};
