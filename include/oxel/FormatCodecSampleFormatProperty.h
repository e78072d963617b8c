/*
 * Reports a pixel sample format to codec callers as a property; it declares a getter but no
 * setter, so the code is normally chosen at construction.
 */
#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// The SampleFormat of the pixels.
class OXEL_API FormatCodecSampleFormatProperty : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecSampleFormatProperty(int sampleFormat);
  FormatCodecSampleFormatProperty(const FormatCodecSampleFormatProperty& other);
  ~FormatCodecSampleFormatProperty() override;
  FormatCodecSampleFormatProperty* clone() const override;
  // The SampleFormat code.
  int getSampleFormat() const { return value_; }

 protected:
  std::int32_t value_;
  // Reachable by subclasses only, since no getter here returns it.
  std::int32_t defaultValue_;
};

}  // namespace Oxel
