/*
 * Writes each bit of a 1-bit row as one of two ready-made 16-bit words, which translatePixelValue
 * uses as well.
 */
#include "core/converters/ConvertToRgb5b.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertToRgb5b::ConvertToRgb5b(RowProviderInterface* input) {
  const DataModel* model = connect(input, nullptr);
  const auto* bitonal = dynamic_cast<const BitonalModel*>(model);
  const bool usable = bitonal && model->getDataModelType() == DataModelTypeBitonal;
  const BitonalModel opaque;
  const BitonalModel& alphas = usable ? *bitonal : opaque;
  // One bit is left for alpha, so any non-zero alpha counts as opaque: alpha 1 gives 0x8000 for
  // black and 0xffff for white, alpha 0 gives 0 and 0x7fff.
  values_[0] = alphas.getAlpha(0) != 0 ? 0x8000 : 0;
  values_[1] = alphas.getAlpha(1) != 0 ? 0xffff : 0x7fff;
  finish(RgbModel5b(PixelTypeBgr, PackedLayout555), usable, true);
}

ConvertToRgb5b::~ConvertToRgb5b() = default;

void ConvertToRgb5b::convertRow(DataBuffer& out) {
  std::uint8_t* row = out.getData();
  unpackBits(readInputRow(), width_,
             [&](int x, unsigned bit) { std::memcpy(row + 2 * x, &values_[bit], 2); });
}

void ConvertToRgb5b::translatePixelValue(PixelValue& value) {
  // RGB values and values already in the output's terms stay as they are.
  if (value.tag == PixelTypeRgb || value.tag == PixelTypeBgr) return;
  setPixelValue(value, PixelTypeBgr, values_[value.value[0] != 0 ? 1 : 0]);
}

}  // namespace Oxel
