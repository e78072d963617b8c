#pragma once

#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecTransparency.h"

// The properties a Targa frame hands out: its transparency and the valid
// correlations of its side files.
class TargaPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  TargaPropertySetIterator();
  ~TargaPropertySetIterator() override;
};

// The alpha channel of a 32-bit Targa image (transparency type 0).
class TargaTransparency : public Oxel::FormatCodecTransparency {
 public:
  TargaTransparency();
  TargaTransparency(const TargaTransparency& other);
  ~TargaTransparency() override;
  TargaTransparency* clone() const override;
};
