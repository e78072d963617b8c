#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Palette, gray or bitonal rows to 32-bit RGB through a table of 256 colours.
class ConvertToRgb : public ModelConverter {
 public:
  ConvertToRgb(RowProviderInterface* input, DataModelType kind);
  ~ConvertToRgb() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
  RgbaColor colors_[256] = {};
};

}  // namespace Oxel
