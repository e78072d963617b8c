/*
 * Fills an alpha table in the constructor and hands it to the base class, so the object is
 * complete once built and clone() only needs the copy constructor.
 */
#include "codecs/native/gif/GifTransparency.h"

#include <cstdint>
#include <cstring>

#include "oxel/CodecStrings.h"

namespace {
constexpr int kNameString = 5104;
constexpr int kDescriptionString = 5105;
}  // namespace

GifTransparency::GifTransparency(int transparentIndex)
    : Oxel::FormatCodecTransparency(TransparencyPaletteAlpha) {
  loadCodecString(kNameString, name_);
  loadCodecString(kDescriptionString, description_);
  required_ = false;
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadOnly;
  std::uint8_t alpha[256];
  std::memset(alpha, 255, sizeof alpha);
  // An index outside 0 to 255 leaves the whole table opaque.
  if (transparentIndex >= 0 && transparentIndex < 256) alpha[transparentIndex] = 0;
  setPaletteAlpha(alpha);
}

GifTransparency::GifTransparency(const GifTransparency& other) = default;

GifTransparency::~GifTransparency() = default;

GifTransparency* GifTransparency::clone() const { return new GifTransparency(*this); }
