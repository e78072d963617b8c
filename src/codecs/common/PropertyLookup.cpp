/*
 * Searches a property set by name or by kind and clones the match, leaving the set's own property
 * where it is.
 */
#include "codecs/common/PropertyLookup.h"

#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/StringBuffer.h"

Oxel::FormatCodecPropertyInterface* cloneFirstNamed(Oxel::FormatCodecPropertySetIterator& set,
                                                    const Oxel::StringBuffer& name) {
  // The cursor may stand anywhere on entry, hence the reset. After a match it rests on that
  // property.
  for (set.reset(); !set.isDone(); set.next())
    if (stringBuffersEqual(set.getCurrent()->getName(), name)) return set.getCurrent()->clone();
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* cloneFirstOfKind(Oxel::FormatCodecPropertySetIterator& set,
                                                     int kind) {
  Oxel::FormatCodecPropertyInterface* found = set.findByKind(kind);
  return found ? found->clone() : nullptr;
}
