#pragma once

#include <cstdint>

#include "codecs/common/ExclusiveOutputFile.h"
#include "codecs/native/targa/TargaHeader.h"
#include "codecs/native/targa/TargaProperties.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

class CorrelationPropertySetIterator;

// The description of a Targa frame to be written. The colour kind decides
// the image type; a palette only fills the colour map. Alpha is written only
// for 32-bit RGB frames given an alpha-channel transparency.
class TargaWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: the write-side set of the output, owned; may be null.
  explicit TargaWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~TargaWriteFileFrame() override;
  TargaWriteFileFrame(const TargaWriteFileFrame&) = delete;
  TargaWriteFileFrame& operator=(const TargaWriteFileFrame&) = delete;

  void setSize(int height, int width) override;
  // 1, 2 or 3; anything else "Invalid Color Model" (6).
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

  const TargaHeader& header() const { return header_; }
  Oxel::FormatCodecPropertySetIterator& accepted() { return accepted_; }

 private:
  TargaHeader header_;
  CorrelationPropertySetIterator* correlations_;
  TargaPropertySetIterator accepted_;
  int height_ = 0;
  int width_ = 0;
  int dataModelType_ = 0;
  bool hasAlpha_ = false;
  int paletteSize_ = 0;
  std::uint8_t palette_[1024] = {};
};

// Writes one frame as an uncompressed Targa file with the version 2 footer.
// The output is created exclusively by setOutputFile and deleted again unless
// a frame was written. writeFrame checks, in order, with FormatCodecException:
// "NULL parameter" 0, "Invalid Frame Attributes" 0, "Invalid RowIterator
// dimensions" 2, "RowIterator-Set Parameters mismatch" 3, "Parameters Set
// mismatch" 4, "Targa does not support multiple frames" 5. Failed writes throw
// FileIOException "Write file error" (5).
class TargaWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  explicit TargaWriteFile(Oxel::ImageFormatCodec* codec);
  ~TargaWriteFile() override;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  // A path only, created exclusively: false when the file exists.
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  // False without an output file, or when the rows ask to stop.
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier output_;
  ExclusiveOutputFile file_;
  bool written_ = false;
};
