/*
 * Describes one-bit images as a special case of the gray model, with the createConverter methods
 * repeating the kind test of their canConvert partners before they wrap the input rows.
 */
#include "oxel/BitonalModel.h"

#include "core/converters/ConvertBitonalTo.h"
#include "core/converters/GrayToBitonal.h"
#include "core/models/ColorModelKind.h"

namespace Oxel {

BitonalModel::BitonalModel() : RgbGrayModel(DataModelTypeBitonal, DataType1Bit) {}

BitonalModel::~BitonalModel() = default;

PixelType BitonalModel::getPixelType() const { return PixelTypeBitonal; }

DataModel* BitonalModel::clone() const {
  // The base constructor sets each level's alpha to 255, and one bit can hold just levels 0 and 1,
  // so those two are the ones to carry over.
  auto* copy = new BitonalModel();
  copy->setAlpha(0, getAlpha(0));
  copy->setAlpha(1, getAlpha(1));
  return copy;
}

bool BitonalModel::canConvertTo(const ColorModelInterface* target) const {
  const int kind = colorModelKind(target);
  // Relies on the enumerator order: a new kind placed between the two bounds would be accepted
  // here and in createConverterTo.
  return kind >= DataModelTypeRgb && kind <= DataModelTypeGray;
}

RowProviderInterface* BitonalModel::createConverterTo(const ColorModelInterface* target,
                                                      RowProviderInterface* input) const {
  const int kind = colorModelKind(target);
  if (kind >= DataModelTypeRgb && kind <= DataModelTypeGray)
    return new ConvertBitonalTo(input, static_cast<DataModelType>(kind));
  return input;
}

bool BitonalModel::canConvertFrom(const ColorModelInterface* source) const {
  return colorModelKind(source) == DataModelTypeGray;
}

RowProviderInterface* BitonalModel::createConverterFrom(const ColorModelInterface* source,
                                                        RowProviderInterface* input) const {
  if (colorModelKind(source) == DataModelTypeGray) return new GrayToBitonal(input);
  return input;
}

}  // namespace Oxel
