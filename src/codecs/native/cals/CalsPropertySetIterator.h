#pragma once

#include "oxel/FormatCodecPropertySetIterator.h"

class CalsHeader;

// The properties of a CALS frame: the seven text records, the density
// ("rdensty:"), on the write side the compatibility flag, then the
// correlations.
class CalsPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  explicit CalsPropertySetIterator(int capacity);
  ~CalsPropertySetIterator() override;

  // Items 0 to 7: the text records in header order, then the density.
  void addHeaderProperties(const CalsHeader& header);
};
