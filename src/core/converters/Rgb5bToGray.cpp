#include "core/converters/Rgb5bToGray.h"

#include <cstring>

#include "oxel/ColorModels.h"

namespace Oxel {

Rgb5bToGray::Rgb5bToGray(RowProviderInterface* input) {
  const RgbModel5b wanted(PixelTypeBgr, PackedLayout555);
  const DataModel* model = connect(input, &wanted);
  const bool usable = model && model->getDataModelType() == DataModelTypeRgb5b &&
                      model->getDataType() == DataType16Bit;
  if (usable) {
    order_ = model->getPixelType();
    layout_ = model->getPackedLayout();
  }
  finish(RgbGrayModel(), usable, true);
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
  if (value.tag != order_) return;
  const std::uint16_t pixel = value.getWord16();
  setPixelValue(value, PixelTypeGray, grayFromRgb5bPixel(&pixel, layout_, order_));
}

}  // namespace Oxel
