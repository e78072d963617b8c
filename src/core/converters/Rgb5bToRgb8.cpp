/*
 * Widens 16-bit RGB pixels to 32-bit colours, decoding rows and single values with the same stored
 * order and layout.
 */
#include "core/converters/Rgb5bToRgb8.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

Rgb5bToRgb8::Rgb5bToRgb8(RowProviderInterface* input) {
  finish(RgbModel(32), connectRgb5b(input, order_, layout_), true);
}

Rgb5bToRgb8::~Rgb5bToRgb8() = default;

void Rgb5bToRgb8::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) {
    std::uint16_t pixel;
    // Copying the two bytes avoids reading a 16-bit object through a byte pointer; pixel 5 comes
    // from bytes 10 and 11 and lands in bytes 20 to 23.
    std::memcpy(&pixel, in + 2 * x, 2);
    RgbaColor color;
    decodeRgb5bPixel(pixel, order_, layout_, &color);
    std::memcpy(row + 4 * x, &color.value, 4);
  }
}

void Rgb5bToRgb8::translatePixelValue(PixelValue& value) {
  if (value.tag != order_) return;
  RgbaColor color;
  decodeRgb5bPixel(value.getWord16(), order_, layout_, &color);
  setPixelValue(value, PixelTypeRgb, color.value);
}

}  // namespace Oxel
