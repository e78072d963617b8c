#pragma once

#include <cstdint>

#include "codecs/native/gif/GifDecoder.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

// The first image of a GIF file as an 8-bit palette frame. Its constructor
// reads up to the image data with a decoder of its own (size, palette,
// transparent index) and feeds the image size to the side-file correlations;
// it throws what GifDecoder::open throws.
class GifReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  GifReadFileFrame(const Oxel::FileSpecifier& image, CorrelationPropertySetIterator* correlations);
  ~GifReadFileFrame() override;
  GifReadFileFrame(const GifReadFileFrame&) = delete;
  GifReadFileFrame& operator=(const GifReadFileFrame&) = delete;

  bool supportsAccess(int access) override;
  int getFrameIndex() override;
  void getSize(int& height, int& width) override;
  int getDataModelType() override;
  DataType getDataType() override;
  int getBitsPerPixel() override;
  SampleFormat getSampleFormat() override;
  PackedLayout getPackedLayout() override;
  int getOrientation() override;
  // The entries of the colour table in use.
  int getPaletteSize() override;
  void getPalette(int count, std::uint8_t* out) override;
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  // Kind 7: the first valid correlation; kind 6: the transparency, when the
  // image has a transparent index.
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  Oxel::FormatCodecPropertyInterface* makeTransparency() const;

  GifDecoder decoder_;
  CorrelationPropertySetIterator* correlations_;
  Oxel::FileSpecifier image_;
};
