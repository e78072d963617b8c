#pragma once

#include "oxel/FormatCodecPropertySetIterator.h"

// The properties a GIF frame hands out: its transparency, then the valid
// correlations of its side files.
class GifPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  GifPropertySetIterator();
  ~GifPropertySetIterator() override;
};
