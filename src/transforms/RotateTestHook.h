#pragma once

// For tests only: the window size in bytes above which a rotation pages its
// Y pass through a temporary tiled image (0x4B00000 unless changed). Not
// for use while rotations are being built on other threads.

#include <cstdint>

namespace Oxel {

namespace RotateTestHook {

void setTiledThreshold(std::int64_t bytes);
void resetTiledThreshold();
std::int64_t tiledThreshold();

}  // namespace RotateTestHook

}  // namespace Oxel
