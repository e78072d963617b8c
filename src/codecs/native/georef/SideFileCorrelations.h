#pragma once

// The builders of the side-file correlations that CorrelationPropertySetIterator
// holds. They are the only place that names the side-file classes.

class RelatedFileResolver;

namespace Oxel {

class FileSpecifier;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;

// Builds, with their reading constructors, the world-file, .res and .tab
// correlations of the image, in this order, and appends a clone of each to set.
void addReadSideCorrelations(FormatCodecPropertySetIterator& set, ImageFormatCodec* codec,
                             const FileSpecifier& image, RelatedFileResolver* resolver);

// Builds, with their writing constructors, the world-file and .res
// correlations of a new image, in this order, and appends a clone of each to set.
void addWriteSideCorrelations(FormatCodecPropertySetIterator& set, const FileSpecifier& image);

}  // namespace Oxel
