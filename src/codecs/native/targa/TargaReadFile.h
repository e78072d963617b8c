#pragma once

#include <memory>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;
class TargaFile;

// A Targa file opened for reading (on construction): one frame. Reading never
// throws; a file that cannot be opened or parsed has no frame.
class TargaReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  TargaReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                CorrelationPropertySetIterator* correlations);
  ~TargaReadFile() override;
  TargaReadFile(const TargaReadFile&) = delete;
  TargaReadFile& operator=(const TargaReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Frame 0 only.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
  std::shared_ptr<TargaFile> file_;  // null when the file could not be opened
};

// The one frame of a Targa file. Its constructor feeds the side-file
// correlations (pixel size 1, 1 and units 4); the set stays the read file's.
class TargaReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  TargaReadFileFrame(std::shared_ptr<TargaFile> file, CorrelationPropertySetIterator* correlations);
  ~TargaReadFileFrame() override;

  bool supportsAccess(int access) override;
  int getFrameIndex() override;
  void getSize(int& height, int& width) override;
  int getDataModelType() override;
  DataType getDataType() override;
  int getBitsPerPixel() override;
  SampleFormat getSampleFormat() override;
  PackedLayout getPackedLayout() override;
  // From descriptor bits 5 and 4: 00 gives 2, 01 gives 3, 10 gives 0, 11 gives 1.
  int getOrientation() override;
  int getPaletteSize() override;
  void getPalette(int count, std::uint8_t* out) override;
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  std::shared_ptr<TargaFile> file_;
  CorrelationPropertySetIterator* correlations_;
};
