/*
 * Turns gray rows into RGB words, palette indices or packed bits, using a colour table built once
 * from the input model's alphas. For RGB and palette output the input writes straight into the
 * output row, while bitonal output goes through the separate input row. The last argument of
 * finish must therefore agree with the way convertRow reads for that kind.
 */
#include "core/converters/ConvertGrayTo.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertGrayTo::ConvertGrayTo(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const RgbGrayModel wanted;
  const DataModel* model = connect(input, &wanted);
  const auto* gray = dynamic_cast<const RgbGrayModel*>(model);
  const bool usable = gray && model->getDataModelType() == DataModelTypeGray;
  const RgbGrayModel opaque;
  const RgbGrayModel& levels = usable ? *gray : opaque;
  bool allOpaque = true;
  // All 256 levels count, used or not: a single alpha of 254 is enough to choose 32 over 24 below.
  for (int g = 0; g < 256; ++g) {
    colors_[g] = grayColor(levels, g);
    allOpaque = allOpaque && levels.getAlpha(g) == 255;
  }
  switch (kind) {
    case DataModelTypePalette: finish(RgbPaletteModel(256, colors_), usable, false); break;
    case DataModelTypeBitonal: {
      BitonalModel bitonal;
      // Only the alphas of levels 0 and 255 survive; a two-value model has no room for those
      // between.
      bitonal.setAlpha(0, levels.getAlpha(0));
      bitonal.setAlpha(1, levels.getAlpha(255));
      finish(bitonal, usable, true);
      break;
    }
    default:
      finish(RgbModel(allOpaque ? 24 : 32), usable && kind == DataModelTypeRgb, false);
      break;
  }
}

ConvertGrayTo::~ConvertGrayTo() = default;

void ConvertGrayTo::convertRow(DataBuffer& out) {
  switch (kind_) {
    case DataModelTypeRgb: {
      source().getNextRow(out);
      std::uint8_t* row = out.getData();
      // In place, from the last pixel back, so no level is overwritten unread.
      for (int x = width_ - 1; x >= 0; --x) std::memcpy(row + 4 * x, &colors_[row[x]].value, 4);
      break;
    }
    case DataModelTypePalette:
      source().getNextRow(out);  // levels serve as indices
      break;
    default: packBits(readInputRow(), width_, out.getData()); break;
  }
}

void ConvertGrayTo::translatePixelValue(PixelValue& value) {
  if (value.tag != PixelTypeGray) return;
  const std::uint8_t level = value.value[0];
  switch (kind_) {
    case DataModelTypeRgb: setPixelValue(value, PixelTypeRgb, colors_[level].value); break;
    case DataModelTypePalette: setPixelValue(value, PixelTypePalette, level); break;
    // Same threshold as packBits: level 127 gives 0 and level 128 gives 1.
    default: setPixelValue(value, PixelTypeBitonal, level >= 128 ? 1 : 0); break;
  }
}

}  // namespace Oxel
