#pragma once

#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"
#include "oxel/Export.h"

namespace Oxel {

// RGB in 32-bit storage, one RgbaColor word per pixel; 24 bits per pixel
// when the alpha byte carries no meaning.
class OXEL_API RgbModel : public DataModel, public ColorModelInterface {
 public:
  RgbModel();  // 32 bits
  // A bit count other than 24 or 32 becomes 32.
  explicit RgbModel(int bitsPerPixel);
  ~RgbModel() override;

  PixelType getPixelType() const override;
  DataModel* clone() const override;

  bool canConvertTo(const ColorModelInterface* target) const override;
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override;
  bool canConvertFrom(const ColorModelInterface* source) const override;
  RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                            RowProviderInterface* input) const override;

 protected:
  // For the derived colour models: bits per pixel from the data type, or given.
  RgbModel(DataModelType modelType, DataType dataType);
  RgbModel(DataModelType modelType, DataType dataType, int bitsPerPixel);

 private:
  PixelType pixelType_ = PixelTypeRgb;
};

}  // namespace Oxel
