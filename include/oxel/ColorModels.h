#pragma once

// The colour models and the helpers around them.

#include <cstdint>

#include "oxel/BitonalModel.h"
#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"
#include "oxel/Export.h"
#include "oxel/PixelTypes.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbModel5b.h"
#include "oxel/RgbPaletteModel.h"

namespace Oxel {

class RowProviderInterface;

// True for the model types whose pixels are colours: 1, 5, 7, 8 and 9.
OXEL_API bool isRgbLikeModelType(DataModelType type);

// The input when its model is RGB; otherwise the converter its model offers
// toward 32-bit RGB. When there is none: null for the RGB-like kinds (the
// caller then still owns the input) and the input unchanged for the others.
OXEL_API RowProviderInterface* promoteToRgb32(RowProviderInterface* input);

// trunc(0.299 R + 0.587 G + 0.114 B + 0.5); R, G, B are bytes 0, 1, 2 for
// order 9 and bytes 2, 1, 0 otherwise.
OXEL_API std::uint8_t grayFromColor(const std::uint8_t* pixel, PixelType order);

// The gray level of a colour word (bytes 0, 1, 2 as R, G, B).
OXEL_API std::uint8_t luminance(RgbaColor color);

// The gray level of a 16-bit RGB pixel; 0 for a layout other than 1 or 2.
OXEL_API std::uint8_t grayFromRgb5bPixel(const std::uint16_t* pixel, PackedLayout layout,
                                         PixelType order);

}  // namespace Oxel
