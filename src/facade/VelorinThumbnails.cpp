// The exported thumbnail and reorientation functions.

#include <memory>
#include <string>

#include "facade/FacadeBoundary.h"
#include "facade/FacadeState.h"
#include "facade/HostBitmap.h"
#include "facade/ImageRotation.h"
#include "facade/Thumbnails.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/Velorin.h"

using namespace Oxel;

// Builds an Image from the source file and hands it to writeThumbnail, which gets the converted
// target path and the output pointers.
HRESULT Velorin::ImageFileToThumbnailFile(const char16_t* source, const char16_t* target,
                                          int* width, int* height, int* bitsPerPixel) {
  const HRESULT hr = facadeBoundary([&]() -> HRESULT {
    // The size reads 0 on every failure.
    if (width) *width = 0;
    if (height) *height = 0;
    getFacadeState();
    std::u16string to;
    // Tested only after both outputs are cleared, so a call with one null pointer still gets 0 in
    // the other. bitsPerPixel is not tested here.
    if (!width || !height || !readHostPath(target, to)) return E_FAIL;
    std::unique_ptr<FileReadDescriptor> descriptor;
    if (FAILED(openHostFile(source, false, descriptor))) return E_FAIL;
    const auto image = std::make_unique<Image>(*descriptor, kAutomaticTileSize);
    descriptor.reset();
    return writeThumbnail(image.get(), to, width, height, bitsPerPixel);
  });
  // Folds every failure code into E_FAIL, while success codes pass through unchanged.
  return FAILED(hr) ? E_FAIL : hr;
}

HRESULT Velorin::RotateImage(Image** image, ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    // Needs a non-null image behind the pointer too; rotateImage receives the address of the
    // caller's own pointer.
    if (!image || !*image) return E_INVALIDARG;
    return rotateImage(image, rotation);
  });
}
