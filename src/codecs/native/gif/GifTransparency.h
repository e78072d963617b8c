#pragma once

#include "oxel/FormatCodecTransparency.h"

// The transparent colour of a GIF image as a palette alpha table: every
// entry opaque (255) but the transparent index (0). Read only.
class GifTransparency : public Oxel::FormatCodecTransparency {
 public:
  explicit GifTransparency(int transparentIndex);
  GifTransparency(const GifTransparency& other);
  ~GifTransparency() override;

  GifTransparency* clone() const override;
};
