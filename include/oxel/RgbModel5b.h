#pragma once

#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"
#include "oxel/Export.h"

namespace Oxel {

// 16-bit RGB pixels with 5-bit channels (6-bit green in layout 2). The order
// says where red lies: PixelType 9 in the low bits, 10 in the high bits.
class OXEL_API RgbModel5b : public DataModel, public ColorModelInterface {
 public:
  // An order other than 9 or 10 throws the root exception.
  RgbModel5b(PixelType order, PackedLayout layout);
  ~RgbModel5b() override;

  PixelType getPixelType() const override;
  SampleFormat getSampleFormat() const override;
  PackedLayout getPackedLayout() const override;
  DataModel* clone() const override;

  bool canConvertTo(const ColorModelInterface* target) const override;
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override;
  bool canConvertFrom(const ColorModelInterface* source) const override;
  RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                            RowProviderInterface* input) const override;

 private:
  PixelType order_;
  PackedLayout layout_;
};

}  // namespace Oxel
