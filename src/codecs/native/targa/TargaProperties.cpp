/*
 * Builds the property objects that Targa frames return: a transparency property, marked optional
 * and read-write, with its texts taken from loadCodecString, and the set that carries it.
 */
#include "codecs/native/targa/TargaProperties.h"

#include "oxel/CodecStrings.h"

namespace {
constexpr int kTransparencyNameString = 13104;
constexpr int kTransparencyDescriptionString = 13105;
}  // namespace

TargaPropertySetIterator::TargaPropertySetIterator() = default;
TargaPropertySetIterator::~TargaPropertySetIterator() = default;

TargaTransparency::TargaTransparency() : Oxel::FormatCodecTransparency(TransparencyAlphaChannel) {
  loadCodecString(kTransparencyNameString, name_);
  loadCodecString(kTransparencyDescriptionString, description_);
  required_ = false;
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadWrite;
}

TargaTransparency::TargaTransparency(const TargaTransparency& other) = default;
TargaTransparency::~TargaTransparency() = default;

// The copy is a separate heap object, which the caller has to delete.
TargaTransparency* TargaTransparency::clone() const { return new TargaTransparency(*this); }
