#pragma once

// The write side of a codec's side-file correlations: the templates a write
// frame offers for its output file.

class CorrelationPropertySetIterator;

namespace Oxel {
class FileSpecifier;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;
}  // namespace Oxel

// The write-side set of the output (world file and .res file, both invalid
// until their setters are used); null while the output is not set (kind 1).
CorrelationPropertySetIterator* makeWriteCorrelations(Oxel::ImageFormatCodec* codec,
                                                      const Oxel::FileSpecifier& output);

// Appends to out clones of every correlation of the set, valid or not, in
// order; nothing for a null set.
void addEveryCorrelation(Oxel::FormatCodecPropertySetIterator* set,
                         Oxel::FormatCodecPropertySetIterator& out);
