#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// RGB (32-bit storage) to opaque 8-bit gray by luminance.
class RgbToGray : public ModelConverter {
 public:
  explicit RgbToGray(RowProviderInterface* input);
  ~RgbToGray() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;
};

}  // namespace Oxel
