/*
 * Produces palette indices from 1-bit or gray rows, together with the palette that gives them
 * meaning. Bits are unpacked from the separate input row, whereas gray rows pass through
 * unchanged, because entry g of the ramp is gray level g.
 */
#include "core/converters/ConvertToPalette.h"

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertToPalette::ConvertToPalette(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const DataModel* model = connect(input, nullptr);
  if (kind == DataModelTypeBitonal) {
    const auto* bitonal = dynamic_cast<const BitonalModel*>(model);
    // Opaque black and white stand in when the cast fails, so finish still has a palette to set
    // up.
    RgbaColor colors[2] = {RgbaColor(0xff000000u), RgbaColor(0xffffffffu)};
    if (bitonal) bitonalColors(*bitonal, colors);
    finish(RgbPaletteModel(2, colors), bitonal && model->getDataModelType() == kind, true);
  } else {
    // The opaque gray ramp; the gray alphas are not carried.
    RgbaColor ramp[256];
    for (int g = 0; g < 256; ++g) ramp[g] = RgbaColor(g, g, g, 255);
    // The type is compared as well as the cast, since a BitonalModel also serves as an
    // RgbGrayModel (see bitonalColors) and its packed bits are not indices.
    const bool usable = kind == DataModelTypeGray && dynamic_cast<const RgbGrayModel*>(model) &&
                        model->getDataModelType() == DataModelTypeGray;
    finish(RgbPaletteModel(256, ramp), usable, false);
  }
}

ConvertToPalette::~ConvertToPalette() = default;

void ConvertToPalette::convertRow(DataBuffer& out) {
  if (kind_ == DataModelTypeBitonal) {
    std::uint8_t* row = out.getData();
    unpackBits(readInputRow(), width_,
               [&](int x, unsigned bit) { row[x] = static_cast<std::uint8_t>(bit); });
  } else {
    source().getNextRow(out);  // levels serve as indices
  }
}

void ConvertToPalette::translatePixelValue(PixelValue& value) {
  if (value.tag == PixelTypePalette) return;
  if (kind_ == DataModelTypeBitonal) {
    setPixelValue(value, PixelTypePalette, value.value[0] != 0 ? 1 : 0);
  } else {
    setPixelValue(value, PixelTypePalette, value.value[0]);
  }
}

}  // namespace Oxel
