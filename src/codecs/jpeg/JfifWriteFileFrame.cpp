/*
 * Gathers what the JPEG writer must know before it starts: a size, a gray or RGB choice and an
 * ordered list of accepted properties. Setting the data model type empties that list, so the type
 * has to be set before any property. The bit checks store nothing; they only compare against the
 * components chosen so far and are looser while none are chosen. The getters build fresh objects
 * from defaults and the owned correlations, so they do not show what setProperty took.
 */
#include "codecs/jpeg/JfifWriteFileFrame.h"

#include "codecs/common/PropertyLookup.h"
#include "codecs/common/WriteCorrelations.h"
#include "codecs/jpeg/JfifProperties.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecPropertyInterface.h"

namespace {

[[noreturn]] void invalidBits() {
  Oxel::raise<Oxel::FormatCodecException>("Invalid bits used per pixel", 7);
}

bool nameIs(const Oxel::StringBuffer& name, int id) {
  Oxel::StringBuffer text;
  loadCodecString(id, text);
  return stringBuffersEqual(name, text);
}

// A comment without bytes.
JfifComment* emptyComment() {
  return new JfifComment(Oxel::StringBuffer(), JfifComment::kWriteMaxLength);
}

}  // namespace

JfifWriteFileFrame::JfifWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : correlations_(correlations), properties_(new JfifPropertySetIterator) {}

JfifWriteFileFrame::~JfifWriteFileFrame() {
  delete properties_;
  delete correlations_;
}

void JfifWriteFileFrame::setSize(int height, int width) {
  height_ = height;
  width_ = width;
}

// Another type leaves the components as they were, yet the accepted properties are still dropped.
void JfifWriteFileFrame::setDataModelType(int type) {
  if (type == DataModelTypeRgb) components_ = ComponentsRgb;
  if (type == DataModelTypeGray) components_ = ComponentsGray;
  clearProperties();
}

void JfifWriteFileFrame::setStorageBits(int bits) {
  // After gray, 32 raises; after RGB, 8 does. RGB storage is four bytes per pixel, so 24 is
  // refused here though setBitsPerPixel takes it.
  const bool ok = components_ == ComponentsGray  ? bits == 8
                  : components_ == ComponentsRgb ? bits == 32
                                                 : bits == 8 || bits == 32;
  if (!ok) invalidBits();
}

void JfifWriteFileFrame::setBitsPerPixel(int bits) {
  const bool ok = components_ == ComponentsGray  ? bits == 8
                  : components_ == ComponentsRgb ? bits == 24 || bits == 32
                                                 : bits == 8 || bits == 24 || bits == 32;
  if (!ok) invalidBits();
}

void JfifWriteFileFrame::setPaletteSize(int) {
  Oxel::raise<Oxel::FormatCodecException>("Invalid parameter", 6);
}

void JfifWriteFileFrame::setPalette(const std::uint8_t*) {
  Oxel::raise<Oxel::FormatCodecException>("Invalid parameter", 6);
}

Oxel::FormatCodecPropertySetIterator* JfifWriteFileFrame::getProperties() {
  auto* set = new JfifPropertySetIterator;
  // These objects die with the call, so the returned set must hold copies of them.
  const JfifDensity density;
  const JfifCompression compression;
  const JfifProgressiveOutput progressive;
  set->add(&density);
  set->add(&compression);
  const JfifComment comment(Oxel::StringBuffer(), JfifComment::kWriteMaxLength);
  set->add(&comment);
  set->add(&progressive);
  addEveryCorrelation(correlations_, *set);
  set->reset();
  return set;
}

// Hands out a new default object on each call and keeps no pointer to it. Correlations are not
// looked up here, so their names give null.
Oxel::FormatCodecPropertyInterface* JfifWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  if (nameIs(name, JfifStringDensityName)) return new JfifDensity;
  if (nameIs(name, JfifStringCommentName)) return emptyComment();
  if (nameIs(name, JfifStringProgressiveName)) return new JfifProgressiveOutput;
  if (nameIs(name, JfifStringCompressionName)) return new JfifCompression;
  return nullptr;
}

// Comments and the progressive flag have no case here and give null; they are reached through
// getPropertyByName.
Oxel::FormatCodecPropertyInterface* JfifWriteFileFrame::getProperty(int kind) {
  switch (kind) {
    case PropertyKindCompression:
      return new JfifCompression;
    case PropertyKindDensity:
      return new JfifDensity;
    case PropertyKindCorrelation:
      return correlations_ ? cloneFirstOfKind(*correlations_, PropertyKindCorrelation) : nullptr;
    default:
      return nullptr;
  }
}

bool JfifWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  const int kind = property.getKind();
  bool accepted = false;
  // The kind alone decides, so a density made by another codec passes here.
  if (kind == PropertyKindDensity || kind == PropertyKindCompression) {
    accepted = true;
  } else if (kind == PropertyKindCorrelation) {
    // An object that claims the correlation kind but is of another class casts to null and is
    // refused.
    const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property);
    accepted = correlation && correlation->isValid();
  } else {
    // Whatever other kind is claimed, the object must be one of this codec's own classes.
    const auto* own = dynamic_cast<const JfifProperty*>(&property);
    accepted = own && own->isJfifProperty();
  }
  if (accepted) properties_->add(&property);
  return accepted;
}

void JfifWriteFileFrame::clearProperties() {
  delete properties_;
  // Nulled before the allocation: if new throws, the destructor deletes null and not the freed set
  // a second time.
  properties_ = nullptr;
  properties_ = new JfifPropertySetIterator;
}

bool JfifWriteFileFrame::hasRequiredAttributes() {
  return components_ != ComponentsUnset && width_ > 0 && height_ > 0;
}
