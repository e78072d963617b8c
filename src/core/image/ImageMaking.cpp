#include "core/image/ImageMaking.h"

// Stand-ins while the tiled and the static image are not part of the library:
// no such implementation is made, and none exists to be recognised.

namespace Oxel {

ImageImp* makeTiledImage() { return nullptr; }

ImageImp* makeStaticImage() { return nullptr; }

bool isTiledImage(const ImageImp&) { return false; }

}  // namespace Oxel
