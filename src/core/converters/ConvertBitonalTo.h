#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Bitonal rows to RGB (kind 1), a two-entry palette (kind 2) or gray (kind 3).
class ConvertBitonalTo : public ModelConverter {
 public:
  ConvertBitonalTo(RowProviderInterface* input, DataModelType kind);
  ~ConvertBitonalTo() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
  RgbaColor colors_[2] = {};
};

}  // namespace Oxel
