#pragma once

// Where the image handle gets its tiled and static implementations.

namespace Oxel {

class ImageImp;

// A new, not yet constructed tiled image.
ImageImp* makeTiledImage();
// A new, not yet constructed static image.
ImageImp* makeStaticImage();
// Whether the implementation is a tiled image.
bool isTiledImage(const ImageImp& image);

}  // namespace Oxel
