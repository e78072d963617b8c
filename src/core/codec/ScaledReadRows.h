#pragma once

struct Size;

namespace Oxel {

class RowProviderInterface;

// The last steps of a scaled read: rows (owned from here on) are resampled
// to target when their size differs from it, with the nearest-neighbour
// step for kernel 0 and otherwise the resampler with that ResampleKernel
// (fast mode, no alpha awareness), then reoriented when orientation (an
// OrientationCode) is not 0. Answers the provider to hand out, or null
// (rows deleted) when no valid chain could be built.
//
// Reorientation goes through ReorientFilter, whose temporary tiled image
// cannot take oriented pastes in this build: until it can, a request with
// an orientation other than 0 deletes rows and answers null rather than
// failing every oriented read with the image's "not available" exception.
RowProviderInterface* transformScaledReadRows(RowProviderInterface* rows, const Size& target,
                                              int kernel, int orientation);

}  // namespace Oxel
