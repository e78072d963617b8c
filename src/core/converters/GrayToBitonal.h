#pragma once

#include "core/converters/ModelConverter.h"

namespace Oxel {

// Gray rows to bitonal: a level of 128 or more gives bit 1.
class GrayToBitonal : public ModelConverter {
 public:
  explicit GrayToBitonal(RowProviderInterface* input);
  ~GrayToBitonal() override;

  void translatePixelValue(PixelValue& value) override;

 private:
  void convertRow(DataBuffer& out) override;
};

}  // namespace Oxel
