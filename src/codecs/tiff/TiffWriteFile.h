#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffProperties.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

class CorrelationPropertySetIterator;
class TiffFormatCodec;

// Converts one row in place before it is written.
class TiffPrepareRow {
 public:
  virtual ~TiffPrepareRow();
  virtual void prepareRow(std::uint8_t* row) = 0;
};

// One byte per pixel (low four bits) to two pixels per byte, first pixel high.
class TiffCompress8to4 : public TiffPrepareRow {
 public:
  explicit TiffCompress8to4(int width);
  void prepareRow(std::uint8_t* row) override;

 private:
  int width_;
  int pairs_;
  bool odd_;
};

// One byte per pixel (low two bits) to four pixels per byte, first pixel high.
class TiffCompress8to2 : public TiffPrepareRow {
 public:
  explicit TiffCompress8to2(int width);
  void prepareRow(std::uint8_t* row) override;

 private:
  int width_;
};

// Four bytes R, G, B, A per pixel to three bytes R, G, B.
class TiffCompress32to24 : public TiffPrepareRow {
 public:
  explicit TiffCompress32to24(int width);
  void prepareRow(std::uint8_t* row) override;

 private:
  int width_;
};

// Collects rows into bands of tiles and writes each full band; tiles are
// written whole, zero-filled past the image.
class TiffTileWriter {
 public:
  TiffTileWriter(TIFF* handle, std::int64_t rowBytes, std::int64_t tileRowBytes);
  bool isReady() const { return ready_; }
  bool addRow(const std::uint8_t* row);
  bool flush();

 private:
  bool writeBand();
  TIFF* tif_;
  std::int64_t rowBytes_;
  std::int64_t tileRowBytes_;
  std::uint32_t tileWidth_ = 0;
  std::uint32_t tileLength_ = 0;
  std::uint32_t tilesAcross_ = 0;
  std::int64_t tileBytes_ = 0;
  std::uint32_t rowsInBand_ = 0;
  std::uint32_t band_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool ready_ = false;
};

// Collects rows into strips of RowsPerStrip rows; the last strip may be short.
class TiffStripWriter {
 public:
  TiffStripWriter(TIFF* handle, std::int64_t rowBytes);
  bool isReady() const { return ready_; }
  bool addRow(const std::uint8_t* row);
  bool flush();

 private:
  TIFF* tif_;
  std::int64_t rowBytes_;
  std::uint32_t rowsPerStrip_ = 0;
  std::uint32_t rowsHeld_ = 0;
  std::uint32_t strip_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool ready_ = false;
};

// One frame's description: its basic tags go into the file's current
// directory when the first property is read or written.
class TiffWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned.
  TiffWriteFileFrame(TiffFormatCodec* codec, TIFF* handle,
                     CorrelationPropertySetIterator* correlations, bool geoTiff);
  ~TiffWriteFileFrame() override;
  TiffWriteFileFrame(const TiffWriteFileFrame&) = delete;
  TiffWriteFileFrame& operator=(const TiffWriteFileFrame&) = delete;

  void setSize(int height, int width) override;
  void setDataModelType(int type) override;
  void setStorageBits(int bits) override;
  void setBitsPerPixel(int bits) override;
  void setPaletteSize(int count) override;
  void setPalette(const std::uint8_t* entries) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;
  bool setProperty(const Oxel::FormatCodecPropertyInterface& property) override;
  // Tags already set stay; nothing is reset.
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  // PlanarConfig, Photometric, BitsPerSample, SamplesPerPixel (and the sample
  // range of partial depths), once per frame.
  void writeImageTags();

  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  int getStorageBits() const { return storageBits_; }
  int getBitsPerPixel() const { return bitsPerPixel_; }
  bool isTiled() const { return tiled_; }
  TiffFormatCodecPropertySetIterator& ownProperties() { return own_; }

 private:
  TiffFormatCodec* codec_;
  TIFF* tif_;
  int width_ = 0;
  int height_ = 0;
  int storageBits_ = 8;
  int bitsPerPixel_ = 8;
  int paletteSize_ = 0;
  int modelType_ = 0;
  bool tiled_ = false;
  std::unique_ptr<CorrelationPropertySetIterator> correlations_;
  TiffFormatCodecPropertySetIterator own_;
  bool geoTiff_;
  bool tagsWritten_ = false;
};

// Writes a TIFF file of one or more frames (one directory each) to a path.
class TiffWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  explicit TiffWriteFile(TiffFormatCodec* codec);
  // Closes the handle (libtiff writes the pending directory); a file without
  // a written frame is removed.
  ~TiffWriteFile() override;
  TiffWriteFile(const TiffWriteFile&) = delete;
  TiffWriteFile& operator=(const TiffWriteFile&) = delete;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  // Creates the path exclusively (never an existing file) and opens libtiff
  // on the new file's descriptor.
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  // Frames written so far; a frame whose rows could not all be written is not
  // counted.
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

  // Bytes of one written row of width pixels.
  static std::int64_t writtenRowBytes(int bitsPerPixel, int storageBits, std::int64_t width);

 private:
  bool writeRows(TiffWriteFileFrame& frame, Oxel::RowIteratorInterface& rows);
  Oxel::FileSpecifier output_;
  TiffFormatCodec* codec_;
  TIFF* tif_ = nullptr;
  std::u16string path_;
  int frames_ = 0;
};
