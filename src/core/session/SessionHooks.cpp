#include "core/session/SessionHooks.h"

// Stand-ins while the delay-load and direct-read paging systems, the tiled
// image and the XML image descriptions are not part of the library: no paging
// system is made, nothing is detached and a description has no components.

namespace Oxel {

DelayLoadPageSystem* makeDelayLoadPageSystem(PagingSystemInterface*) { return nullptr; }

void destroyDelayLoadPageSystem(DelayLoadPageSystem*) {}

DirectReadPagingSystem* makeDirectReadPagingSystem() { return nullptr; }

void destroyDirectReadPagingSystem(DirectReadPagingSystem*) {}

void detachTiledImagesFromFile(Image&, PointerSlotTable&) {}

int countDescriptionComponents(const FileSpecifier&) { return 0; }

bool findDescriptionComponentFile(const FileSpecifier&, int, FileSpecifier&, int*) {
  return false;
}

}  // namespace Oxel
