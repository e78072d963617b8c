#pragma once

#include <cstdint>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class SeekableDataStreamInterface;
}

// The one frame of a BMP file. Its constructor reads the headers and the
// palette, and feeds the image size and pixel size to the side-file
// correlations. Headers that cannot be read whole, a bit count of 0, sizes
// the file cannot hold and RLE data whose bit count does not match raise
// FormatCodecException "Corrupt image file" (8); colour masks the reader
// cannot deliver raise "Invalid Color Model" (6).
class BmpReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // ownsStream: the frame deletes the stream. correlations: owned, may be null.
  BmpReadFileFrame(Oxel::SeekableDataStreamInterface* stream, bool ownsStream,
                   CorrelationPropertySetIterator* correlations, const Oxel::FileSpecifier& image);
  ~BmpReadFileFrame() override;
  BmpReadFileFrame(const BmpReadFileFrame&) = delete;
  BmpReadFileFrame& operator=(const BmpReadFileFrame&) = delete;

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
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

  bool isInvertedBitonal() const { return invertedBitonal_; }

 private:
  void readHeaders();
  void readPalette(std::int64_t offset, int entries, int entryBytes);
  void feedCorrelations();
  // The 16-entry table of 4-bit pixels: i x 17 for gray frames, i otherwise.
  void fourBitTable(std::uint8_t table[16]) const;
  Oxel::FormatCodecPropertyInterface* makeDensity() const;

  Oxel::SeekableDataStreamInterface* stream_;
  CorrelationPropertySetIterator* correlations_;
  Oxel::FileSpecifier image_;
  int height_ = 0;
  int width_ = 0;
  int bitCount_ = 0;
  int bitsUsed_ = 0;
  int rowBytes_ = 0;
  std::uint32_t dataOffset_ = 0;  // file offset of the pixel data
  std::int64_t endOfPixelData_ = 0;
  int paletteSize_ = 0;
  double xDensity_ = -1.0;  // pixels per metre
  double yDensity_ = -1.0;
  int dataModelType_ = 0;
  DataType dataType_ = DataType32Bit;
  SampleFormat sampleFormat_ = SampleFormatUnsigned;
  PackedLayout packedLayout_ = PackedLayoutNone;
  std::uint8_t palette_[256 * 3] = {};  // paletteSize_ red, green, blue triples
  bool topDown_ = false;
  bool rle_ = false;
  bool ownsStream_ = false;
  bool invertedBitonal_ = false;
};
