#pragma once

#include "transforms/Resampler.h"

namespace Oxel {

class RowProviderInterface;

// A chain that delivers input's image at size[0] x size[1] with the kernel.
// Nearest neighbour serves kernel 0, changes of less than a tenth on both
// axes and inputs too small for the kernel; fast trades quality for speed
// (nearest neighbour between 0.3x and 3x, a halving or quartering first
// below 0.1x and 0.025x, resampling to half the size above 15x). The two
// passes run in the order that keeps the vertical pass on the narrower
// image. alphaAware lets transparent RGBA pixels lend their weight to
// opaque neighbours.
//
// Owns input from the call: answers input itself when nothing needs doing,
// and null, with input and whatever was built on it deleted, when the
// input's model has no resampler or a side is below 1.
RowProviderInterface* createResampler(RowProviderInterface* input, const int size[2],
                                      ResampleKernel kernel, bool fast, bool alphaAware);

}  // namespace Oxel
