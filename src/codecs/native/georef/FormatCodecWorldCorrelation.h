#pragma once

#include <string>
#include <string_view>

#include "codecs/native/georef/FormatCodecExternalCorrelationBase.h"

class RelatedFileResolver;

// The placement of an image in a world file: six numbers in text beside the
// image, read and written.
class FormatCodecWorldCorrelation : public Oxel::FormatCodecExternalCorrelationBase {
 public:
  // Locates the world file of an image; valid when it was found.
  FormatCodecWorldCorrelation(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                              RelatedFileResolver* resolver);
  // Names the world file of a new image; starts invalid.
  explicit FormatCodecWorldCorrelation(const Oxel::FileSpecifier& image);
  FormatCodecWorldCorrelation(const FormatCodecWorldCorrelation& other);
  ~FormatCodecWorldCorrelation() override;

  FormatCodecWorldCorrelation* clone() const override;

  // Each also makes the correlation valid.
  void setOrigin(const Point3d& origin) override;
  void setScale(const Oxel::Vector2d& scale) override;
  void setRotation(double rotation) override;
  void setPixelSize(const Oxel::Vector2d& pixelSize) override;
  void setUnits(int units) override;

  void read() override;
  void write() override;

  // The two world-file extensions for an image extension (with its dot, or
  // empty): .tif gives .tfw, then .tiw.
  static std::u16string firstCandidate(std::u16string_view imageExtension);
  static std::u16string secondCandidate(std::u16string_view imageExtension);

 private:
  void loadTexts();

  Oxel::ImageFormatCodec* codec_ = nullptr;
  RelatedFileResolver* resolver_ = nullptr;
};
