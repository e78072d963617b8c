#pragma once

#include "oxel/Export.h"
#include "oxel/RgbGrayModel.h"

namespace Oxel {

// 1-bit pixels, eight per byte with the first in the most significant bit.
// Alpha entries 0 and 1 are the opacity of the pixel values 0 and 1.
class OXEL_API BitonalModel : public RgbGrayModel {
 public:
  BitonalModel();
  ~BitonalModel() override;

  PixelType getPixelType() const override;
  DataModel* clone() const override;

  bool canConvertTo(const ColorModelInterface* target) const override;
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override;
  bool canConvertFrom(const ColorModelInterface* source) const override;
  RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                            RowProviderInterface* input) const override;
};

}  // namespace Oxel
