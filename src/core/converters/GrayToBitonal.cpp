/*
 * Packs gray rows into 1-bit rows at a fixed threshold, which packBits and translatePixelValue
 * must share.
 */
#include "core/converters/GrayToBitonal.h"

#include "oxel/ColorModels.h"

namespace Oxel {

GrayToBitonal::GrayToBitonal(RowProviderInterface* input) {
  const RgbGrayModel wanted;
  const DataModel* model = connect(input, &wanted);
  const auto* gray = dynamic_cast<const RgbGrayModel*>(model);
  const bool usable = gray && model->getDataModelType() == DataModelTypeGray;
  BitonalModel output;
  // The output keeps its default alphas when the input is unusable; otherwise bits 0 and 1 take
  // those of levels 0 and 255, the ends of the range.
  if (usable) {
    output.setAlpha(0, gray->getAlpha(0));
    output.setAlpha(1, gray->getAlpha(255));
  }
  finish(output, usable, true);
}

GrayToBitonal::~GrayToBitonal() = default;

void GrayToBitonal::convertRow(DataBuffer& out) { packBits(readInputRow(), width_, out.getData()); }

void GrayToBitonal::translatePixelValue(PixelValue& value) {
  if (value.tag == PixelTypeGray)
    setPixelValue(value, PixelTypeBitonal, value.value[0] >= 128 ? 1 : 0);
}

}  // namespace Oxel
