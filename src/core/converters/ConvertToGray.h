#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// RGB (kind 1), palette (kind 2) or bitonal (kind 4) rows to 8-bit gray.
class ConvertToGray : public ModelConverter {
 public:
  ConvertToGray(RowProviderInterface* input, DataModelType kind);
  ~ConvertToGray() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
  std::uint8_t levels_[256] = {};
};

}  // namespace Oxel
