#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

// The 40-byte information header of a BMP file, as it will be written.
struct BmpInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::int32_t xResolution = 0;  // pixels per metre
  std::int32_t yResolution = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;

  // The header's bytes, little-endian.
  void store(std::uint8_t out[40]) const;
};

// The description of the one frame of a BMP file to be written: its size,
// colour kind, bit count, palette and properties (the density and the side
// files of the output). Gray frames get a ramp of 2^bits entries
// i x 255 / (2^bits - 1); bitonal frames the palette white, black. A colour
// kind and bit count that do not fit raise FormatCodecException "Invalid Bits
// Per Pixel" (7); the frame keeps what was set before.
class BmpWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kPaletteEntries = 256;

  // correlations: the write-side set of the output, owned; may be null.
  explicit BmpWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~BmpWriteFileFrame() override;
  BmpWriteFileFrame(const BmpWriteFileFrame&) = delete;
  BmpWriteFileFrame& operator=(const BmpWriteFileFrame&) = delete;

  void setSize(int height, int width) override;
  void setDataModelType(int type) override;
  void setStorageBits(int bits) override;
  void setBitsPerPixel(int bits) override;
  // Taken when 1 to 256.
  void setPaletteSize(int count) override;
  // Palette-size triples; entries past them stay as they were.
  void setPalette(const std::uint8_t* entries) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;
  // A BmpDensityProperty of finite, non-negative densities whose pixels per
  // metre fit the header; a valid correlation. Anything else is refused.
  bool setProperty(const Oxel::FormatCodecPropertyInterface& property) override;
  // The density goes back to 0; accepted correlations stay.
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  // A gray frame whose bit count came without a palette gets its ramp.
  void ensureGrayPalette();

  const BmpInfoHeader& header() const { return header_; }
  // paletteSize entries of 4 bytes: blue, green, red, 0.
  const std::uint8_t* palette() const { return palette_; }
  int paletteSize() const { return paletteSize_; }
  int dataModelType() const { return dataModelType_; }
  int storageBits() const { return storageBits_; }
  // The accepted correlations, for the companion files.
  Oxel::FormatCodecPropertySetIterator& acceptedCorrelations() { return accepted_; }

 private:
  void setGrayPalette(int bits);
  void setPaletteEntry(int index, int red, int green, int blue);
  Oxel::FormatCodecPropertyInterface* makeDensity() const;

  BmpInfoHeader header_;
  std::uint8_t palette_[kPaletteEntries * 4] = {};
  int storageBits_ = 0;
  int paletteSize_ = 0;
  int dataModelType_ = 0;
  CorrelationPropertySetIterator* correlations_;
  Oxel::FormatCodecPropertySetIterator accepted_;
};
