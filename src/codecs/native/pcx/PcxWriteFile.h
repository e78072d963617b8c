#pragma once

#include <cstdint>
#include <vector>

#include "codecs/common/ExclusiveOutputFile.h"
#include "codecs/native/pcx/PcxHeader.h"
#include "codecs/native/pcx/PcxProperties.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

class CorrelationPropertySetIterator;

// The description of a PCX frame to be written: 1-bit bitonal, 8-bit palette
// or 8-bit gray. Its palette starts as the gray ramp (i, i, i).
class PcxWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: the write-side set of the output, owned; may be null.
  explicit PcxWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~PcxWriteFileFrame() override;
  PcxWriteFileFrame(const PcxWriteFileFrame&) = delete;
  PcxWriteFileFrame& operator=(const PcxWriteFileFrame&) = delete;

  // Sides 1 to 65536; anything else "Invalid Bits Per Pixel" (9).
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
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  const PcxHeader& header() const { return header_; }
  const std::uint8_t* palette() const { return palette_; }
  int paletteSize() const { return paletteSize_; }
  int dataModelType() const { return dataModelType_; }
  bool isSized() const { return sized_; }
  Oxel::FormatCodecPropertySetIterator& accepted() { return accepted_; }

 private:
  std::uint8_t palette_[768];
  PcxHeader header_;
  int paletteSize_ = 0;
  int storageBits_ = 0;
  int dataModelType_ = 0;
  bool sized_ = false;
  CorrelationPropertySetIterator* correlations_;
  PcxPropertySetIterator accepted_;
};

// Writes one frame as a run-length encoded version 5 PCX file with the
// 256-colour trailer. The output is created exclusively by setOutputFile and
// deleted again unless a frame was written. writeFrame checks, in order, with
// FormatCodecException: "NULL parameter" 0, "Invalid Frame Attributes" 0,
// "Required Properties Not Set" 1, "Invalid RowIterator dimensions" 2,
// "RowIterator-Set Parameters mismatch" 3, "Parameters Set mismatch" 4, "PCX
// does not support multiple frames" 5. Failed writes throw FileIOException
// "Write file error" (5).
class PcxWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  explicit PcxWriteFile(Oxel::ImageFormatCodec* codec);
  ~PcxWriteFile() override;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

  // The encoding of one row: runs of 2 to 63 equal bytes as 0xC0 | count and
  // the byte; a single byte below 0xC0 alone, above as 0xC1 and the byte.
  static void encodeRow(const std::uint8_t* row, int bytes, std::vector<std::uint8_t>& out);

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier output_;
  ExclusiveOutputFile file_;
  bool written_ = false;
};
