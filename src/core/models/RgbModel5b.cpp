/*
 * Describes 16-bit packed colour pixels by channel order and bit layout. Both are set at
 * construction and passed on by clone. The conversion methods offer RGB and gray as targets and
 * bitonal as a source; pairs of packed models get the input rows back instead of a converter.
 */
#include "oxel/RgbModel5b.h"

#include "core/converters/ConvertToRgb5b.h"
#include "core/converters/Rgb5bToGray.h"
#include "core/converters/Rgb5bToRgb8.h"
#include "core/models/ColorModelKind.h"
#include "oxel/Exceptions.h"

namespace Oxel {

namespace {

PixelType checkedOrder(PixelType order) {
  // Called from the initialiser list, so the order is checked before it is stored.
  if (order != PixelTypeRgb && order != PixelTypeBgr)
    raiseRoot("RgbModel5b::constructor invalid pixel type");
  return order;
}

}  // namespace

RgbModel5b::RgbModel5b(PixelType order, PackedLayout layout)
    : DataModel(DataModelTypeRgb5b, SampleFormatUnsigned, DataType16Bit, 16),
      order_(checkedOrder(order)),
      layout_(layout) {}

RgbModel5b::~RgbModel5b() = default;

PixelType RgbModel5b::getPixelType() const { return order_; }
// Answers in place of the base, whose stored format is SampleFormatUnsigned.
SampleFormat RgbModel5b::getSampleFormat() const { return SampleFormatPacked5Bit; }
PackedLayout RgbModel5b::getPackedLayout() const { return layout_; }

DataModel* RgbModel5b::clone() const { return new RgbModel5b(order_, layout_); }

bool RgbModel5b::canConvertTo(const ColorModelInterface* target) const {
  switch (colorModelKind(target)) {
    case DataModelTypeRgb:
    case DataModelTypeGray: return true;
    case DataModelTypeRgb5b:
      // The cast cannot yield null here, because colorModelKind found this kind through the same
      // cast. The layout must match because createConverterTo passes packed rows through
      // unchanged.
      return dynamic_cast<const DataModel*>(target)->getPackedLayout() == layout_;
    default: return false;
  }
}

RowProviderInterface* RgbModel5b::createConverterTo(const ColorModelInterface* target,
                                                    RowProviderInterface* input) const {
  switch (colorModelKind(target)) {
    case DataModelTypeGray: return new Rgb5bToGray(input);
    case DataModelTypeRgb: return new Rgb5bToRgb8(input);
    default: return input;
  }
}

bool RgbModel5b::canConvertFrom(const ColorModelInterface* source) const {
  const int kind = colorModelKind(source);
  return kind == DataModelTypeBitonal || kind == DataModelTypeRgb5b;
}

RowProviderInterface* RgbModel5b::createConverterFrom(const ColorModelInterface* source,
                                                      RowProviderInterface* input) const {
  if (colorModelKind(source) == DataModelTypeBitonal) return new ConvertToRgb5b(input);
  return input;
}

}  // namespace Oxel
