/*
 * Describes colour images of 24 or 32 bits per pixel and gives the gray, bitonal and palette
 * models their common base. Conversion depends on the other model's kind alone. A positive
 * canConvert answer does not promise a new object: between two RGB models the creators return the
 * input itself.
 */
#include "oxel/RgbModel.h"

#include "core/converters/ConvertToRgb.h"
#include "core/converters/RgbToGray.h"
#include "core/models/ColorModelKind.h"

namespace Oxel {

RgbModel::RgbModel() : RgbModel(32) {}

// A depth other than 24 or 32 is replaced by 32, so RgbModel(16) describes 32-bit pixels; both
// depths share DataType32Bit.
RgbModel::RgbModel(int bitsPerPixel)
    : DataModel(DataModelTypeRgb, SampleFormatUnsigned, DataType32Bit,
                bitsPerPixel == 24 || bitsPerPixel == 32 ? bitsPerPixel : 32) {}

RgbModel::RgbModel(DataModelType modelType, DataType dataType)
    : DataModel(modelType, SampleFormatUnsigned, dataType) {}

// Lets a subclass choose a pixel depth apart from its data type, as the palette model does with 2
// or 8 bits on DataType8Bit.
RgbModel::RgbModel(DataModelType modelType, DataType dataType, int bitsPerPixel)
    : DataModel(modelType, SampleFormatUnsigned, dataType, bitsPerPixel) {}

RgbModel::~RgbModel() = default;

PixelType RgbModel::getPixelType() const { return pixelType_; }

DataModel* RgbModel::clone() const { return new RgbModel(getBitsPerPixel()); }

bool RgbModel::canConvertTo(const ColorModelInterface* target) const {
  const int kind = colorModelKind(target);
  return kind == DataModelTypeRgb || kind == DataModelTypeGray;
}

RowProviderInterface* RgbModel::createConverterTo(const ColorModelInterface* target,
                                                  RowProviderInterface* input) const {
  if (colorModelKind(target) == DataModelTypeGray) return new RgbToGray(input);
  return input;
}

bool RgbModel::canConvertFrom(const ColorModelInterface* source) const {
  const int kind = colorModelKind(source);
  return kind >= DataModelTypeRgb && kind <= DataModelTypeBitonal;
}

RowProviderInterface* RgbModel::createConverterFrom(const ColorModelInterface* source,
                                                    RowProviderInterface* input) const {
  const int kind = colorModelKind(source);
  // Starts at the palette kind, unlike canConvertFrom, because RGB rows need no converter.
  if (kind >= DataModelTypePalette && kind <= DataModelTypeBitonal)
    return new ConvertToRgb(input, static_cast<DataModelType>(kind));
  return input;
}

}  // namespace Oxel
