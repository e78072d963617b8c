/*
 * Describes 8-bit gray images with an alpha value per gray level, and serves as the base for the
 * bitonal model. One partner test, isGrayPartner, decides conversion in both directions, so the
 * canConvert methods and the two creators cannot disagree. For other kinds the creators hand the
 * input rows back unchanged.
 */
#include "oxel/RgbGrayModel.h"

#include <cstring>

#include "core/converters/ConvertGrayTo.h"
#include "core/converters/ConvertToGray.h"
#include "core/models/ColorModelKind.h"

namespace Oxel {

namespace {

bool isGrayPartner(int kind) {
  return kind == DataModelTypeRgb || kind == DataModelTypePalette || kind == DataModelTypeBitonal;
}

}  // namespace

RgbGrayModel::RgbGrayModel() : RgbGrayModel(DataModelTypeGray, DataType8Bit) {}

RgbGrayModel::RgbGrayModel(DataModelType modelType, DataType dataType)
    : RgbModel(modelType, dataType) {
  // Each level starts opaque; sizeof needs alpha_ to stay an array, since a pointer would give the
  // wrong length.
  std::memset(alpha_, 255, sizeof alpha_);
}

RgbGrayModel::~RgbGrayModel() = default;

PixelType RgbGrayModel::getPixelType() const { return PixelTypeGray; }

DataModel* RgbGrayModel::clone() const {
  auto* copy = new RgbGrayModel();
  std::memcpy(copy->alpha_, alpha_, sizeof alpha_);
  return copy;
}

// The mask keeps the index in 0 to 255 by wrapping: level 256 reaches entry 0 and level -1 reaches
// entry 255.
std::uint8_t RgbGrayModel::getAlpha(int level) const { return alpha_[level & 0xFF]; }
void RgbGrayModel::setAlpha(int level, std::uint8_t alpha) { alpha_[level & 0xFF] = alpha; }
void RgbGrayModel::setTransparent(int level) { alpha_[level & 0xFF] = 0; }

bool RgbGrayModel::canConvertTo(const ColorModelInterface* target) const {
  return isGrayPartner(colorModelKind(target));
}

RowProviderInterface* RgbGrayModel::createConverterTo(const ColorModelInterface* target,
                                                      RowProviderInterface* input) const {
  const int kind = colorModelKind(target);
  // The test comes before the cast, so the converter receives a partner's kind and not some other
  // number.
  if (isGrayPartner(kind)) return new ConvertGrayTo(input, static_cast<DataModelType>(kind));
  return input;
}

bool RgbGrayModel::canConvertFrom(const ColorModelInterface* source) const {
  return isGrayPartner(colorModelKind(source));
}

RowProviderInterface* RgbGrayModel::createConverterFrom(const ColorModelInterface* source,
                                                        RowProviderInterface* input) const {
  const int kind = colorModelKind(source);
  if (isGrayPartner(kind)) return new ConvertToGray(input, static_cast<DataModelType>(kind));
  return input;
}

}  // namespace Oxel
