#pragma once

#include "oxel/FormatCodecPropertySetIterator.h"

// The properties a BMP frame hands out: its density and the valid
// correlations of its side files.
class BmpPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  BmpPropertySetIterator();
  ~BmpPropertySetIterator() override;
};
