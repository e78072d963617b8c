#pragma once

#include "oxel/FormatCodecPropertySetIterator.h"

// The properties of a FLIC frame: there are none.
class FlicPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  FlicPropertySetIterator();
  ~FlicPropertySetIterator() override;
};
