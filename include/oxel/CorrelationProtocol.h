#pragma once

// The steps every codec takes with its correlation sets.
//
// Opening a file for reading: makeReadCorrelations; the read file keeps the
// set (when there is one) and passes it to its frames. A read frame, once it
// has read its header, calls readExternalCorrelations; its getProperties and
// getProperty (kind 7) hand out clones of the valid items. Writing: the
// frame offers a write-side set as templates; after the rows are written the
// write file calls writeExternalCorrelations on the correlations it was given.

#include <functional>

#include "oxel/Export.h"

class CorrelationPropertySetIterator;
class RelatedFileResolver;

namespace Oxel {

class FileSpecifier;
class FormatCodecCorrelation;
class FormatCodecExternalCorrelation;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;

// The read-side set of an image; null (nothing built is kept) when it holds no item.
OXEL_API CorrelationPropertySetIterator* makeReadCorrelations(ImageFormatCodec* codec,
                                                              const FileSpecifier& image,
                                                              RelatedFileResolver* resolver);

// For each external correlation of the set, in order: setImageSize (rows,
// columns); then the codec's own defaults (applyDefaults, may be empty:
// pixel size from the file's density, unit code and the like); then read.
OXEL_API void readExternalCorrelations(
    FormatCodecPropertySetIterator& set, int rows, int columns,
    const std::function<void(FormatCodecExternalCorrelation&)>& applyDefaults);

// Appends to out clones of the set's correlations that are valid, in order.
OXEL_API void addValidCorrelations(FormatCodecPropertySetIterator& set,
                                   FormatCodecPropertySetIterator& out);

// A clone of the set's first valid correlation, or null.
OXEL_API FormatCodecCorrelation* cloneFirstValidCorrelation(FormatCodecPropertySetIterator& set);

// For each valid external correlation of the list, in order: setImageSize
// (rows, columns), setBitsPerPixel unless bitsPerPixel is negative, then
// write (which raises FileIOException code 5 on failure).
OXEL_API void writeExternalCorrelations(FormatCodecPropertySetIterator& correlations, int rows,
                                        int columns, int bitsPerPixel);

}  // namespace Oxel
