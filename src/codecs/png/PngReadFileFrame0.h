#pragma once

#include <cstdint>

#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;
class PngReadFile;

// The one frame of a PNG file, described from its header. Kinds: grey (and
// grey with alpha) 1-bit bitonal, else grey; RGB and RGBA RGB; palette
// palette. It reads through its read file's structures and must not outlive
// the read file.
class PngReadFileFrame0 : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: the read file's, not owned, may be null.
  PngReadFileFrame0(PngReadFile* file, CorrelationPropertySetIterator* correlations);
  ~PngReadFileFrame0() override;
  PngReadFileFrame0(const PngReadFileFrame0&) = delete;
  PngReadFileFrame0& operator=(const PngReadFileFrame0&) = delete;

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
  // A PngInterlacedRowIterator for an interlaced image, else a
  // PngRowIterator; null when a later iterator cannot reopen the input.
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  PngReadFile* file_;
  CorrelationPropertySetIterator* correlations_;
  int width_ = 0;
  int height_ = 0;
  int bitDepth_ = 0;
  int colourType_ = 0;
  int channels_ = 0;
  int kind_ = 0;
  int interlaceType_ = 0;
  bool hasTrns_ = false;
  std::uint8_t palette_[256 * 3] = {};
  int paletteCount_ = 0;
};
