/*
 * Collects the header fields, palette and properties of one BMP image for BmpWriteFile to read.
 * The setters are tied together by the bit count and the data model type: a count given under
 * DataModelTypePlain is held with little checking and examined when a type is set, while one given
 * under a colour type is checked at once. Resolution is kept per metre in the header and converted
 * to and from pixels per centimetre for the density property.
 */
#include "codecs/native/bmp/BmpWriteFileFrame.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "codecs/common/WriteCorrelations.h"
#include "codecs/native/bmp/BmpDensityProperty.h"
#include "codecs/native/bmp/BmpPropertySetIterator.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/StringBuffer.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kDensityNameString = 106;
constexpr int kDataModelTypeAny8Bit = 8;

[[noreturn]] void invalidBits() {
  Oxel::raise<Oxel::FormatCodecException>("Invalid Bits Per Pixel", 7);
}

bool isSubByteOrByte(int bits) { return bits == 2 || bits == 4 || bits == 8; }

// Pixels per metre for a density in pixels per centimetre, rounded; false
// for a negative or non-finite density or one the header cannot hold.
bool pixelsPerMetre(double perCentimetre, std::int32_t& out) {
  if (!std::isfinite(perCentimetre) || perCentimetre < 0) return false;
  // 37.8 per centimetre gives 3780.5, which is stored as 3780.
  const double scaled = perCentimetre * 100.0 + 0.5;
  // Tested on the double, because converting a value that does not fit an int32 is undefined.
  if (!(scaled < 2147483648.0)) return false;
  out = static_cast<std::int32_t>(scaled);
  return true;
}

}  // namespace

// Places each field at a fixed offset, so struct padding and the machine's byte order do not
// matter.
void BmpInfoHeader::store(std::uint8_t out[40]) const {
  LittleEndian::storeU32(out, size);
  LittleEndian::storeU32(out + 4, static_cast<std::uint32_t>(width));
  LittleEndian::storeU32(out + 8, static_cast<std::uint32_t>(height));
  LittleEndian::storeU16(out + 12, planes);
  LittleEndian::storeU16(out + 14, bitCount);
  LittleEndian::storeU32(out + 16, compression);
  LittleEndian::storeU32(out + 20, imageSize);
  LittleEndian::storeU32(out + 24, static_cast<std::uint32_t>(xResolution));
  LittleEndian::storeU32(out + 28, static_cast<std::uint32_t>(yResolution));
  LittleEndian::storeU32(out + 32, colorsUsed);
  LittleEndian::storeU32(out + 36, colorsImportant);
}

// Takes ownership of correlations, which the destructor deletes.
BmpWriteFileFrame::BmpWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : correlations_(correlations) {}

BmpWriteFileFrame::~BmpWriteFileFrame() { delete correlations_; }

void BmpWriteFileFrame::setSize(int height, int width) {
  header_.height = height;
  header_.width = width;
}

// Stored as blue, green, red, 0, the bytes writeFrame copies straight into the file. index is not
// checked, so callers must keep it within the table.
void BmpWriteFileFrame::setPaletteEntry(int index, int red, int green, int blue) {
  std::uint8_t* entry = palette_ + 4 * index;
  entry[0] = static_cast<std::uint8_t>(blue);
  entry[1] = static_cast<std::uint8_t>(green);
  entry[2] = static_cast<std::uint8_t>(red);
  entry[3] = 0;
}

// Spreads the levels evenly: 2 bits give 0, 85, 170, 255, and 4 bits rise in steps of 17. bits
// must be at least 1, or the division is by zero.
void BmpWriteFileFrame::setGrayPalette(int bits) {
  const int count = 1 << bits;
  for (int i = 0; i < count; ++i) {
    const int level = i * 255 / (count - 1);
    setPaletteEntry(i, level, level, level);
  }
  paletteSize_ = count;
  header_.colorsUsed = static_cast<std::uint32_t>(count);
}

// Needed when the gray type was set with no bit count, which picks 8 bits but builds no palette. A
// palette that already has the full number of entries is kept, whatever its colours.
void BmpWriteFileFrame::ensureGrayPalette() {
  if (isSubByteOrByte(header_.bitCount) && paletteSize_ != 1 << header_.bitCount)
    setGrayPalette(header_.bitCount);
}

void BmpWriteFileFrame::setDataModelType(int type) {
  dataModelType_ = type;
  header_.compression = 0;
  switch (type) {
    case DataModelTypeRgb:
      // Other counts are left alone here; writeFrame refuses an RGB frame that is not 24 bits.
      if (header_.bitCount == 0 || header_.bitCount == 32) header_.bitCount = 24;
      break;
    case DataModelTypePalette:
      break;
    case DataModelTypeGray:
      if (header_.bitCount == 0) {
        header_.bitCount = 8;
      } else if (isSubByteOrByte(header_.bitCount)) {
        setGrayPalette(header_.bitCount);
      } else {
        invalidBits();
      }
      break;
    case DataModelTypeBitonal:
      header_.bitCount = 1;
      // Index 0 is white and 1 black, so a set bit in a row means black.
      setPaletteEntry(0, 255, 255, 255);
      setPaletteEntry(1, 0, 0, 0);
      paletteSize_ = 2;
      header_.colorsUsed = 2;
      break;
    // writeFrame does not accept this type, so another has to be set before writing.
    case kDataModelTypeAny8Bit:
      if (header_.bitCount == 0) header_.bitCount = 8;
      if (!isSubByteOrByte(header_.bitCount)) invalidBits();
      break;
    default:
      break;
  }
}

void BmpWriteFileFrame::setStorageBits(int bits) { storageBits_ = bits; }

void BmpWriteFileFrame::setBitsPerPixel(int bits) {
  if (bits == 16) invalidBits();
  switch (dataModelType_) {
    // Enforces only what the 16-bit field can hold; setDataModelType looks at the count again.
    case DataModelTypePlain:
      if (bits < 0 || bits > 0xFFFF) invalidBits();
      header_.bitCount = static_cast<std::uint16_t>(bits);
      break;
    case DataModelTypeRgb:
      // 32 is accepted but stored as 24, since the writer drops the fourth byte of each delivered
      // pixel.
      if (bits != 24 && bits != 32) invalidBits();
      header_.bitCount = 24;
      break;
    case DataModelTypePalette:
      if (!isSubByteOrByte(bits)) invalidBits();
      header_.bitCount = static_cast<std::uint16_t>(bits);
      break;
    case DataModelTypeGray:
      if (!isSubByteOrByte(bits)) invalidBits();
      header_.bitCount = static_cast<std::uint16_t>(bits);
      setGrayPalette(bits);
      break;
    case DataModelTypeBitonal:
      if (bits != 1) invalidBits();
      header_.bitCount = 1;
      break;
    default:
      break;
  }
}

// Call this before setPalette, which reads as many entries as the size says. A count out of range
// keeps the old size without an error.
void BmpWriteFileFrame::setPaletteSize(int count) {
  if (count >= 1 && count <= kPaletteEntries) paletteSize_ = count;
}

// Reads red, green, blue triples, so 16 entries need 48 bytes; null changes nothing.
void BmpWriteFileFrame::setPalette(const std::uint8_t* entries) {
  if (!entries) return;
  for (int i = 0; i < paletteSize_; ++i)
    setPaletteEntry(i, entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]);
  header_.colorsUsed = static_cast<std::uint32_t>(paletteSize_);
}

// Creates a new object on each call; 3780 per metre is reported as 37.8 per centimetre.
Oxel::FormatCodecPropertyInterface* BmpWriteFileFrame::makeDensity() const {
  return new BmpDensityProperty(header_.xResolution / 100.0, header_.yResolution / 100.0);
}

Oxel::FormatCodecPropertySetIterator* BmpWriteFileFrame::getProperties() {
  auto set = std::make_unique<BmpPropertySetIterator>();
  // This object stays owned here and is deleted on return; the set alone is released to the
  // caller.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> density(makeDensity());
  set->add(density.get());
  addEveryCorrelation(correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* BmpWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer densityName;
  loadCodecString(kDensityNameString, densityName);
  if (!stringBuffersEqual(name, densityName)) return nullptr;
  return makeDensity();
}

Oxel::FormatCodecPropertyInterface* BmpWriteFileFrame::getProperty(int kind) {
  if (kind == PropertyKindDensity) return makeDensity();
  if (kind == PropertyKindCorrelation && correlations_) {
    // The original stays with correlations_, so the caller gets a clone.
    const Oxel::FormatCodecPropertyInterface* first =
        correlations_->findByKind(PropertyKindCorrelation);
    return first ? first->clone() : nullptr;
  }
  return nullptr;
}

bool BmpWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  if (const auto* density = dynamic_cast<const BmpDensityProperty*>(&property)) {
    double x = 0;
    double y = 0;
    density->getDensity(x, y);
    std::int32_t xPerMetre = 0;
    std::int32_t yPerMetre = 0;
    // Both axes are converted before either is stored, so a refused y leaves the old x in place.
    if (!pixelsPerMetre(x, xPerMetre) || !pixelsPerMetre(y, yPerMetre)) return false;
    header_.xResolution = xPerMetre;
    header_.yResolution = yPerMetre;
    return true;
  }
  if (const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property)) {
    if (!correlation->isValid()) return false;
    // Kept apart from correlations_, which getProperty and getProperties read.
    accepted_.add(correlation);
    return true;
  }
  return false;
}

// makeDensity then reports a density of 0 rather than none.
void BmpWriteFileFrame::clearProperties() {
  header_.xResolution = 0;
  header_.yResolution = 0;
}

// writeFrame therefore never raises its code 1 for this class; a size below 1 fails there as a
// mismatch with the rows.
bool BmpWriteFileFrame::hasRequiredAttributes() { return true; }
