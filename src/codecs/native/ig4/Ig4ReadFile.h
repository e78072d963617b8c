#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/native/ig4/Ig4Layout.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/BinaryFile.h"

class CorrelationPropertySetIterator;
class CCITTDecoder;
class DecodeBlockStream;

// An IG4 file opened for reading: one frame.
class Ig4ReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  Ig4ReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations);
  ~Ig4ReadFile() override;
  Ig4ReadFile(const Ig4ReadFile&) = delete;
  Ig4ReadFile& operator=(const Ig4ReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Null when the file could not be opened.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  Platform::BinaryFile file_;
  CorrelationPropertySetIterator* correlations_;
};

// The frame: the trailer, the strip table and the header record, read at
// construction; the side-file correlations are fed its size.
class Ig4ReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  Ig4ReadFileFrame(const Oxel::FileSpecifier& image, CorrelationPropertySetIterator* correlations);
  ~Ig4ReadFileFrame() override;
  Ig4ReadFileFrame(const Ig4ReadFileFrame&) = delete;
  Ig4ReadFileFrame& operator=(const Ig4ReadFileFrame&) = delete;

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
  // Null when the strip table or the strip offsets cannot be used.
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  Oxel::FileSpecifier image_;
  Platform::BinaryFile file_;
  CorrelationPropertySetIterator* correlations_;
  Ig4Layout layout_;
};

// Rows of an IG4 frame: each strip is read whole when one of its rows is
// first asked for, and decoded (T.6, first pixel in the least significant
// bit) a row at a time, so that memory stays at one strip's bytes and one row
// whatever rows per strip a file claims.
class Ig4RowIteratorUC_1_1 : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  // The layout's strips must be usable. Throws the library's exception when
  // the buffers cannot be allocated.
  Ig4RowIteratorUC_1_1(const Oxel::FileSpecifier& image, const Ig4Layout& layout);
  ~Ig4RowIteratorUC_1_1() override;
  Ig4RowIteratorUC_1_1(const Ig4RowIteratorUC_1_1&) = delete;
  Ig4RowIteratorUC_1_1& operator=(const Ig4RowIteratorUC_1_1&) = delete;

  int getRowBytes() override;
  // Decoder failures come out as the decoder's exceptions; rows past the
  // height are white.
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  void startStrip(int strip);

  Platform::BinaryFile file_;
  int height_;
  int width_;
  int rowBytes_;
  int rowsPerStrip_;
  std::vector<std::int64_t> stripSizes_;
  std::vector<std::uint32_t> stripOffsets_;
  int row_ = 0;
  int decodedRow_ = -1;  // the row in decoded_
  std::vector<std::uint8_t> stripBuffer_;
  std::unique_ptr<DecodeBlockStream> stripStream_;
  std::vector<std::uint8_t> decoded_;
  std::unique_ptr<CCITTDecoder> decoder_;
};
