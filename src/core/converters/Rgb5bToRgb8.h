#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// 16-bit RGB rows to 32-bit RGB, in the input model's own channel order.
class Rgb5bToRgb8 : public ModelConverter {
 public:
  explicit Rgb5bToRgb8(RowProviderInterface* input);
  ~Rgb5bToRgb8() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  PixelType order_ = PixelTypeBgr;
  PackedLayout layout_ = PackedLayout555;
};

}  // namespace Oxel
