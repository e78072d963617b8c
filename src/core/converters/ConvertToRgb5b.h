#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Bitonal rows to 16-bit RGB (order 10, layout 5-5-5), bit 15 set for opaque pixels.
class ConvertToRgb5b : public ModelConverter {
 public:
  explicit ConvertToRgb5b(RowProviderInterface* input);
  ~ConvertToRgb5b() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  std::uint16_t values_[2] = {};
};

}  // namespace Oxel
