#include "facade/ImageRotation.h"

#include <memory>
#include <new>

#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

Oxel::OrientationCode orientationCodeForRotation(Velorin::ImageRotation rotation) {
  switch (rotation) {
    case Velorin::ImageRotationNone:
      return 0;
    case Velorin::ImageRotationMirror:
      return 1;
    case Velorin::ImageRotationAntiTranspose:
      return 7;
    case Velorin::ImageRotationFlip:
      return 2;
    default:
      return 4;
  }
}

HRESULT rotateImage(Oxel::Image** image, Velorin::ImageRotation rotation) {
  if (!image || !*image) return S_OK;
  const Oxel::OrientationCode code = orientationCodeForRotation(rotation);
  if (code == 0) return S_OK;
  Oxel::ImageImp* old = Oxel::getHandleImp(**image);
  if (!old) return S_OK;
  Oxel::Image* turned = nullptr;
  try {
    const Size size = old->getSize();
    std::unique_ptr<Oxel::RowProviderInterface> rows(
        old->readOriented(size, Offset{0, 0}, code));
    // The allocation comes before the argument is evaluated: the rows are
    // handed over only once the image's memory exists, and the image
    // deletes them also when its construction fails.
    turned = new Oxel::Image(rows.release(), kAutomaticTileSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  delete *image;
  *image = turned;
  return S_OK;
}
