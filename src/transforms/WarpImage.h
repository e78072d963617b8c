#pragma once

#include "oxel/Geometry.h"

namespace Oxel {

class Image;
class RowProviderInterface;

// The target of targetSize[0] x targetSize[1] pixels through which the image
// is seen when the frame (origin, xAxis, yAxis) places its top-left corner,
// width and height, point-sampled: target pixel (i, j) shows the source
// pixel nearest to where the frame maps it, or the image's clear colour
// outside the image. Colour models other than RGB (16-bit RGB) come out as
// 32-bit RGB over transparent black; every other model as itself.
//
// The rows come from a target-sized image that the provider owns. Null for a
// null image, a target side below 1, or an image that offers no context.
RowProviderInterface* warpImage(Image* image, const int targetSize[2], const Point2d& origin,
                                const Vector2d& xAxis, const Vector2d& yAxis);

}  // namespace Oxel
