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
// Reorientation goes through ReorientFilter, which pastes every scaled row
// into a temporary tiled image: a turned target above kMaxReorientedPixels
// (2^28 pixels, 1 GiB at 32 bits) answers null rather than filling the page
// volume with an image no caller asked to keep; so does a turn whose
// temporary image cannot be made (no session's page volume, no room).
inline constexpr long long kMaxReorientedPixels = 1LL << 28;

RowProviderInterface* transformScaledReadRows(RowProviderInterface* rows, const Size& target,
                                              int kernel, int orientation);

}  // namespace Oxel
