/*
 * Describes 8-bit indexed images through a table of 256 colours, of which the first entryCount_
 * are in use. Construction fills the table with opaque black before it copies colours, so unused
 * slots have a defined value. Comparison and nearest-colour search look at the used entries and
 * ignore alpha, whereas getEntryAlpha and setEntryAlpha reach all 256 slots. Conversion goes to
 * RGB or gray and comes from gray or bitonal.
 */
#include "oxel/RgbPaletteModel.h"

#include <algorithm>
#include <cstdint>

#include "core/converters/ConvertPaletteTo.h"
#include "core/converters/ConvertToPalette.h"
#include "core/models/ColorModelKind.h"
#include "oxel/Exceptions.h"

namespace Oxel {

namespace {

constexpr RgbaColor kOpaqueBlack{0xff000000u};
constexpr RgbaColor kOpaqueMidGray{0xff808080u};

// Four bits per pixel allow 16 entries; the clamp keeps the result between 2 and 256, within the
// table, for depths outside 1 to 8.
int limitForBits(int bitsPerPixel) { return 1 << std::clamp(bitsPerPixel, 1, 8); }

}  // namespace

// The depth follows the count as passed, before the clamp: a count of 1 gives 2 bits per pixel and
// two entries.
RgbPaletteModel::RgbPaletteModel(int count)
    : RgbModel(DataModelTypePalette, DataType8Bit, count < 2 ? 2 : 8) {
  std::fill(entries_, entries_ + 256, kOpaqueBlack);
  entryCount_ = std::clamp(count, 2, 256);
}

RgbPaletteModel::RgbPaletteModel(int count, const RgbaColor* entries)
    : RgbModel(DataModelTypePalette, DataType8Bit, count > 1 ? 8 : 2) {
  fill(count, entries, 256);
}

RgbPaletteModel::RgbPaletteModel(int bitsPerPixel, int count, const RgbaColor* entries)
    : RgbModel(DataModelTypePalette, DataType8Bit, bitsPerPixel) {
  fill(count, entries, limitForBits(bitsPerPixel));
}

// A count above the limit is cut: 300 colours at 4 bits leave 16. A count of 1 or less still makes
// two entries, the first from entries when given and mid-gray as the second. The source must hold
// as many colours as are copied.
void RgbPaletteModel::fill(int count, const RgbaColor* entries, int limit) {
  std::fill(entries_, entries_ + 256, kOpaqueBlack);
  if (count > 1) {
    entryCount_ = std::min(count, limit);
    if (entries) std::copy(entries, entries + entryCount_, entries_);
  } else {
    entryCount_ = 2;
    if (entries) entries_[0] = entries[0];
    entries_[1] = kOpaqueMidGray;
  }
}

RgbPaletteModel::~RgbPaletteModel() = default;

PixelType RgbPaletteModel::getPixelType() const { return PixelTypePalette; }

DataModel* RgbPaletteModel::clone() const {
  return new RgbPaletteModel(getBitsPerPixel(), entryCount_, entries_);
}

bool RgbPaletteModel::operator==(const DataModel& other) const {
  if (other.getDataModelType() != DataModelTypePalette) return false;
  const auto* palette = dynamic_cast<const RgbPaletteModel*>(&other);
  if (!palette) return false;
  if (palette->getBitsPerPixel() != getBitsPerPixel() || palette->entryCount_ != entryCount_)
    return false;
  // The mask drops the alpha byte, so 0xff102030 and 0x00102030 count as the same colour.
  for (int i = 0; i < entryCount_; ++i)
    if ((entries_[i].value ^ palette->entries_[i].value) & 0x00ffffffu) return false;
  return true;
}

int RgbPaletteModel::getEntryCount() const { return entryCount_; }

int RgbPaletteModel::getEntryLimit() const { return limitForBits(getBitsPerPixel()); }

void RgbPaletteModel::setEntries(int first, int count, const RgbaColor* entries) {
  // The sum is formed in 64 bits, so that a large first and count cannot overflow past the check.
  // The bound is the limit of the depth, not entryCount_. A zero count is accepted without a
  // source.
  if (first < 0 || std::int64_t{first} + count > getEntryLimit() || (count > 0 && !entries))
    throw new RgbPaletteModelException(AsciiStringBuffer("Attempt to set invalid palette entries"));
  if (count > 0) std::copy(entries, entries + count, entries_ + first);
}

void RgbPaletteModel::getEntries(int first, int count, RgbaColor* out) const {
  // Reads stay within the used entries. The exception is thrown as a pointer, so a handler must
  // catch a pointer and delete it.
  if (first < 0 || std::int64_t{first} + count > entryCount_ || (count > 0 && !out))
    throw new RgbPaletteModelException(AsciiStringBuffer("Attempt to get invalid palette entries"));
  if (count > 0) std::copy(entries_ + first, entries_ + first + count, out);
}

int RgbPaletteModel::findNearestEntry(RgbaColor color) const {
  // Lies above the largest squared distance, 3 * 255 * 255 = 195075, so the first entry compared
  // replaces it. Ties keep the lower index.
  int best = 200000;
  int answer = 0;
  for (int i = 0; i < entryCount_; ++i) {
    const int dr = entries_[i].red() - color.red();
    const int dg = entries_[i].green() - color.green();
    const int db = entries_[i].blue() - color.blue();
    const int d = dr * dr + dg * dg + db * db;
    if (d == 0) return i;
    if (d < best) {
      best = d;
      answer = i;
    }
  }
  return answer;
}

void RgbPaletteModel::setTransparentEntry(int index) {
  if (index >= 0 && index < entryCount_) entries_[index].value &= 0x00ffffffu;
}

int RgbPaletteModel::getEntryAlpha(int index) const {
  return index >= 0 && index < 256 ? entries_[index].alpha() : 0;
}

void RgbPaletteModel::setEntryAlpha(int index, int alpha) {
  if (index < 0 || index >= 256) return;
  // Alpha is cut to its low byte and placed above the colour: 0xff102030 with alpha 128 becomes
  // 0x80102030.
  entries_[index].value =
      (entries_[index].value & 0x00ffffffu) | (static_cast<std::uint32_t>(alpha) & 0xFF) << 24;
}

bool RgbPaletteModel::canConvertTo(const ColorModelInterface* target) const {
  const int kind = colorModelKind(target);
  return kind == DataModelTypeRgb || kind == DataModelTypeGray;
}

RowProviderInterface* RgbPaletteModel::createConverterTo(const ColorModelInterface* target,
                                                         RowProviderInterface* input) const {
  const int kind = colorModelKind(target);
  if (kind == DataModelTypeRgb || kind == DataModelTypeGray)
    return new ConvertPaletteTo(input, static_cast<DataModelType>(kind));
  return input;
}

bool RgbPaletteModel::canConvertFrom(const ColorModelInterface* source) const {
  const int kind = colorModelKind(source);
  return kind == DataModelTypeGray || kind == DataModelTypeBitonal;
}

RowProviderInterface* RgbPaletteModel::createConverterFrom(const ColorModelInterface* source,
                                                           RowProviderInterface* input) const {
  const int kind = colorModelKind(source);
  if (kind == DataModelTypeGray || kind == DataModelTypeBitonal)
    return new ConvertToPalette(input, static_cast<DataModelType>(kind));
  return input;
}

}  // namespace Oxel
