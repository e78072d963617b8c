#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"

class RelatedFileResolver;
struct CorrelationPlacement;

namespace Oxel {

class ImageFormatCodec;

// The common state of the side-file correlations: the side file's path and
// its parts (folder, stem, extension, all UTF-16), and what the image's
// codec tells about the image. read and write do nothing here.
class FormatCodecExternalCorrelationBase : public FormatCodecExternalCorrelation {
 public:
  FormatCodecExternalCorrelationBase();
  FormatCodecExternalCorrelationBase(const FormatCodecExternalCorrelationBase& other);
  ~FormatCodecExternalCorrelationBase() override;

  FormatCodecExternalCorrelationBase* clone() const override;

  void getFileSpecifier(FileSpecifier& out) const override;
  void getDirectory(FileSpecifier& out) const override;
  void getBaseName(StringBuffer& out) const override;
  void getExtension(StringBuffer& out) const override;
  void setBaseName(const StringBuffer& baseName) override;
  void setDirectory(const FileSpecifier& directory) override;
  void read() override;
  void write() override;
  void setOrientationMode(int mode) override;
  void setImageSize(int rows, int columns) override;
  void setBitsPerPixel(int bitsPerPixel) override;

  // The side file from the directory, the base name's stem and the
  // extension; nothing happens while the base name or the extension is empty.
  // A name beyond the path limits leaves no side file.
  virtual void buildFileName();
  // The directory, base name and extension from the side file's path.
  virtual void splitFileName();

  // The text of a name in any of the library's encodings, as UTF-16.
  static std::u16string nameText(const StringBuffer& name);
  // A UTF-16 StringBuffer (terminator included) holding text.
  static StringBuffer utf16Name(std::u16string_view text);

 protected:
  // Locates a side file named like the image with the given extension, as
  // the .tab and .res readers do: through the resolver when there is one,
  // else beside the image (a path). Sets the valid flag when the file can be
  // opened for reading.
  void locateCompanion(ImageFormatCodec* codec, const FileSpecifier& image,
                       RelatedFileResolver* resolver, std::u16string_view extension);
  // Names the side file beside an image path: the image's folder and stem
  // with the extension.
  void nameBesideImage(const FileSpecifier& image, std::u16string_view extension);
  // Names the side file of a new image, as the writers do: extension, the
  // image's stem as base name and its folder as directory, then buildFileName.
  void nameForNewImage(const FileSpecifier& image, std::u16string_view extension);
  // Sets the side file; an empty path leaves no side file.
  void setSideFile(std::u16string_view path);
  std::u16string sideFilePath() const;
  // Whether the side file can be opened for reading.
  bool sideFileReadable() const;
  // The side file's whole text followed by a zero byte; false when it cannot
  // be opened or read whole, or its size lies outside minBytes to maxBytes.
  bool readSideFileText(std::int64_t minBytes, std::int64_t maxBytes,
                        std::vector<char>& text) const;

  // The placement held now, and the placement a side file gave (origin z
  // unchanged; units 0).
  CorrelationPlacement heldPlacement() const;
  void takePlacement(const CorrelationPlacement& placement);

  FileSpecifier sideFile_;
  FileSpecifier directory_;
  StringBuffer baseName_;
  StringBuffer extension_;
  std::int32_t orientationMode_ = 0;
  std::int32_t rows_ = 0;
  std::int32_t columns_ = 0;
  std::int32_t bitsPerPixel_ = 0;
};

}  // namespace Oxel
