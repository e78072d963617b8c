#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// The SampleFormat of the pixels. It has no operations of its own: codec
// subclasses read the values.
class OXEL_API FormatCodecSampleFormatProperty : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecSampleFormatProperty(int sampleFormat);
  FormatCodecSampleFormatProperty(const FormatCodecSampleFormatProperty& other);
  ~FormatCodecSampleFormatProperty() override;
  FormatCodecSampleFormatProperty* clone() const override;

 protected:
  std::int32_t value_;
  std::int32_t defaultValue_;
};

}  // namespace Oxel
