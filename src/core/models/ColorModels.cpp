/*
 * Turns colours into gray levels and row sources into RGB. The gray functions bring their pixel to
 * red, green and blue order and end in lum, so they agree on weights and rounding. promoteToRgb32
 * asks the source's own colour model for the converter.
 */
#include "oxel/ColorModels.h"

#include "oxel/RowProviderInterface.h"

namespace Oxel {

namespace {

std::uint8_t lum(int red, int green, int blue) {
  // Adding 0.5 makes the truncating cast round to nearest: pure red 255 gives 76.745 and so 76.
  return static_cast<std::uint8_t>(0.299 * red + 0.587 * green + 0.114 * blue + 0.5);
}

}  // namespace

bool isRgbLikeModelType(DataModelType type) {
  switch (static_cast<int>(type)) {
    case 1:
    case 5:
    case 7:
    case 8:
    case 9: return true;
    default: return false;
  }
}

RowProviderInterface* promoteToRgb32(RowProviderInterface* input) {
  if (!input) return nullptr;
  const DataModel* model = input->getDataModel();
  if (!model) return input;
  const DataModelType kind = model->getDataModelType();
  if (kind == DataModelTypeRgb) return input;
  const RgbModel target(32);
  const auto* side = dynamic_cast<const ColorModelInterface*>(model);
  if (side && side->canConvertTo(&target)) return side->createConverterTo(&target, input);
  // With no conversion on offer, null tells the caller that an RGB-like source could not be
  // promoted, while other data passes unchanged.
  return isRgbLikeModelType(kind) ? nullptr : input;
}

std::uint8_t grayFromColor(const std::uint8_t* pixel, PixelType order) {
  return order == PixelTypeRgb ? lum(pixel[0], pixel[1], pixel[2])
                               : lum(pixel[2], pixel[1], pixel[0]);
}

std::uint8_t luminance(RgbaColor color) { return lum(color.red(), color.green(), color.blue()); }

std::uint8_t grayFromRgb5bPixel(const std::uint16_t* pixel, PackedLayout layout, PixelType order) {
  RgbaColor color;
  decodeRgb5bPixel(*pixel, order, layout, &color);
  return luminance(color);
}

}  // namespace Oxel
