#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Palette rows to RGB (kind 1) or gray (kind 3).
class ConvertPaletteTo : public ModelConverter {
 public:
  ConvertPaletteTo(RowProviderInterface* input, DataModelType kind);
  ~ConvertPaletteTo() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
  RgbaColor colors_[256] = {};
  std::uint8_t levels_[256] = {};
};

}  // namespace Oxel
