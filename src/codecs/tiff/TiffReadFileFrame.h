#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/DirectTileReadInterface.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;
class TiffFormatCodec;
class TiffQvrCorrelation;
class TiffReadFile;
class TiffStreamUsers;

// One frame of a TIFF file: a directory, or one band of a grey directory of
// several samples. The frame has a libtiff handle of its own, reads its
// directory once and derives the model the library delivers.
class TiffReadFileFrame : public Oxel::ReadImageFileFrameInterface,
                          public Oxel::DirectTileReadInterface,
                          public Oxel::HeapOperators {
 public:
  // Over a path; correlations: owned, may be null.
  TiffReadFileFrame(TiffReadFile* file, const Oxel::FileSpecifier& image, int directory,
                    int band, int frame, CorrelationPropertySetIterator* correlations,
                    TiffFormatCodec* codec, bool modeFlag);
  // Over the read file's stream, already opened for reading.
  TiffReadFileFrame(TiffReadFile* file, std::shared_ptr<TiffStreamUsers> stream, int directory,
                    int band, int frame, TiffFormatCodec* codec, bool modeFlag);
  ~TiffReadFileFrame() override;
  TiffReadFileFrame(const TiffReadFileFrame&) = delete;
  TiffReadFileFrame& operator=(const TiffReadFileFrame&) = delete;

  // The handle opened and the directory read.
  bool isOpen() const { return tif_ != nullptr; }

  bool supportsAccess(int access) override;
  int getFrameIndex() override;
  void getSize(int& height, int& width) override;
  int getDataModelType() override;
  DataType getDataType() override;
  int getBitsPerPixel() override;
  SampleFormat getSampleFormat() override;
  PackedLayout getPackedLayout() override;
  int getOrientation() override;
  int getPaletteSize() override;
  void getPalette(int count, std::uint8_t* out) override;
  // Under the TIFF lock: the iterator the directory's data kind is read
  // through, or null.
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

  // Side of square tiles whose whole tile fits the allocation cap; else 0.
  int getTileSize(int) override;
  // One tile into a buffer of getTileSize() squared pixels of the frame's
  // DataType, under the TIFF lock.
  bool readTile(int tileRow, int tileColumn, std::uint8_t* buffer) override;

  // The georeferencing record of private tag 33535, or null (stream frames: null).
  TiffQvrCorrelation* readQvrCorrelation();

  int getDirectory() const { return directory_; }
  int getBand() const { return band_; }
  // TIFF codes of the file's SampleFormat as the frame reads it (1 to 3).
  int getFileSampleFormat() const { return fileSampleFormat_; }
  bool isMinIsWhite() const { return minIsWhite_; }
  bool invertsTiles() const { return invertTiles_; }
  bool usesScanlines() const { return scanline_; }
  TIFF* handle() const { return tif_; }

 private:
  bool readDirectoryInfo();
  void feedCorrelations();
  std::uint64_t largestStripBytes() const;
  std::int64_t pageBytes() const;
  bool readRgbaTile(int tileRow, int tileColumn, std::uint8_t* buffer);
  bool readBandTile(int tileRow, int tileColumn, std::uint8_t* buffer, std::int64_t pixels);

  TiffReadFile* file_;
  std::shared_ptr<TiffStreamUsers> stream_;
  Oxel::FileSpecifier image_;
  TiffFormatCodec* codec_;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  TIFF* tif_ = nullptr;
  int frame_;
  int directory_;
  int band_;
  int height_ = 0;
  int width_ = 0;
  int bits_ = 0;
  std::uint32_t tileWidth_ = 0;
  std::uint32_t tileLength_ = 0;
  std::uint32_t tilesDown_ = 0;
  std::uint32_t tilesAcross_ = 0;
  std::uint32_t rowsPerStrip_ = 0xFFFFFFFFu;
  int paletteEntries_ = 0;
  std::int64_t lastTileRowStart_ = 0;
  std::int64_t lastRowTileBytes_ = 0;
  std::int64_t fullTileBytes_ = 0;
  int dataModelType_ = 0;
  DataType dataType_ = DataType8Bit;
  SampleFormat sampleFormat_ = SampleFormatUnsigned;
  // Copies of the colour map (2^bits entries each).
  std::vector<std::uint16_t> red_, green_, blue_;
  std::uint16_t compression_ = 1;
  std::uint16_t extraSamples_ = 0;
  std::uint16_t fileSampleFormat_ = 1;
  std::uint16_t samplesPerPixel_ = 1;
  std::uint16_t bitsPerSample_ = 1;
  std::uint16_t photometric_ = 0;
  std::uint16_t planar_ = 1;
  std::vector<std::uint16_t> extraTypes_;
  bool tiled_ = false;
  bool minIsWhite_ = false;
  bool modeFlag_;
  bool invertTiles_ = false;
  bool scanline_ = false;
};
