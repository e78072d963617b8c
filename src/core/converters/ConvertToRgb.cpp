/*
 * Maps palette, gray or 1-bit input to 32-bit colours through one table, filled at construction
 * according to kind. Once it is filled, palette and gray rows need no separate handling; only
 * bitonal rows have to be unpacked first.
 */
#include "core/converters/ConvertToRgb.h"

#include <algorithm>
#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertToRgb::ConvertToRgb(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const DataModel* model = connect(input, nullptr);
  bool usable = false;
  if (model && model->getDataModelType() == kind) {
    if (kind == DataModelTypePalette) {
      if (const auto* palette = dynamic_cast<const RgbPaletteModel*>(model)) {
        // All 256 entries are taken, so that any index byte finds a colour whatever the palette's
        // count.
        std::copy(palette->getEntryTable(), palette->getEntryTable() + 256, colors_);
        usable = true;
      }
    } else if (kind == DataModelTypeGray) {
      if (const auto* gray = dynamic_cast<const RgbGrayModel*>(model)) {
        for (int g = 0; g < 256; ++g) colors_[g] = grayColor(*gray, g);
        usable = true;
      }
    } else if (kind == DataModelTypeBitonal) {
      if (const auto* bitonal = dynamic_cast<const BitonalModel*>(model)) {
        bitonalColors(*bitonal, colors_);
        // Any non-zero bitonal value means a set pixel.
        std::fill(colors_ + 2, colors_ + 256, colors_[1]);
        usable = true;
      }
    }
  }
  finish(RgbModel(32), usable, true);
}

ConvertToRgb::~ConvertToRgb() = default;

void ConvertToRgb::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  if (kind_ == DataModelTypeBitonal) {
    unpackBits(in, width_,
               [&](int x, unsigned bit) { std::memcpy(row + 4 * x, &colors_[bit].value, 4); });
  } else {
    for (int x = 0; x < width_; ++x) std::memcpy(row + 4 * x, &colors_[in[x]].value, 4);
  }
}

void ConvertToRgb::translatePixelValue(PixelValue& value) {
  // One lookup serves every kind because the whole table is filled: a bitonal value of 128 reads
  // colors_[128], which holds the colour of bit 1.
  if (value.tag != PixelTypeRgb) setPixelValue(value, PixelTypeRgb, colors_[value.value[0]].value);
}

}  // namespace Oxel
