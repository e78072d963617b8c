#pragma once

#include "codecs/native/georef/FormatCodecExternalCorrelationBase.h"

class RelatedFileResolver;

// The placement of an image from the control points of a MapInfo .tab file
// beside it. Read only: write does nothing.
class FormatCodecTabCorrelation : public Oxel::FormatCodecExternalCorrelationBase {
 public:
  // Locates the .tab file of an image; valid when it was found.
  FormatCodecTabCorrelation(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                            RelatedFileResolver* resolver);
  FormatCodecTabCorrelation(const FormatCodecTabCorrelation& other);
  ~FormatCodecTabCorrelation() override;

  FormatCodecTabCorrelation* clone() const override;

  // Needs at least one control point; numbers outside the 32-bit pixel range
  // leave the correlation invalid.
  void read() override;
  void write() override;

 private:
  Oxel::ImageFormatCodec* codec_ = nullptr;
  RelatedFileResolver* resolver_ = nullptr;
};
