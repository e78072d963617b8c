#pragma once

#include <cstdint>
#include <memory>

#include "codecs/native/pcx/PcxHeader.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "platform/BinaryFile.h"

class CorrelationPropertySetIterator;

// A PCX file opened for reading: one frame, read again from the file each
// time it is opened. Reading never throws.
class PcxReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  PcxReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations);
  ~PcxReadFile() override;
  PcxReadFile(const PcxReadFile&) = delete;
  PcxReadFile& operator=(const PcxReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Null unless the whole header reads, it is a PCX header of encoding 0 or 1
  // and both sides are at least 1.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
};

// The frame of a PCX file: its header, kind and palette. Its constructor
// feeds the side-file correlations (pixel size 1 / dpi, units 6).
class PcxReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  PcxReadFileFrame(const Oxel::FileSpecifier& image, std::unique_ptr<Platform::BinaryFile> file,
                   const PcxHeader& header, CorrelationPropertySetIterator* correlations);
  ~PcxReadFileFrame() override;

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
  // Null for layouts without an iterator (2 bits in one plane, planes of
  // several bits other than three planes of 8).
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

  bool isGray() const { return dataModelType_ == 3; }

 private:
  void readPalette();
  Oxel::FormatCodecPropertyInterface* makeDensity() const;

  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
  std::unique_ptr<Platform::BinaryFile> file_;
  PcxHeader header_;
  int height_ = 0;
  int width_ = 0;
  int bits_ = 0;
  int dataModelType_ = 0;
  DataType dataType_ = DataType8Bit;
  int paletteSize_ = 0;
  std::uint8_t palette_[256 * 3] = {};
};
