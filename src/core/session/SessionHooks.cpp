#include "core/session/SessionHooks.h"

// Stand-ins while the delay-load and direct-read paging systems and the tiled
// image are not part of the library: no paging system is made and nothing is
// detached. The component queries of image descriptions live in core/xml.

namespace Oxel {

DelayLoadPageSystem* makeDelayLoadPageSystem(PagingSystemInterface*) { return nullptr; }

void destroyDelayLoadPageSystem(DelayLoadPageSystem*) {}

DirectReadPagingSystem* makeDirectReadPagingSystem() { return nullptr; }

void destroyDirectReadPagingSystem(DirectReadPagingSystem*) {}

void detachTiledImagesFromFile(Image&, PointerSlotTable&) {}

}  // namespace Oxel
