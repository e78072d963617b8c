#include "core/session/SessionHooks.h"

#include <new>

#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"

// Stand-ins while the tiled image and the XML image descriptions are not part
// of the library: nothing is detached and a description has no components.

namespace Oxel {

DelayLoadPageSystem* makeDelayLoadPageSystem(PagingSystemInterface* pageVolume) {
  return new (std::nothrow) DelayLoadPageSystem(pageVolume);
}

void destroyDelayLoadPageSystem(DelayLoadPageSystem* system) { delete system; }

DirectReadPagingSystem* makeDirectReadPagingSystem() {
  return new (std::nothrow) DirectReadPagingSystem();
}

void destroyDirectReadPagingSystem(DirectReadPagingSystem* system) { delete system; }

void detachTiledImagesFromFile(Image&, PointerSlotTable&) {}

int countDescriptionComponents(const FileSpecifier&) { return 0; }

bool findDescriptionComponentFile(const FileSpecifier&, int, FileSpecifier&, int*) {
  return false;
}

}  // namespace Oxel
