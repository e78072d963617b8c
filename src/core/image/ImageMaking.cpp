/*
 * Keeps the concrete image classes behind ImageImp pointers, so callers need not include the
 * headers of either.
 */
#include "core/image/ImageMaking.h"

#include "core/image/StaticImage.h"
#include "core/image/TiledImage.h"

namespace Oxel {

ImageImp* makeTiledImage() { return new TiledImage(); }

ImageImp* makeStaticImage() { return new StaticImage(); }

bool isTiledImage(const ImageImp& image) { return dynamic_cast<const TiledImage*>(&image); }

}  // namespace Oxel
