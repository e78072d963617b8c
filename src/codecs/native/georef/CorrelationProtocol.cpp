/*
 * Carries side-file correlations through their stages: makeReadCorrelations collects them,
 * readExternalCorrelations loads them, and the remaining functions gather, clone or write the
 * valid ones. The loops share one pattern: reset, then getCurrent paired with releaseCurrent for
 * each item, with a dynamic_cast that passes over properties of other types.
 */
#include "oxel/CorrelationProtocol.h"

#include <memory>

#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/FormatCodecExternalCorrelation.h"

namespace Oxel {

CorrelationPropertySetIterator* makeReadCorrelations(ImageFormatCodec* codec,
                                                     const FileSpecifier& image,
                                                     RelatedFileResolver* resolver) {
  auto set = std::make_unique<CorrelationPropertySetIterator>(0, codec, image, resolver);
  // The caller owns the returned set. An empty one is freed here and reported as null.
  return set->getCount() > 0 ? set.release() : nullptr;
}

void readExternalCorrelations(
    FormatCodecPropertySetIterator& set, int rows, int columns,
    const std::function<void(FormatCodecExternalCorrelation&)>& applyDefaults) {
  for (set.reset(); !set.isDone(); set.next()) {
    auto* external = dynamic_cast<FormatCodecExternalCorrelation*>(set.getCurrent());
    if (external) {
      external->setImageSize(rows, columns);
      // An empty std::function throws when called, hence the test. Defaults go in before read, so
      // whatever read sets replaces them.
      if (applyDefaults) applyDefaults(*external);
      external->read();
    }
    set.releaseCurrent();
  }
}

void addValidCorrelations(FormatCodecPropertySetIterator& set,
                          FormatCodecPropertySetIterator& out) {
  for (set.reset(); !set.isDone(); set.next()) {
    auto* correlation = dynamic_cast<FormatCodecCorrelation*>(set.getCurrent());
    // The item is used before releaseCurrent gives it up.
    if (correlation && correlation->isValid()) out.add(correlation);
    set.releaseCurrent();
  }
}

FormatCodecCorrelation* cloneFirstValidCorrelation(FormatCodecPropertySetIterator& set) {
  FormatCodecCorrelation* found = nullptr;
  for (set.reset(); !set.isDone() && !found; set.next()) {
    auto* correlation = dynamic_cast<FormatCodecCorrelation*>(set.getCurrent());
    // The clone is taken while the item is still held and belongs to the caller. After a hit, next
    // runs once more before the loop condition sees found; with no valid item the result stays
    // null.
    if (correlation && correlation->isValid()) found = correlation->clone();
    set.releaseCurrent();
  }
  return found;
}

void writeExternalCorrelations(FormatCodecPropertySetIterator& correlations, int rows,
                               int columns, int bitsPerPixel) {
  for (correlations.reset(); !correlations.isDone(); correlations.next()) {
    auto* external = dynamic_cast<FormatCodecExternalCorrelation*>(correlations.getCurrent());
    if (external && external->isValid()) {
      external->setImageSize(rows, columns);
      // A negative depth means unknown and leaves the correlation's own value in place.
      if (bitsPerPixel >= 0) external->setBitsPerPixel(bitsPerPixel);
      external->write();
    }
    correlations.releaseCurrent();
  }
}

}  // namespace Oxel
