/*
 * Reads and writes an image's placement as a short text of terms in a side file whose extension is
 * derived from the image's own. For an existing image the constructor tries up to two names and
 * stops at the first readable one; for a new image it only sets the first name. read turns the
 * parsed terms into a placement, and write goes the opposite way. The image size must be set
 * before both, since the conversions use it.
 */
#include "codecs/native/georef/FormatCodecWorldCorrelation.h"

#include <vector>

#include "codecs/native/georef/CorrelationPlacement.h"
#include "codecs/native/georef/CorrelationStrings.h"
#include "codecs/native/georef/WorldFileTerms.h"
#include "oxel/CodecStrings.h"
#include "oxel/Exceptions.h"
#include "oxel/RelatedFileResolver.h"
#include "platform/BinaryFile.h"
#include "platform/WidePath.h"

using Oxel::FileSpecifier;
using Oxel::StringBuffer;

namespace {

// World files are short texts; anything larger is not one.
constexpr std::int64_t kMaxWorldFileBytes = 32767;

}  // namespace

FormatCodecWorldCorrelation::FormatCodecWorldCorrelation(Oxel::ImageFormatCodec* codec,
                                                         const FileSpecifier& image,
                                                         RelatedFileResolver* resolver)
    : codec_(codec), resolver_(resolver) {
  loadTexts();
  valid_ = false;
  setSideFile(u"");
  if (image.getKind() != FileSpecifierPath) {
    FileSpecifier found;
    // An image that is not a path offers no extension to derive names from, so the resolver is
    // asked for one fixed extension. Without a resolver, or without a match, the object stays
    // invalid.
    if (resolver_ && resolver_->resolveCompanionFile(codec_, image, utf16Name(u".WLD"), found)) {
      setSideFile(nameText(found.getName()));
      splitFileName();
      valid_ = true;
    }
    return;
  }
  const std::u16string imagePath = nameText(image.getName());
  Platform::PathParts parts;
  if (imagePath.empty() || !Platform::splitPath(imagePath, parts)) return;

  const std::u16string candidates[2] = {firstCandidate(parts.extension),
                                        secondCandidate(parts.extension)};
  for (const std::u16string& candidate : candidates) {
    // A candidate equal to the image's extension would name the image itself. For ".tfw" the first
    // candidate is ".tww", but the second is ".tfw" again and is skipped.
    if (candidate == parts.extension) continue;
    if (resolver_) {
      FileSpecifier found;
      if (!resolver_->resolveCompanionFile(codec_, image, utf16Name(candidate), found)) continue;
      // An answer that is not a path cannot be opened by name, so it clears the side file.
      setSideFile(found.getKind() == FileSpecifierPath ? nameText(found.getName())
                                                       : std::u16string());
    } else {
      nameBesideImage(image, candidate);
    }
    if (sideFileReadable()) {
      valid_ = true;
      break;
    }
  }
  // Runs even when no candidate was readable, so the name parts match the side file path last set.
  splitFileName();
}

FormatCodecWorldCorrelation::FormatCodecWorldCorrelation(const FileSpecifier& image) {
  loadTexts();
  valid_ = false;
  Platform::PathParts parts;
  if (image.getKind() == FileSpecifierPath && Platform::splitPath(nameText(image.getName()), parts))
    nameForNewImage(image, firstCandidate(parts.extension));
}

FormatCodecWorldCorrelation::FormatCodecWorldCorrelation(const FormatCodecWorldCorrelation& other) =
    default;

FormatCodecWorldCorrelation::~FormatCodecWorldCorrelation() = default;

FormatCodecWorldCorrelation* FormatCodecWorldCorrelation::clone() const {
  return new FormatCodecWorldCorrelation(*this);
}

void FormatCodecWorldCorrelation::loadTexts() {
  loadCodecString(CorrelationStringWorldName, name_);
  loadCodecString(CorrelationStringWorldDescription, description_);
}

std::u16string FormatCodecWorldCorrelation::firstCandidate(std::u16string_view imageExtension) {
  // Drops the leading dot. The test for empty is needed because substr(1) on an empty view throws.
  const std::u16string_view letters =
      imageExtension.empty() ? imageExtension : imageExtension.substr(1);
  // So ".tif" gives ".tfw", ".jpeg" gives ".jgw", and the single letter of ".z" serves twice to
  // give ".zzw".
  if (letters.empty()) return u"w";
  // Three letters: first, third and "w". Other lengths: first, last and "w".
  return std::u16string{u'.', letters.front(), letters.back(), u'w'};
}

std::u16string FormatCodecWorldCorrelation::secondCandidate(std::u16string_view imageExtension) {
  const std::u16string_view letters =
      imageExtension.empty() ? imageExtension : imageExtension.substr(1);
  if (letters.empty()) return u"w";
  // Here ".tif" gives ".tiw", while other lengths keep the whole extension, as in ".jpeg" and
  // ".jpegw".
  if (letters.size() == 3) return std::u16string{u'.', letters[0], letters[1], u'w'};
  return std::u16string(imageExtension) + u"w";
}

// A placement value from the caller makes the correlation valid without any file, here and in the
// setters below.
void FormatCodecWorldCorrelation::setOrigin(const Point3d& origin) {
  FormatCodecCorrelation::setOrigin(origin);
  valid_ = true;
}

void FormatCodecWorldCorrelation::setScale(const Oxel::Vector2d& scale) {
  FormatCodecCorrelation::setScale(scale);
  valid_ = true;
}

void FormatCodecWorldCorrelation::setRotation(double rotation) {
  FormatCodecCorrelation::setRotation(rotation);
  valid_ = true;
}

void FormatCodecWorldCorrelation::setPixelSize(const Oxel::Vector2d& pixelSize) {
  FormatCodecCorrelation::setPixelSize(pixelSize);
  valid_ = true;
}

void FormatCodecWorldCorrelation::setUnits(int units) {
  FormatCodecCorrelation::setUnits(units);
  valid_ = true;
}

void FormatCodecWorldCorrelation::read() {
  if (!isValid()) return;
  valid_ = false;
  std::vector<char> text;
  // The lower limit of 1 turns an empty file away before parsing.
  if (!readSideFileText(1, kMaxWorldFileBytes, text)) return;
  WorldFileTerms terms;
  CorrelationPlacement placement;
  if (!WorldFileTerms::parse(text.data(), terms) ||
      !terms.toPlacement(rows_, columns_, placement))
    return;
  // Reached only when both parsing and conversion succeeded, so a failure leaves the held
  // placement untouched.
  takePlacement(placement);
  valid_ = true;
}

// Works from the held placement whatever the valid flag says.
void FormatCodecWorldCorrelation::write() {
  Platform::BinaryFile file;
  if (!file.openForWriting(sideFilePath()))
    Oxel::raise<Oxel::FileIOException>("File Create Error", 5);
  const std::string text = WorldFileTerms::fromPlacement(heldPlacement(), rows_).format();
  if (!file.write(text.data(), text.size()))
    Oxel::raise<Oxel::FileIOException>("Unknown Error", 5);
}
