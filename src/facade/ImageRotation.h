#pragma once

// The axis-aligned reorientation of a connected image.

#include "oxel/Image.h"
#include "oxel/Velorin.h"
#include "platform/HResult.h"

// The orientation code a rotation reads the image in: 1 -> 1 (mirrored),
// 2 -> 7 (anti-transposed), 3 -> 2 (flipped), any other value but 0 -> 4
// (transposed). 0 for no rotation.
Oxel::OrientationCode orientationCodeForRotation(Velorin::ImageRotation rotation);

// Replaces *image by a new image (automatic tile size) of its whole area read
// in the rotation's orientation, and deletes the old one. Rotation 0 (or a
// null image) leaves *image as it is. The old image is deleted only once the
// new one exists: when there is no memory for it *image is kept and the
// answer is E_OUTOFMEMORY. Other failures of the read throw, *image kept.
HRESULT rotateImage(Oxel::Image** image, Velorin::ImageRotation rotation);
