#pragma once

#include "oxel/Export.h"
#include "oxel/FormatCodecPropertySetIterator.h"

class RelatedFileResolver;

namespace Oxel {
class FileSpecifier;
class ImageFormatCodec;
}  // namespace Oxel

// The external correlations of an image file, built by every codec: for
// reading (forWriting 0) the world file, the .res file and the .tab file
// beside the image, each valid when its file was found; for writing the
// world file and the .res file of the output, which start invalid.
class OXEL_API CorrelationPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  CorrelationPropertySetIterator(int forWriting, Oxel::ImageFormatCodec* codec,
                                 const Oxel::FileSpecifier& image, RelatedFileResolver* resolver);
  CorrelationPropertySetIterator(const CorrelationPropertySetIterator& other);
  ~CorrelationPropertySetIterator() override;
};
