/*
 * Decodes 16-bit RGB pixels to gray levels, using the channel order and layout found when the
 * input was connected.
 */
#include "core/converters/Rgb5bToGray.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

Rgb5bToGray::Rgb5bToGray(RowProviderInterface* input) {
  // connectRgb5b runs as an argument, so the input is connected and order_ and layout_ are set
  // before finish starts.
  finish(RgbGrayModel(), connectRgb5b(input, order_, layout_), true);
}

Rgb5bToGray::~Rgb5bToGray() = default;

void Rgb5bToGray::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) {
    std::uint16_t pixel;
    std::memcpy(&pixel, in + 2 * x, 2);
    row[x] = grayFromRgb5bPixel(&pixel, layout_, order_);
  }
}

void Rgb5bToGray::translatePixelValue(PixelValue& value) {
  // order_ doubles as the tag of the input's values; others pass unchanged.
  if (value.tag != order_) return;
  const std::uint16_t pixel = value.getWord16();
  setPixelValue(value, PixelTypeGray, grayFromRgb5bPixel(&pixel, layout_, order_));
}

}  // namespace Oxel
