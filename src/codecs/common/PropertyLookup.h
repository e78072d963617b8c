#pragma once

namespace Oxel {
class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class StringBuffer;
}  // namespace Oxel

// A clone (the caller's) of the first property of the set with that name,
// or of that kind; null when there is none. The set's cursor moves.
Oxel::FormatCodecPropertyInterface* cloneFirstNamed(Oxel::FormatCodecPropertySetIterator& set,
                                                    const Oxel::StringBuffer& name);
Oxel::FormatCodecPropertyInterface* cloneFirstOfKind(Oxel::FormatCodecPropertySetIterator& set,
                                                     int kind);
