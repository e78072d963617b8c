#pragma once

#include <string>

#include "platform/HResult.h"

namespace Oxel {
class Image;
}

// Largest thumbnail sides.
inline constexpr int kThumbnailWidth = 400;
inline constexpr int kThumbnailHeight = 170;

// The thumbnail size of a w0 x h0 image: down to 170 rows first, then to
// 400 columns, the aspect kept and neither side below 1.
void thumbnailFit(int w0, int h0, int& width, int& height);

// Writes the source, scaled to its thumbnail size, as a PNG file at target;
// the PNG is encoded in memory first, so a failure before the write leaves
// target untouched, and a failed write removes the partial file. *width
// and *height are 0 until the file is written; *bitsPerPixel, when not
// null, receives the storage bits of the scaled image. E_FAIL for every
// failure.
HRESULT writeThumbnail(Oxel::Image* source, const std::u16string& target, int* width, int* height,
                       int* bitsPerPixel);

// *out: a new image of the source at width x height: the whole source
// resampled by createResampler with the Mitchell kernel, fast (the source's
// own rows when the size is its own).
// E_FAIL for every failure.
HRESULT scaleImageTo(Oxel::Image* source, int width, int height, Oxel::Image** out);
