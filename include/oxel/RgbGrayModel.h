#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/RgbModel.h"

namespace Oxel {

// 8-bit gray levels, each with its own opacity (all opaque when built).
class OXEL_API RgbGrayModel : public RgbModel {
 public:
  RgbGrayModel();
  ~RgbGrayModel() override;

  PixelType getPixelType() const override;
  DataModel* clone() const override;

  // The low 8 bits of the level select the entry.
  std::uint8_t getAlpha(int level) const;
  void setAlpha(int level, std::uint8_t alpha);
  void setTransparent(int level);

  bool canConvertTo(const ColorModelInterface* target) const override;
  RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                          RowProviderInterface* input) const override;
  bool canConvertFrom(const ColorModelInterface* source) const override;
  RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                            RowProviderInterface* input) const override;

 protected:
  // For BitonalModel.
  RgbGrayModel(DataModelType modelType, DataType dataType);

 private:
  std::uint8_t alpha_[256];
};

}  // namespace Oxel
