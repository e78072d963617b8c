/*
 * Ties a correlation to a side file and keeps that file's name in two forms: the full path in
 * sideFile_, and its parts in directory_, baseName_ and extension_. buildFileName turns the parts
 * into the path and splitFileName does the reverse, so whichever form changes, the other must be
 * refreshed. locateCompanion finds a file to read and nameForNewImage names one to write. read and
 * write do nothing at this level; readSideFileText, heldPlacement and takePlacement are the
 * building blocks for them.
 */
#include "codecs/native/georef/FormatCodecExternalCorrelationBase.h"

#include "codecs/common/NameText.h"
#include "codecs/native/georef/CorrelationPlacement.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/Vector2d.h"
#include "platform/BinaryFile.h"
#include "platform/WidePath.h"

namespace Oxel {

FormatCodecExternalCorrelationBase::FormatCodecExternalCorrelationBase()
    : sideFile_(StringBuffer(), FileSpecifierPath),
      directory_(StringBuffer(), FileSpecifierPath),
      baseName_(utf16Name(u"")),
      extension_(utf16Name(u"")) {}

FormatCodecExternalCorrelationBase::FormatCodecExternalCorrelationBase(
    const FormatCodecExternalCorrelationBase& other) = default;

FormatCodecExternalCorrelationBase::~FormatCodecExternalCorrelationBase() = default;

FormatCodecExternalCorrelationBase* FormatCodecExternalCorrelationBase::clone() const {
  return new FormatCodecExternalCorrelationBase(*this);
}

// The leading :: selects the free function; without it this member would call itself without end.
std::u16string FormatCodecExternalCorrelationBase::nameText(const StringBuffer& name) {
  return ::nameText(name);
}

// The length is in bytes and includes the two-byte terminator, so three UTF-16 units give 2 * 3 +
// 2 = 8. The local copy is needed because a string_view need not end in a null.
StringBuffer FormatCodecExternalCorrelationBase::utf16Name(std::u16string_view text) {
  std::u16string terminated(text);
  return StringBuffer(static_cast<int>(2 * terminated.size() + 2), terminated.c_str(),
                      StringEncodingUtf16);
}

void FormatCodecExternalCorrelationBase::getFileSpecifier(FileSpecifier& out) const {
  out = sideFile_;
}

void FormatCodecExternalCorrelationBase::getDirectory(FileSpecifier& out) const {
  out = directory_;
}

void FormatCodecExternalCorrelationBase::getBaseName(StringBuffer& out) const {
  out = baseName_;
}

void FormatCodecExternalCorrelationBase::getExtension(StringBuffer& out) const {
  out = extension_;
}

// Stored as UTF-16 whatever encoding came in; the path is then rebuilt to match.
void FormatCodecExternalCorrelationBase::setBaseName(const StringBuffer& baseName) {
  baseName_ = utf16Name(nameText(baseName));
  buildFileName();
}

void FormatCodecExternalCorrelationBase::setDirectory(const FileSpecifier& directory) {
  directory_.set(utf16Name(nameText(directory.getName())), FileSpecifierPath);
  buildFileName();
}

void FormatCodecExternalCorrelationBase::read() {}

void FormatCodecExternalCorrelationBase::write() {}

void FormatCodecExternalCorrelationBase::setOrientationMode(int mode) { orientationMode_ = mode; }

void FormatCodecExternalCorrelationBase::setImageSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}

void FormatCodecExternalCorrelationBase::setBitsPerPixel(int bitsPerPixel) {
  bitsPerPixel_ = bitsPerPixel;
}

void FormatCodecExternalCorrelationBase::buildFileName() {
  const std::u16string base = nameText(baseName_);
  const std::u16string extension = nameText(extension_);
  // With either part missing the current path is kept. The failures further down clear it instead.
  if (base.empty() || extension.empty()) return;
  Platform::PathParts baseParts;
  std::u16string path;
  if (!Platform::splitPath(base, baseParts)) {
    setSideFile(u"");
    return;
  }
  std::u16string directory = nameText(directory_.getName());
  if (directory.empty()) {
    // Without a directory the side file becomes a bare name. Only the stem of the base name is
    // used, so a folder or extension inside it is dropped.
    if (!Platform::joinPath(u"", u"", baseParts.stem, extension, path)) path.clear();
    setSideFile(path);
    return;
  }
  // A directory is a folder, also when it is given without its final separator.
  if (directory.back() != u'/') directory.push_back(u'/');
  // Without the final separator, splitting /data/maps would take maps for a file name and lose
  // that folder.
  Platform::PathParts dirParts;
  if (!Platform::splitPath(directory, dirParts) ||
      !Platform::joinPath(dirParts.drive, dirParts.folder, baseParts.stem, extension, path)) {
    setSideFile(u"");
    return;
  }
  setSideFile(path);
  // Stored only after the path was built, so a failed build leaves the directory as it was.
  directory_.set(utf16Name(dirParts.drive + dirParts.folder), FileSpecifierPath);
}

void FormatCodecExternalCorrelationBase::splitFileName() {
  const std::u16string path = sideFilePath();
  // With no path, or one that cannot be split, the parts keep their earlier values.
  if (path.empty()) return;
  Platform::PathParts parts;
  if (!Platform::splitPath(path, parts)) return;
  extension_ = utf16Name(parts.extension);
  baseName_ = utf16Name(parts.stem);
  directory_.set(utf16Name(parts.drive + parts.folder), FileSpecifierPath);
}

void FormatCodecExternalCorrelationBase::locateCompanion(ImageFormatCodec* codec,
                                                         const FileSpecifier& image,
                                                         RelatedFileResolver* resolver,
                                                         std::u16string_view extension) {
  // Clearing both first means that each early return below leaves an invalid correlation with no
  // side file.
  valid_ = false;
  setSideFile(u"");
  if (resolver) {
    FileSpecifier found;
    // A resolver has the last word: when it finds nothing, the image's own folder is not tried.
    if (!resolver->resolveCompanionFile(codec, image, utf16Name(extension), found)) return;
    // A result that is not a path leaves the side file empty; splitFileName then changes nothing
    // and the readability test gives false.
    if (found.getKind() == FileSpecifierPath) setSideFile(nameText(found.getName()));
  } else {
    if (image.getKind() != FileSpecifierPath) return;
    nameBesideImage(image, extension);
  }
  splitFileName();
  // Valid at this point means only that the file can be read; its contents have not been looked
  // at.
  valid_ = sideFileReadable();
}

// Keeps the image's folder and stem and swaps the extension. It sets only the path and leaves it
// empty on failure, which is why locateCompanion calls splitFileName afterwards.
void FormatCodecExternalCorrelationBase::nameBesideImage(const FileSpecifier& image,
                                                         std::u16string_view extension) {
  setSideFile(u"");
  const std::u16string imagePath = nameText(image.getName());
  Platform::PathParts parts;
  std::u16string path;
  if (imagePath.empty() || !Platform::splitPath(imagePath, parts) ||
      !Platform::joinPath(parts.drive, parts.folder, parts.stem, extension, path))
    return;
  setSideFile(path);
}

// Sets the three parts and builds the path from them, so a later setBaseName or setDirectory can
// rebuild it. An image without a usable path changes nothing, and neither valid_ nor the file's
// existence is considered.
void FormatCodecExternalCorrelationBase::nameForNewImage(const FileSpecifier& image,
                                                         std::u16string_view extension) {
  Platform::PathParts parts;
  if (image.getKind() != FileSpecifierPath || !Platform::splitPath(nameText(image.getName()), parts))
    return;
  extension_ = utf16Name(extension);
  baseName_ = utf16Name(parts.stem);
  directory_.set(utf16Name(parts.drive + parts.folder), FileSpecifierPath);
  buildFileName();
}

void FormatCodecExternalCorrelationBase::setSideFile(std::u16string_view path) {
  // An empty path is stored as a default StringBuffer, not as UTF-16 text holding just a
  // terminator.
  sideFile_.set(path.empty() ? StringBuffer() : utf16Name(path), FileSpecifierPath);
}

std::u16string FormatCodecExternalCorrelationBase::sideFilePath() const {
  return nameText(sideFile_.getName());
}

bool FormatCodecExternalCorrelationBase::sideFileReadable() const {
  const std::u16string path = sideFilePath();
  return !path.empty() && Platform::BinaryFile::canRead(path);
}

// Both limits are inclusive and are checked before any memory is taken. text is untouched if the
// file cannot be opened or its size is out of range.
bool FormatCodecExternalCorrelationBase::readSideFileText(std::int64_t minBytes,
                                                          std::int64_t maxBytes,
                                                          std::vector<char>& text) const {
  Platform::BinaryFile file;
  if (!file.openForReading(sideFilePath())) return false;
  const std::int64_t size = file.size();
  if (size < minBytes || size > maxBytes) return false;
  // One extra null byte ends the text, so it can be parsed as a C string: a 10-byte file gives 11
  // elements.
  text.assign(static_cast<std::size_t>(size) + 1, '\0');
  // A short read counts as failure, though text has already been replaced by then.
  return file.readAt(0, text.data(), static_cast<std::size_t>(size)) ==
         static_cast<std::size_t>(size);
}

// Gathers the current values into one struct, the counterpart of takePlacement. Units and the rest
// of the origin have no place in it.
CorrelationPlacement FormatCodecExternalCorrelationBase::heldPlacement() const {
  CorrelationPlacement p;
  Point3d origin;
  Vector2d scale, pixelSize;
  double rotation = 0.0;
  getOrigin(origin);
  getScale(scale);
  getPixelSize(pixelSize);
  getRotation(rotation);
  p.originX = origin.x;
  p.originY = origin.y;
  p.scaleX = scale.x;
  p.scaleY = scale.y;
  p.pixelSizeX = pixelSize.x;
  p.pixelSizeY = pixelSize.y;
  p.rotation = rotation;
  return p;
}

void FormatCodecExternalCorrelationBase::takePlacement(const CorrelationPlacement& placement) {
  Point3d origin;
  // Fetched first so that only x and y of the origin are replaced.
  getOrigin(origin);
  origin.x = placement.originX;
  origin.y = placement.originY;
  // The qualified names call the base setters directly, passing by any override in a derived
  // class.
  FormatCodecCorrelation::setOrigin(origin);
  FormatCodecCorrelation::setScale(Vector2d(placement.scaleX, placement.scaleY));
  FormatCodecCorrelation::setPixelSize(Vector2d(placement.pixelSizeX, placement.pixelSizeY));
  FormatCodecCorrelation::setRotation(placement.rotation);
  // A placement carries no units, so any earlier setting is reset to 0.
  FormatCodecCorrelation::setUnits(0);
}

}  // namespace Oxel
