#pragma once

#include <png.h>

#include <cstdint>
#include <memory>

#include "codecs/png/PngCallbacks.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

class CorrelationPropertySetIterator;
class PngPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
}

// The description of the one image a PngWriteFile writes, with its own
// libpng write structure. The colour type follows the data model (RGB: 2
// for 24 bits, 6 for 32; palette 3; grey and bitonal 0); the bit depth is
// the bits per pixel capped at 8.
class PngWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null (stream output).
  explicit PngWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~PngWriteFileFrame() override;
  PngWriteFileFrame(const PngWriteFileFrame&) = delete;
  PngWriteFileFrame& operator=(const PngWriteFileFrame&) = delete;

  void setSize(int height, int width) override;
  // Replaces the properties set so far by none.
  void setDataModelType(int type) override;
  void setStorageBits(int bits) override;
  void setBitsPerPixel(int bits) override;
  void setPaletteSize(int count) override;
  void setPalette(const std::uint8_t* entries) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;
  bool setProperty(const Oxel::FormatCodecPropertyInterface& property) override;
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  // Stores IHDR, PLTE and the properties, in set order, into the write
  // structure (correlations write their side files when writeSideFiles).
  void writeHeader(bool writeSideFiles);

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }
  PngErrorContext& errorContext() { return context_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  int getColourType() const { return colourType_; }
  int getBitDepth() const;
  // Set once the frame has been handed to a write: its libpng structure
  // serves one image only.
  bool used = false;

 private:
  PngErrorContext context_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int storageBits_ = 0;
  int bitsPerPixel_ = 0;
  int colourType_ = -1;
  int paletteCount_ = 0;
  std::uint8_t palette_[768] = {};
  std::unique_ptr<PngPropertySetIterator> properties_;
  std::unique_ptr<CorrelationPropertySetIterator> correlations_;
};

// A PNG file or stream to be written: one image. writeFrame throws
// FormatCodecException "NULL parameter" (0) for no frame or rows, "Invalid
// Frame Attributes" (0) for a frame of another codec, FileIOException "File
// Create Error" (5) when the output file cannot be created, "Write file
// error" (5) when the output refuses bytes (the partial file is removed),
// and "Corrupt image file" (8) for an error of libpng; a frame that was
// already handed to a write is refused with "Invalid Frame Attributes". Once a frame is
// written, further frames write nothing.
class PngWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  explicit PngWriteFile(Oxel::ImageFormatCodec* codec);
  // The stream stays the caller's; it is closed after the image.
  PngWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~PngWriteFile() override;
  PngWriteFile(const PngWriteFile&) = delete;
  PngWriteFile& operator=(const PngWriteFile&) = delete;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

 private:
  void writeImage(PngWriteFileFrame& frame, Oxel::RowIteratorInterface& rows, std::FILE* file);

  Oxel::DataStreamInterface* stream_ = nullptr;
  Oxel::FileSpecifier output_;
  Oxel::ImageFormatCodec* codec_;
  bool written_ = false;
  bool toStream_ = false;
};
