/*
 * Looks up each index byte in a table filled at construction, giving gray levels or 32-bit
 * colours. Only the table that kind needs is filled, and convertRow and translatePixelValue test
 * kind_ the same way to pick it.
 */
#include "core/converters/ConvertPaletteTo.h"

#include <algorithm>
#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertPaletteTo::ConvertPaletteTo(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const DataModel* model = connect(input, nullptr);
  const auto* palette = dynamic_cast<const RgbPaletteModel*>(model);
  const bool usable = palette && model->getDataModelType() == DataModelTypePalette;
  // Gray output reads only the levels, every other kind only the colours.
  if (kind == DataModelTypeGray) {
    RgbGrayModel gray;
    if (usable) paletteGray(*palette, levels_, gray);
    finish(gray, usable, true);
  } else {
    const int count = usable ? palette->getEntryCount() : 0;
    // The whole table is copied, not just the counted entries, because convertRow indexes it with
    // raw bytes and never compares them with the count.
    if (usable) std::copy(palette->getEntryTable(), palette->getEntryTable() + 256, colors_);
    bool allOpaque = true;
    // Entries past the count have no say in the depth: a count of 2 with alphas 255 and 128 gives
    // 32.
    for (int i = 0; i < count; ++i) allOpaque = allOpaque && colors_[i].alpha() == 255;
    finish(RgbModel(allOpaque ? 24 : 32), usable && kind == DataModelTypeRgb, true);
  }
}

ConvertPaletteTo::~ConvertPaletteTo() = default;

void ConvertPaletteTo::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  if (kind_ == DataModelTypeGray) {
    for (int x = 0; x < width_; ++x) row[x] = levels_[in[x]];
  } else {
    for (int x = 0; x < width_; ++x) std::memcpy(row + 4 * x, &colors_[in[x]].value, 4);
  }
}

void ConvertPaletteTo::translatePixelValue(PixelValue& value) {
  if (value.tag != PixelTypePalette) return;
  const std::uint8_t index = value.value[0];
  if (kind_ == DataModelTypeGray) {
    setPixelValue(value, PixelTypeGray, levels_[index]);
  } else {
    setPixelValue(value, PixelTypeRgb, colors_[index].value);
  }
}

}  // namespace Oxel
