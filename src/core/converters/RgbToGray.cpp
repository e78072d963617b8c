/*
 * Turns 32-bit RGB rows into rows of one gray byte per pixel. The constructor asks connect for
 * such a model and tells finish whether the one it got really is 32-bit RGB.
 */
#include "core/converters/RgbToGray.h"

#include "oxel/ColorModels.h"

namespace Oxel {

RgbToGray::RgbToGray(RowProviderInterface* input) {
  const RgbModel wanted(32);
  const DataModel* model = connect(input, &wanted);
  finish(RgbGrayModel(),
         model && model->getDataModelType() == DataModelTypeRgb &&
             model->getDataType() == DataType32Bit,
         true);
}

RgbToGray::~RgbToGray() = default;

void RgbToGray::convertRow(DataBuffer& out) {
  const std::uint8_t* in = readInputRow();
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) row[x] = grayFromColor(in + 4 * x, PixelTypeRgb);
}

void RgbToGray::translatePixelValue(PixelValue& value) {
  // A value with another tag passes through unchanged.
  if (value.tag == PixelTypeRgb)
    setPixelValue(value, PixelTypeGray, luminance(RgbaColor(value.getWord32())));
}

}  // namespace Oxel
