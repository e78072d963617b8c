#pragma once

#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileFrameInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class FormatCodecPropertySetIterator;
}

// The description of the JPEG frame to be written: size, gray or RGB, and
// the properties accepted for it, in the order they were set.
class JfifWriteFileFrame : public Oxel::WriteImageFileFrameInterface,
                           public Oxel::HeapOperators {
 public:
  enum ComponentKind : int { ComponentsUnset = 0, ComponentsGray = 1, ComponentsRgb = 2 };

  // correlations: the write-side set of the output file, owned, may be null.
  explicit JfifWriteFileFrame(CorrelationPropertySetIterator* correlations);
  ~JfifWriteFileFrame() override;
  JfifWriteFileFrame(const JfifWriteFileFrame&) = delete;
  JfifWriteFileFrame& operator=(const JfifWriteFileFrame&) = delete;

  void setSize(int height, int width) override;
  // RGB and gray choose the components; every call discards the accepted properties.
  void setDataModelType(int type) override;
  // "Invalid bits used per pixel" (7) unless 8 for gray, 32 for RGB, 8 or 32 while unset.
  void setStorageBits(int bits) override;
  // "Invalid bits used per pixel" (7) unless 8 for gray, 24 or 32 for RGB,
  // any of them while unset.
  void setBitsPerPixel(int bits) override;
  // JPEG has no palette: "Invalid parameter" (6).
  void setPaletteSize(int count) override;
  void setPalette(const std::uint8_t* entries) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;
  // Takes a copy of compressions, densities and valid correlations of any
  // class, and of the codec's own custom properties.
  bool setProperty(const Oxel::FormatCodecPropertyInterface& property) override;
  void clearProperties() override;
  bool hasRequiredAttributes() override;

  int width() const { return width_; }
  int height() const { return height_; }
  int componentKind() const { return components_; }
  // What setProperty accepted, in order.
  Oxel::FormatCodecPropertySetIterator& acceptedProperties() { return *properties_; }

 private:
  int width_ = 0;
  int height_ = 0;
  int components_ = ComponentsUnset;
  CorrelationPropertySetIterator* correlations_;
  Oxel::FormatCodecPropertySetIterator* properties_;
};
