#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version JfifFormatCodec was written against: 6.0.
class JfifFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~JfifFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  // The codec's one version object.
  static JfifFormatCodecApiVersion& instance();
};
