/*
 * Creates and destroys the two paging systems, and passes tiled images on to be detached from
 * their source file.
 */
#include "core/session/SessionHooks.h"

#include <new>

#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "core/image/TiledImage.h"
#include "oxel/Image.h"

// The component queries of image descriptions live in core/xml.

namespace Oxel {

DelayLoadPageSystem* makeDelayLoadPageSystem(PagingSystemInterface* pageVolume) {
  // The nothrow form gives null when the allocation fails.
  return new (std::nothrow) DelayLoadPageSystem(pageVolume);
}

void destroyDelayLoadPageSystem(DelayLoadPageSystem* system) { delete system; }

DirectReadPagingSystem* makeDirectReadPagingSystem() {
  return new (std::nothrow) DirectReadPagingSystem();
}

void destroyDirectReadPagingSystem(DirectReadPagingSystem* system) { delete system; }

void detachTiledImagesFromFile(Image& image, PointerSlotTable& images) {
  // An image that is not tiled casts to null and is left alone.
  if (auto* tiled = dynamic_cast<TiledImage*>(getHandleImp(image))) tiled->detachFromFile(images);
}

}  // namespace Oxel
