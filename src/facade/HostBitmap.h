#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/Velorin.h"

namespace Oxel {
class FileReadDescriptor;
}

// The object behind an HBITMAP: a header with its colour table and the
// pixel rows, bottom-up, stride bytes apart. A DIB section keeps the pixels
// as its header describes them; a device bitmap keeps them in the device's
// format, which its header then describes (32 or 24 bits, no table).
struct VelorinBitmap {
  enum Kind { DibSection, DeviceCompatible };

  BITMAPINFO* info = nullptr;   // std::malloc'd: the header and biClrUsed entries
  std::uint8_t* bits = nullptr;  // std::calloc'd: stride x height bytes
  int stride = 0;
  Kind kind = DibSection;
};

// The largest block a bitmap, a row table or a scratch image may take.
inline constexpr std::int64_t kLargestBitmapBlock = 0x7FFFFFFF;

// Bytes of one row of a bitmap of that width and depth, padded to 4; in 64
// bits, so that a huge width cannot wrap.
std::int64_t dibStride(std::int64_t width, int bitsPerPixel);

// Bytes of a header with that many colour-table entries (at least a whole
// BITMAPINFO).
std::size_t bitmapInfoBytes(std::uint32_t entries);

// Stands in for CreateDIBSection: a bitmap of the header's format (and
// table) with zeroed rows; null when the header describes no bitmap or its
// pixels do not fit kLargestBitmapBlock or memory.
VelorinBitmap* createDibSection(const BITMAPINFO& info);

// Stands in for CreateDIBitmap with CBM_INIT: a bitmap in the device's pixel
// format (32 or 24 bits) of the packed rows the header and its colour table
// describe (32, 8 or 1 bits, bottom-up, padded to 4 bytes); null when it
// cannot be made.
VelorinBitmap* createDeviceBitmap(const BITMAPINFO& info, const std::uint8_t* rows,
                                  int deviceBitsPerPixel);

void destroyBitmap(VelorinBitmap* bitmap);

// A host's UTF-16 path, checked: false for null, empty or not valid UTF-16
// (a lone surrogate).
bool readHostPath(const char16_t* path, std::u16string& out);

// The read descriptor of a host's file that the session identifies; E_FAIL
// for a bad path or a file no codec reads. checked: the found codec must
// also accept the file on a second look.
HRESULT openHostFile(const char16_t* path, bool checked,
                     std::unique_ptr<Oxel::FileReadDescriptor>& out);

