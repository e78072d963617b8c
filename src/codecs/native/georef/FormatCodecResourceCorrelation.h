#pragma once

#include "codecs/native/georef/FormatCodecExternalCorrelationBase.h"
#include "oxel/PixelTypes.h"

class RelatedFileResolver;
struct RasterHeaderRecord;
struct ResourceFileHeader;

namespace Platform {
class BinaryFile;
}

// The placement and foreground colour of an image in a .res resource file
// beside it. Layout 1 (written for bitonal images) holds a directory of
// records with one scrambled RasterHeaderRecord; layout 2 (written for 2 or
// more bits per pixel) holds eight tagged values and four doubles.
class FormatCodecResourceCorrelation : public Oxel::FormatCodecExternalCorrelationBase {
 public:
  // Locates the .res file of an image; valid when it was found. The
  // orientation mode starts at 4, so quarter turns in records count.
  FormatCodecResourceCorrelation(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                                 RelatedFileResolver* resolver);
  // Names the .res file of a new image; starts invalid.
  explicit FormatCodecResourceCorrelation(const Oxel::FileSpecifier& image);
  FormatCodecResourceCorrelation(const FormatCodecResourceCorrelation& other);
  ~FormatCodecResourceCorrelation() override;

  FormatCodecResourceCorrelation* clone() const override;

  // Each also makes the correlation valid.
  void setOrigin(const Point3d& origin) override;
  void setScale(const Oxel::Vector2d& scale) override;
  void setRotation(double rotation) override;
  void setPixelSize(const Oxel::Vector2d& pixelSize) override;
  void setUnits(int units) override;

  void read() override;
  // Needs setImageSize and setBitsPerPixel first; throws FileIOException
  // (code 5) "File Create Error" or "Write file error".
  void write() override;

  // Copies the colour; answers the valid flag.
  virtual bool getForegroundColor(PixelValue& out) const;
  // Stores a bitonal or palette index for a 1-bit image, or an RGB colour for
  // images of 8 or more bits; answers whether it stored the colour.
  virtual bool setForegroundColor(PixelValue color);

  // Takes over a raster header record: colour index, pixel size, origin,
  // scale and rotation, with the origin moved for exact quarter turns.
  void applyHeaderRecord(const RasterHeaderRecord& record);

 private:
  bool readDirectoryLayout(Platform::BinaryFile& file, const ResourceFileHeader& header);
  bool readTaggedLayout(Platform::BinaryFile& file, const ResourceFileHeader& header);
  void initialise();

  Oxel::ImageFormatCodec* codec_ = nullptr;
  RelatedFileResolver* resolver_ = nullptr;
  PixelValue foreground_{PixelTypeData1};
};
