#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Gray (kind 3) or bitonal (kind 4) rows to palette indices.
class ConvertToPalette : public ModelConverter {
 public:
  ConvertToPalette(RowProviderInterface* input, DataModelType kind);
  ~ConvertToPalette() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;

  DataModelType kind_;
};

}  // namespace Oxel
