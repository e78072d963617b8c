/*
 * Holds the density of a PCX image as two 16-bit dots-per-inch values, mirrored in the doubles of
 * the base class. The constructor and setDensity() both write the two forms together, so they stay
 * equal.
 */
#include "codecs/native/pcx/PcxProperties.h"

#include <cmath>

#include "oxel/CodecStrings.h"

namespace {

constexpr int kDensityNameString = 8103;
constexpr int kDensityDescriptionString = 8104;

// The low 16 bits of a whole number; false for anything else.
bool low16(double value, std::uint16_t& out) {
  // The range test has to precede the cast below, since converting a double that does not fit in
  // 64 bits is undefined.
  if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9.0e15) return false;
  // Larger and negative numbers wrap: 65836 becomes 300 and -1 becomes 65535.
  out = static_cast<std::uint16_t>(static_cast<std::int64_t>(value) & 0xFFFF);
  return true;
}

}  // namespace

PcxPropertySetIterator::PcxPropertySetIterator() = default;
PcxPropertySetIterator::~PcxPropertySetIterator() = default;

PcxDensityProperty::PcxDensityProperty(std::uint16_t horizontal, std::uint16_t vertical)
    : Oxel::FormatCodecDensity(0.0, 0.0, DensityUnitCentimetre),
      horizontal_(horizontal),
      vertical_(vertical) {
  loadCodecString(kDensityNameString, name_);
  loadCodecString(kDensityDescriptionString, description_);
  required_ = false;
  access_ = PropertyAccessReadWrite;
  // Replaces the centimetre unit passed to the base class, as the header values are per inch.
  unit_ = DensityUnitInch;
  x_ = horizontal;
  y_ = vertical;
}

PcxDensityProperty::PcxDensityProperty(const PcxDensityProperty& other) = default;
PcxDensityProperty::~PcxDensityProperty() = default;

PcxDensityProperty* PcxDensityProperty::clone() const { return new PcxDensityProperty(*this); }

bool PcxDensityProperty::setDensity(double x, double y) {
  std::uint16_t h = 0;
  std::uint16_t v = 0;
  // Both values are converted before either is stored, so a refused call leaves the density
  // unchanged.
  if (!low16(x, h) || !low16(y, v)) return false;
  horizontal_ = h;
  vertical_ = v;
  x_ = h;
  y_ = v;
  return true;
}

bool PcxDensityProperty::setUnit(int unit) {
  if (unit != DensityUnitInch) return false;
  unit_ = unit;
  return true;
}

int PcxDensityProperty::getCodecDensityCode() const { return 1; }
