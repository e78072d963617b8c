#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// 16-bit RGB rows to opaque 8-bit gray.
class Rgb5bToGray : public ModelConverter {
 public:
  explicit Rgb5bToGray(RowProviderInterface* input);
  ~Rgb5bToGray() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  PixelType order_ = PixelTypeBgr;
  PackedLayout layout_ = PackedLayout555;
};

}  // namespace Oxel
