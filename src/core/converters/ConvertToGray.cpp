/*
 * Reduces colour, palette or 1-bit rows to one gray byte per pixel, with kind naming the input
 * rather than the output. The constructor accepts the input only if its model agrees with kind,
 * and carries over palette or bitonal alphas. Rows and single values then follow the same kind_
 * branches.
 */
#include "core/converters/ConvertToGray.h"

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertToGray::ConvertToGray(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const DataModel* model = connect(input, nullptr);
  RgbGrayModel output;
  bool usable = false;
  if (model && model->getDataModelType() == kind) {
    if (kind == DataModelTypeRgb) {
      // convertRow steps through RGB input 4 bytes at a time, so any other pixel size has to be
      // turned down here.
      usable = model->getDataType() == DataType32Bit;
    } else if (kind == DataModelTypePalette) {
      if (const auto* palette = dynamic_cast<const RgbPaletteModel*>(model)) {
        paletteGray(*palette, levels_, output);
        usable = true;
      }
    } else if (kind == DataModelTypeBitonal) {
      if (const auto* bitonal = dynamic_cast<const BitonalModel*>(model)) {
        output.setAlpha(0, bitonal->getAlpha(0));
        output.setAlpha(255, bitonal->getAlpha(1));
        usable = true;
      }
    }
  }
  // Reached on every path, so a missing or mismatched input still gets a gray output model, but no
  // rows.
  finish(output, usable, true);
}

ConvertToGray::~ConvertToGray() = default;

void ConvertToGray::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  switch (kind_) {
    case DataModelTypeRgb:
      for (int x = 0; x < width_; ++x) row[x] = grayFromColor(in + 4 * x, PixelTypeRgb);
      break;
    case DataModelTypePalette:
      for (int x = 0; x < width_; ++x) row[x] = levels_[in[x]];
      break;
    default:
      unpackBits(in, width_, [&](int x, unsigned bit) { row[x] = bit ? 255 : 0; });
      break;
  }
}

void ConvertToGray::translatePixelValue(PixelValue& value) {
  // Every tag but gray is read in the terms of kind_.
  if (value.tag == PixelTypeGray) return;
  switch (kind_) {
    case DataModelTypeRgb:
      setPixelValue(value, PixelTypeGray, grayFromColor(value.value, PixelTypeRgb));
      break;
    case DataModelTypePalette:
      setPixelValue(value, PixelTypeGray, levels_[value.value[0]]);
      break;
    default:
      setPixelValue(value, PixelTypeGray, value.value[0] != 0 ? 255 : 0);
      break;
  }
}

}  // namespace Oxel
