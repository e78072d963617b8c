#pragma once

#include "oxel/FormatCodecApiVersionInterface.h"

// The codec-interface version TiffFormatCodec was written against: 6.0.
class TiffFormatCodecApiVersion : public Oxel::FormatCodecApiVersionInterface {
 public:
  ~TiffFormatCodecApiVersion() override;
  int getApiMajor() const override;
  int getApiMinor() const override;

  static TiffFormatCodecApiVersion& instance();
};
