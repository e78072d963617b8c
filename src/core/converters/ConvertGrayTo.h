#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Gray rows to RGB (kind 1), the gray-ramp palette (kind 2) or bitonal (kind 4).
class ConvertGrayTo : public ModelConverter {
 public:
  ConvertGrayTo(RowProviderInterface* input, DataModelType kind);
  ~ConvertGrayTo() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
  RgbaColor colors_[256] = {};
};

}  // namespace Oxel
