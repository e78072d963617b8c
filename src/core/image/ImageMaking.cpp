#include "core/image/ImageMaking.h"

#include "core/image/TiledImage.h"

// The static image is not part of the library yet: none is made.

namespace Oxel {

ImageImp* makeTiledImage() { return new TiledImage(); }

ImageImp* makeStaticImage() { return nullptr; }

bool isTiledImage(const ImageImp& image) { return dynamic_cast<const TiledImage*>(&image); }

}  // namespace Oxel
