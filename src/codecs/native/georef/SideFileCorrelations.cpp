/*
 * Fills a property set with the correlations kept in files beside an image: one function serves an
 * image being read, the other an image being written. The objects are locals that end with the
 * call, so the set must hold its own clones. A .tab correlation is added only for reading.
 */
#include "codecs/native/georef/SideFileCorrelations.h"

#include "codecs/native/georef/FormatCodecResourceCorrelation.h"
#include "codecs/native/georef/FormatCodecTabCorrelation.h"
#include "codecs/native/georef/FormatCodecWorldCorrelation.h"
#include "oxel/FormatCodecPropertySetIterator.h"

namespace Oxel {

void addReadSideCorrelations(FormatCodecPropertySetIterator& set, ImageFormatCodec* codec,
                             const FileSpecifier& image, RelatedFileResolver* resolver) {
  const FormatCodecWorldCorrelation world(codec, image, resolver);
  set.add(&world);
  const FormatCodecResourceCorrelation resource(codec, image, resolver);
  set.add(&resource);
  const FormatCodecTabCorrelation tab(codec, image, resolver);
  set.add(&tab);
}

void addWriteSideCorrelations(FormatCodecPropertySetIterator& set, const FileSpecifier& image) {
  const FormatCodecWorldCorrelation world(image);
  set.add(&world);
  const FormatCodecResourceCorrelation resource(image);
  set.add(&resource);
}

}  // namespace Oxel
