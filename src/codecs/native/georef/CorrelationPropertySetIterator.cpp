/*
 * Fills a new set with an image's side-file correlations as it is constructed. A nonzero
 * forWriting adds those to be written, for which the image name is enough; zero adds those to be
 * read, whose search also takes the codec and the resolver.
 */
#include "oxel/CorrelationPropertySetIterator.h"

#include "codecs/native/georef/SideFileCorrelations.h"

CorrelationPropertySetIterator::CorrelationPropertySetIterator(int forWriting,
                                                               Oxel::ImageFormatCodec* codec,
                                                               const Oxel::FileSpecifier& image,
                                                               RelatedFileResolver* resolver) {
  if (forWriting)
    Oxel::addWriteSideCorrelations(*this, image);
  else
    Oxel::addReadSideCorrelations(*this, codec, image, resolver);
}

CorrelationPropertySetIterator::CorrelationPropertySetIterator(
    const CorrelationPropertySetIterator& other) = default;

CorrelationPropertySetIterator::~CorrelationPropertySetIterator() = default;
