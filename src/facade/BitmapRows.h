#pragma once

#include <cstdint>

#include "oxel/Velorin.h"

namespace Oxel {
class FileReadDescriptor;
class RowProviderInterface;
}  // namespace Oxel

// The bitmap header and colour table for the rows of *provider, which is
// wrapped in the conversion the rows need on the way (32-bit RGB to BGRA;
// with force32 any other model raised to 32-bit RGB, bitonal ink kept
// black). *info (std::malloc'd, the caller's) and *stride are set on
// success only. *provider stays the caller's in every case, wrapped or not.
// E_FAIL for a model no bitmap takes, or when the rows would pass the
// largest bitmap block.
HRESULT buildBitmapInfo(BITMAPINFO** info, int* stride, Oxel::RowProviderInterface** provider,
                        bool force32);

// Pastes the provider's rows bottom-up into a scratch image of its own
// model, then copies scratch row i into target row i (stride bytes apart):
// as much of the row as fits, the rest of the stride zero. Takes the
// provider. E_FAIL when the rows cannot be pasted or the scratch image
// would pass the largest bitmap block.
HRESULT copyRowsBottomUp(Oxel::RowProviderInterface* provider, std::uint8_t* target, int stride);

// A DIB section of the descriptor's frame; bitmap is set on success only.
HRESULT createDibSectionFromDescriptor(Oxel::FileReadDescriptor& descriptor, HBITMAP& bitmap,
                                       bool force32);
// A bitmap of the frame in the device's format; bitmap is set on success only.
HRESULT createCompatibleBitmapFromDescriptor(Oxel::FileReadDescriptor& descriptor,
                                             HBITMAP& bitmap, HDC dc);
// A packed bitmap of the frame in one std::malloc'd block: the header, the
// colour table and the rows; *dib is set on success only.
HRESULT createPackedDibFromDescriptor(Oxel::FileReadDescriptor& descriptor, BITMAPINFO** dib,
                                      bool force32);
