#pragma once

#include <cstdint>
#include <memory>

#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;
class PictReader;

// The picture of a PICT file as an 8-bit palette image (a single indexed
// block) or as RGB. Its constructor feeds the image size to the side-file
// correlations. Over an invalid reader it reports the sizes it has and makes
// no row iterator.
class PictReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  PictReadFileFrame(std::shared_ptr<PictReader> reader,
                    CorrelationPropertySetIterator* correlations);
  ~PictReadFileFrame() override;
  PictReadFileFrame(const PictReadFileFrame&) = delete;
  PictReadFileFrame& operator=(const PictReadFileFrame&) = delete;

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
  // count triples when count is from 1 to the palette size, else nothing.
  void getPalette(int count, std::uint8_t* out) override;
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  // Every item of the correlation set, cloned.
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  // Kind 7: the first valid correlation.
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  std::shared_ptr<PictReader> reader_;
  CorrelationPropertySetIterator* correlations_;
};
