/*
 * Tries a plain-data colour model against a fixed list of standard models and wraps the rows in a
 * converter to the first that fits.
 */
#include "transforms/StandardModel.h"

#include "oxel/ColorModels.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

RowProviderInterface* convertToStandardModel(RowProviderInterface* provider) {
  if (!provider) return nullptr;
  const DataModel* model = provider->getDataModel();
  if (!model || model->getDataModelType() != DataModelTypePlain) return provider;
  const auto* colors = dynamic_cast<const ColorModelInterface*>(model);
  if (!colors) return provider;
  const BitonalModel bitonal;
  const RgbGrayModel gray;
  const RgbPaletteModel palette(256);
  const RgbModel rgb32(32);
  const ColorModelInterface* standards[] = {&bitonal, &gray, &palette, &rgb32};
  // The array's order is the preference: a model that converts to both bitonal and gray becomes
  // bitonal.
  for (const ColorModelInterface* target : standards)
    if (colors->canConvertTo(target)) return colors->createConverterTo(target, provider);
  return provider;
}

}  // namespace Oxel
