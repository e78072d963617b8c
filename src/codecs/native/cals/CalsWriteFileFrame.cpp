/*
 * Collects what a CALS file will say about its image before any pixel is written. Setters and
 * setProperty change header_ directly, and the property getters build fresh objects from it, so
 * they show the state at the time of the call. Two correlation sets are kept apart: correlations_
 * is offered through getProperties, while accepted_ gathers those the caller sets, which
 * CalsWriteFile hands on for writing after the image.
 */
#include "codecs/native/cals/CalsWriteFileFrame.h"

#include <memory>

#include "codecs/common/WriteCorrelations.h"
#include "codecs/native/cals/CalsCompatabilityProperty.h"
#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsPropertySetIterator.h"
#include "codecs/native/cals/CalsReadFileFrame.h"
#include "codecs/native/cals/CalsStringProperty.h"
#include "core/base/StringBufferText.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/DataModel.h"
#include "oxel/PixelTypes.h"

namespace {

constexpr int kHeaderCapacity = 9;
constexpr int kCompatibilityNameString = 1106;

}  // namespace

CalsWriteFileFrame::CalsWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : correlations_(correlations) {}

CalsWriteFileFrame::~CalsWriteFileFrame() { delete correlations_; }

void CalsWriteFileFrame::setSize(int height, int width) {
  height_ = height;
  width_ = width;
  // The order turns round here: setSize(3300, 2550) passes 2550 pixels per line, then 3300 lines.
  header_.setPixelCount(width, height);
}

void CalsWriteFileFrame::setDataModelType(int type) {
  if (type != DataModelTypeBitonal)
    Oxel::raise<Oxel::FormatCodecException>("Invalid Color Model", 6);
}

void CalsWriteFileFrame::setStorageBits(int bits) {
  if (bits != 1) Oxel::raise<Oxel::FormatCodecException>("Invalid Bits Per Pixel", 7);
}

void CalsWriteFileFrame::setBitsPerPixel(int bits) { setStorageBits(bits); }

// A bitonal frame takes no palette, so both palette calls are ignored without an error.
void CalsWriteFileFrame::setPaletteSize(int) {}
void CalsWriteFileFrame::setPalette(const std::uint8_t*) {}

Oxel::FormatCodecPropertySetIterator* CalsWriteFileFrame::getProperties() {
  auto set = std::make_unique<CalsPropertySetIterator>(kHeaderCapacity);
  set->addHeaderProperties(header_);
  const CalsCompatabilityProperty compatibility(compatibility_);
  set->add(&compatibility);
  addEveryCorrelation(correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* CalsWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer compatibilityName;
  loadCodecString(kCompatibilityNameString, compatibilityName);
  // Checked first because the flag is kept outside header_, where the record lookup could not find
  // its value.
  if (stringBuffersEqual(name, compatibilityName))
    return new CalsCompatabilityProperty(compatibility_);
  return CalsReadFileFrame::headerPropertyByName(header_, name);
}

Oxel::FormatCodecPropertyInterface* CalsWriteFileFrame::getProperty(int kind) {
  if (kind == PropertyKindDensity)
    return new CalsDensityProperty(CalsDensityProperty::kDefaultDensity, header_.density());
  return nullptr;
}

bool CalsWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  if (const auto* text = dynamic_cast<const CalsStringProperty*>(&property)) {
    Oxel::StringBuffer value;
    text->getValue(value);
    if (value.getEncoding() != StringEncoding8Bit) return false;
    const int record = CalsHeader::recordOfName(text->getName());
    // A name that belongs to no text record is refused, so this path cannot overwrite the other
    // records.
    if (!CalsHeader::isTextRecord(record)) return false;
    header_.setRecord(record, Oxel::narrowText(value));
    return true;
  }
  if (const auto* density = dynamic_cast<const CalsDensityProperty*>(&property)) {
    header_.setDensity(density->wholeDensity());
    return true;
  }
  if (const auto* flag = dynamic_cast<const CalsCompatabilityProperty*>(&property)) {
    bool value = false;
    flag->getValue(value);
    compatibility_ = value;
    return true;
  }
  if (const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property)) {
    // An invalid correlation is refused now, before it can reach the set that is written after the
    // image.
    if (!correlation->isValid()) return false;
    accepted_.add(correlation);
    return true;
  }
  return false;
}

// The size, the compatibility flag and the accepted correlations stay as they are; only the text
// records and the density go back.
void CalsWriteFileFrame::clearProperties() {
  for (int record : CalsHeader::kTextRecords) header_.setRecord(record, "NONE");
  header_.setDensity(CalsDensityProperty::kDefaultDensity);
}

bool CalsWriteFileFrame::hasRequiredAttributes() { return true; }
