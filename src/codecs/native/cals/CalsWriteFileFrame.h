#pragma once

#include "codecs/native/cals/CalsHeader.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

// The description of the one bitonal frame a CALS write file writes: the
// header it will write (the default header at first; setters and
// setProperty rewrite its records), the compatibility flag and the
// correlations to write beside the file.
class CalsWriteFileFrame : public Oxel::WriteImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: the write-side set offered as templates; owned, may be null.
  explicit CalsWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~CalsWriteFileFrame() override;
  CalsWriteFileFrame(const CalsWriteFileFrame&) = delete;
  CalsWriteFileFrame& operator=(const CalsWriteFileFrame&) = delete;

  // Stores both and rewrites "rpelcnt:" with (width, height).
  void setSize(int height, int width) override;
  // Only 4 (bitonal); otherwise FormatCodecException "Invalid Color Model" (6).
  void setDataModelType(int type) override;
  // Only 1; otherwise FormatCodecException "Invalid Bits Per Pixel" (7).
  void setStorageBits(int bits) override;
  void setBitsPerPixel(int bits) override;
  void setPaletteSize(int count) override;
  void setPalette(const std::uint8_t* entries) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;
  bool setProperty(const Oxel::FormatCodecPropertyInterface& property) override;
  // The seven texts back to NONE and the density to 200.
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  const CalsHeader& header() const { return header_; }
  int height() const { return height_; }
  int width() const { return width_; }
  bool compatibility() const { return compatibility_; }
  Oxel::FormatCodecPropertySetIterator& acceptedCorrelations() { return accepted_; }

 private:
  CalsHeader header_;
  int height_ = 0;
  int width_ = 0;
  bool compatibility_ = false;
  CorrelationPropertySetIterator* correlations_;
  Oxel::FormatCodecPropertySetIterator accepted_;
};
