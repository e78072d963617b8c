/*
 * Creates the correlation set for an output file and picks correlations out of a mixed property
 * set.
 */
#include "codecs/common/WriteCorrelations.h"

#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecCorrelation.h"

CorrelationPropertySetIterator* makeWriteCorrelations(Oxel::ImageFormatCodec* codec,
                                                      const Oxel::FileSpecifier& output) {
  if (output.getKind() == FileSpecifierNone) return nullptr;
  // The caller owns the new set.
  return new CorrelationPropertySetIterator(1, codec, output, nullptr);
}

void addEveryCorrelation(Oxel::FormatCodecPropertySetIterator* set,
                         Oxel::FormatCodecPropertySetIterator& out) {
  if (!set) return;
  // Selection is by type, not by kind or validity.
  for (set->reset(); !set->isDone(); set->next())
    if (dynamic_cast<const Oxel::FormatCodecCorrelation*>(set->getCurrent()))
      out.add(set->getCurrent());
  // Leaves the source set at its first property again for the next walk.
  set->reset();
}
