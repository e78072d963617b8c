/*
 * Builds and frees the bitmap objects that host handles stand for, and opens host files as read
 * descriptors. Both bitmap makers first put the header through checkedStride, then let makeBitmap
 * allocate table and rows; the device maker goes on to convert the caller's packed rows pixel by
 * pixel. Failures come back as null or E_FAIL. A bitmap made here belongs to the caller until
 * destroyBitmap. File opening checks the path, wraps it in a specifier and asks the codecs to
 * identify it before any descriptor is made.
 */
#include "facade/HostBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "facade/FacadeState.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileSpecifier.h"
#include "platform/Utf16.h"

// Rounds the row's bits up to whole 32-bit words, then counts 4 bytes a word. Five pixels of 24
// bits are 120 bits: (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
std::int64_t dibStride(std::int64_t width, int bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// BITMAPINFO already holds one table entry, so a count of 0 gives the same size as a count of 1.
std::size_t bitmapInfoBytes(std::uint32_t entries) {
  const std::size_t bytes = sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(entries);
  return bytes < sizeof(BITMAPINFO) ? sizeof(BITMAPINFO) : bytes;
}

namespace {

// The rows' stride of a header, or -1 when it describes no bitmap this
// library makes or its rows would pass the largest block.
std::int64_t checkedStride(const BITMAPINFOHEADER& h) {
  // Zero and negative heights are both refused, so a top-down header does not get through. The
  // limit of 256 entries also bounds the table that makeBitmap copies.
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight <= 0 ||
      h.biClrUsed > 256)
    return -1;
  if (h.biBitCount != 32 && h.biBitCount != 24 && h.biBitCount != 8 && h.biBitCount != 1)
    return -1;
  const std::int64_t stride = dibStride(h.biWidth, h.biBitCount);
  if (stride * h.biHeight > kLargestBitmapBlock) return -1;
  return stride;
}

// A bitmap of the header and the table (copied) with zeroed rows.
VelorinBitmap* makeBitmap(const BITMAPINFO& info, std::int64_t stride, VelorinBitmap::Kind kind) {
  // The caller must have passed the header through checkedStride, and biClrUsed table entries must
  // follow it in memory, because the copy below reads them.
  const std::size_t infoBytes = bitmapInfoBytes(info.bmiHeader.biClrUsed);
  auto* header = static_cast<BITMAPINFO*>(std::malloc(infoBytes));
  auto* bits = static_cast<std::uint8_t*>(
      std::calloc(static_cast<std::size_t>(stride * info.bmiHeader.biHeight), 1));
  // Either allocation may have failed by now. The failure branch frees both pointers without
  // asking which, since std::free accepts null.
  auto* bitmap = header && bits ? new (std::nothrow) VelorinBitmap : nullptr;
  if (!bitmap) {
    std::free(header);
    std::free(bits);
    return nullptr;
  }
  // With no table entries the block is larger than what is copied into it, so the rest has to be
  // cleared first.
  std::memset(header, 0, infoBytes);
  std::memcpy(header, &info,
              sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(info.bmiHeader.biClrUsed));
  bitmap->info = header;
  bitmap->bits = bits;
  bitmap->stride = static_cast<int>(stride);
  bitmap->kind = kind;
  return bitmap;
}

}  // namespace

VelorinBitmap* createDibSection(const BITMAPINFO& info) {
  const std::int64_t stride = checkedStride(info.bmiHeader);
  // checkedStride lets 24 bits through for the device format; as a DIB section that depth is
  // refused here.
  if (stride < 0 || info.bmiHeader.biBitCount == 24) return nullptr;
  return makeBitmap(info, stride, VelorinBitmap::DibSection);
}

VelorinBitmap* createDeviceBitmap(const BITMAPINFO& info, const std::uint8_t* rows,
                                  int deviceBitsPerPixel) {
  const BITMAPINFOHEADER& from = info.bmiHeader;
  const std::int64_t inStride = checkedStride(from);
  if (inStride < 0 || from.biBitCount == 24 || !rows) return nullptr;
  if (deviceBitsPerPixel != 32 && deviceBitsPerPixel != 24) return nullptr;
  // The table must have an entry for the clamp below to fall back on: with 0 entries, entries - 1
  // would wrap around. A 1-bit image needs both of its colours.
  if (from.biBitCount < 32 && from.biClrUsed < (from.biBitCount == 1 ? 2u : 1u)) return nullptr;

  // The device header keeps the source's dimensions but has its own depth and no table. It is
  // checked again because its rows can be far larger: 32 pixels take 4 bytes at 1 bit and 128
  // bytes at 32 bits.
  BITMAPINFO device{};
  device.bmiHeader = from;
  device.bmiHeader.biBitCount = static_cast<std::uint16_t>(deviceBitsPerPixel);
  device.bmiHeader.biClrUsed = 0;
  const std::int64_t outStride = checkedStride(device.bmiHeader);
  if (outStride < 0) return nullptr;
  VelorinBitmap* bitmap = makeBitmap(device, outStride, VelorinBitmap::DeviceCompatible);
  if (!bitmap) return nullptr;

  const int width = from.biWidth;
  const int outBytes = deviceBitsPerPixel / 8;
  const RGBQUAD* table = info.bmiColors;
  const std::uint32_t entries = from.biClrUsed;
  // Row y goes to row y, so the bottom-up order of the input is kept; the two strides differ
  // whenever the depths give different row sizes.
  for (int y = 0; y < from.biHeight; ++y) {
    const std::uint8_t* in = rows + y * inStride;
    std::uint8_t* out = bitmap->bits + y * outStride;
    for (int x = 0; x < width; ++x, out += outBytes) {
      std::uint8_t bgrx[4];
      if (from.biBitCount == 32) {
        std::memcpy(bgrx, in + 4 * x, 4);
      } else {
        // In 1-bit rows the leftmost pixel is the highest bit. Pixel 10 is in byte 10 >> 3 = 1,
        // shifted down by 7 - (10 & 7) = 5.
        std::uint32_t index = from.biBitCount == 8 ? in[x] : (in[x >> 3] >> (7 - (x & 7))) & 1u;
        // An index past the table takes its last entry.
        if (index >= entries) index = entries - 1;
        bgrx[0] = table[index].rgbBlue;
        bgrx[1] = table[index].rgbGreen;
        bgrx[2] = table[index].rgbRed;
        bgrx[3] = 0;
      }
      // For a 24-bit device this copies blue, green and red and drops the fourth byte. A 32-bit
      // device gets that byte too: the source's own from 32-bit rows, 0 from a table.
      std::memcpy(out, bgrx, static_cast<std::size_t>(outBytes));
    }
  }
  return bitmap;
}

// Each release matches its allocation in makeBitmap: std::free for the two blocks, delete for the
// object. Null is accepted.
void destroyBitmap(VelorinBitmap* bitmap) {
  if (!bitmap) return;
  std::free(bitmap->info);
  std::free(bitmap->bits);
  delete bitmap;
}

// The output is emptied before the checks, so a refused path leaves no old name in it.
bool readHostPath(const char16_t* path, std::u16string& out) {
  out.clear();
  if (!path || !*path || Platform::hasLoneSurrogate(path)) return false;
  out = path;
  return true;
}

HRESULT openHostFile(const char16_t* path, bool checked,
                     std::unique_ptr<Oxel::FileReadDescriptor>& out) {
  std::u16string name;
  if (!readHostPath(path, name)) return E_FAIL;
  const Oxel::FileSpecifier spec = facadePathSpecifier(name);
  Oxel::ImageFormatCodec* codec = nullptr;
  if (Oxel::FileReadDescriptor::identify(spec, &codec) != IdentifyResultThisFormat) return E_FAIL;
  if (checked) {
    // The second look is at the codec that identification found, and the descriptor is then tied
    // to that codec. Without checked, the descriptor is given the specifier alone. On E_FAIL out
    // is left as it was.
    if (!codec || Oxel::FileReadDescriptor::check(spec, codec) != IdentifyResultThisFormat)
      return E_FAIL;
    out = std::make_unique<Oxel::FileReadDescriptor>(spec, codec);
  } else {
    out = std::make_unique<Oxel::FileReadDescriptor>(spec);
  }
  return S_OK;
}
