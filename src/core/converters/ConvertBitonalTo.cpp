/*
 * Expands 1-bit rows to 32-bit colours, palette indices or gray levels, the output being fixed by
 * kind at construction. The constructor takes two colours from the connected model's alphas, then
 * finish sets the size, row count and input row buffer. Afterwards convertRow and
 * translatePixelValue both choose by kind_, so a row and a single pixel value translate alike.
 */
#include "core/converters/ConvertBitonalTo.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

ConvertBitonalTo::ConvertBitonalTo(RowProviderInterface* input, DataModelType kind) : kind_(kind) {
  const BitonalModel wanted;
  const DataModel* model = connect(input, &wanted);
  const auto* bitonal = dynamic_cast<const BitonalModel*>(model);
  if (bitonal) bitonalColors(*bitonal, colors_);
  const bool usable = bitonal && model->getDataModelType() == DataModelTypeBitonal;
  switch (kind) {
    case DataModelTypePalette: finish(RgbPaletteModel(2, colors_), usable, true); break;
    case DataModelTypeGray: {
      RgbGrayModel gray;
      // Bits become levels 0 and 255 alone, so the two bitonal alphas go to exactly those levels.
      gray.setAlpha(0, static_cast<std::uint8_t>(colors_[0].alpha()));
      gray.setAlpha(255, static_cast<std::uint8_t>(colors_[1].alpha()));
      finish(gray, usable, true);
      break;
    }
    // Any kind without a case of its own also lands here; it is marked unusable, so no row reaches
    // convertRow.
    default: finish(RgbModel(32), usable && kind == DataModelTypeRgb, true); break;
  }
}

ConvertBitonalTo::~ConvertBitonalTo() = default;

void ConvertBitonalTo::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  switch (kind_) {
    case DataModelTypeRgb: {
      // Width 13 gives whole 8: the loop handles in[0], and the last 5 pixels come from the high
      // bits of in[1].
      const int whole = width_ & ~7;
      int x = 0;
      // All-black and all-white bytes fill eight words at once.
      for (; x < whole; x += 8) {
        const std::uint8_t byte = in[x >> 3];
        if (byte != 0 && byte != 0xFF) {
          for (int k = 0; k < 8; ++k)
            std::memcpy(row + 4 * (x + k), &colors_[byte >> (7 - k) & 1].value, 4);
          continue;
        }
        // All eight bits are equal here, so the lowest one can choose the colour for the whole
        // byte.
        const std::uint32_t word = colors_[byte & 1].value;
        std::uint32_t eight[8] = {word, word, word, word, word, word, word, word};
        std::memcpy(row + 4 * x, eight, sizeof eight);
      }
      unpackBits(in + (whole >> 3), width_ - whole, [&](int k, unsigned bit) {
        std::memcpy(row + 4 * (whole + k), &colors_[bit].value, 4);
      });
      break;
    }
    case DataModelTypePalette:
      unpackBits(in, width_, [&](int x, unsigned bit) { row[x] = static_cast<std::uint8_t>(bit); });
      break;
    default: unpackBits(in, width_, [&](int x, unsigned bit) { row[x] = bit ? 255 : 0; }); break;
  }
}

void ConvertBitonalTo::translatePixelValue(PixelValue& value) {
  if (value.tag != PixelTypeBitonal) return;
  const unsigned bit = value.value[0] != 0 ? 1 : 0;
  switch (kind_) {
    case DataModelTypeRgb: setPixelValue(value, PixelTypeRgb, colors_[bit].value); break;
    case DataModelTypePalette: setPixelValue(value, PixelTypePalette, bit); break;
    default: setPixelValue(value, PixelTypeGray, bit ? 255 : 0); break;
  }
}

}  // namespace Oxel
