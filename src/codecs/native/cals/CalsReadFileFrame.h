#pragma once

#include <cstdint>

#include "codecs/native/cals/CalsHeader.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "oxel/ReadImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
class FormatCodecPropertyInterface;
}  // namespace Oxel

// The one frame of a CALS raster: a bitonal image of "rpelcnt:" pixels per
// line and lines. The constructor rewinds the stream and reads the header
// (a short read replaces only the bytes that arrived); sizes outside 1 to
// 2^31 - 1, or lines wider than kMaxWidth pixels, raise FormatCodecException
// "Corrupt image file" (8).
class CalsReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // The widest line read: 2^20 pixels (2.6 m at 10,000 dots per inch). The
  // decoder's state grows with the width, and a hostile header must not
  // make it reserve gigabytes.
  static constexpr std::int64_t kMaxWidth = std::int64_t{1} << 20;

  // The stream is not owned; correlations: owned, may be null.
  CalsReadFileFrame(Oxel::DataStreamInterface* stream, CorrelationPropertySetIterator* correlations);
  ~CalsReadFileFrame() override;
  CalsReadFileFrame(const CalsReadFileFrame&) = delete;
  CalsReadFileFrame& operator=(const CalsReadFileFrame&) = delete;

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

  const CalsHeader& header() const { return header_; }

  // The orientation code of a pel-path and line-progression pair.
  static int orientationOf(std::int64_t pelPath, std::int64_t lineProgression);
  // A header record or density property by name (8-bit text, exact), or null.
  static Oxel::FormatCodecPropertyInterface* headerPropertyByName(const CalsHeader& header,
                                                                  const Oxel::StringBuffer& name);

 private:
  Oxel::DataStreamInterface* stream_;
  CorrelationPropertySetIterator* correlations_;
  CalsHeader header_;
  int height_ = 0;
  int width_ = 0;
  int rowBytes_ = 0;
};
