/*
 * Turns a frame's pixel rows into bitmaps: a DIB section, a bitmap in a device's format, or one
 * packed memory block. The three create functions go through frameRows, which makes a row provider
 * and has buildBitmapInfo pick the bit depth, wrap the provider in conversions and fill in the
 * header with its colour table. The create function then sets up its target memory and hands the
 * provider to copyRowsBottomUp, which consumes it. The header has to come first, because the
 * target is sized from it. Failures come back as HRESULTs, while a failed allocation here is
 * thrown as std::bad_alloc.
 */
#include "facade/BitmapRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/image/StaticImage.h"
#include "facade/FacadeRowFilters.h"
#include "facade/HostBitmap.h"
#include "oxel/ColorModels.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/FacadeModelFilters.h"

using namespace Oxel;

namespace {

// For blocks from std::malloc or std::calloc, which must go back through std::free and not delete.
struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
using InfoBlock = std::unique_ptr<BITMAPINFO, FreeBlock>;

bool isRgb32(const DataModel* model) {
  return model && model->getDataModelType() == DataModelTypeRgb &&
         model->getDataType() == DataType32Bit;
}

// The chain in *provider wrapped by the filter made of it: the filter owns
// the chain from construction on, so *provider is always one live object.
template <class Filter, class... Args>
bool wrap(RowProviderInterface** provider, Args&&... args) {
  *provider = new Filter(*provider, std::forward<Args>(args)...);
  // On false *provider is already the new filter, so the caller still has one object to delete and
  // the chain goes with it.
  return (*provider)->isValid();
}

// RGBQUAD stores blue first and its reserved byte last, so the arguments are reordered: quad(1, 2,
// 3) gives the bytes 3, 2, 1, 0.
RGBQUAD quad(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return RGBQUAD{blue, green, red, 0};
}

}  // namespace

HRESULT buildBitmapInfo(BITMAPINFO** info, int* stride, RowProviderInterface** provider,
                        bool force32) {
  if (!info || !stride || !provider || !*provider || !(*provider)->isValid()) return E_FAIL;
  const DataModel* model = (*provider)->getDataModel();
  if (!model) return E_FAIL;
  Size size{};
  (*provider)->getSize(size);
  if (size.width <= 0 || size.height <= 0) return E_FAIL;

  // Both are copied out before any wrapping, so the branches below judge the frame's own model
  // even after *provider has become a filter.
  const DataModelType type = model->getDataModelType();
  const DataType dataType = model->getDataType();
  int bits = 0;
  std::uint32_t entries = 0;
  RGBQUAD table[256];
  // Rows that are 32-bit RGB already need just the byte swap, so force32 makes no difference to
  // them.
  if (isRgb32(model)) {
    if (!wrap<ConvertRgbaToBgra>(provider)) return E_FAIL;
    bits = 32;
  } else if (force32) {
    // The core's bitonal conversion makes value 1 white, while a set bit is
    // ink: inverted first, ink stays black.
    if (type == DataModelTypeBitonal && !wrap<Invert>(provider)) return E_FAIL;
    if (!wrap<OxelFilters::PromoteDataModel>(provider, RgbModel())) return E_FAIL;
    // A model that could not be raised is reported as it is.
    if (!isRgb32((*provider)->getDataModel())) return E_FAIL;
    if (!wrap<ConvertRgbaToBgra>(provider)) return E_FAIL;
    bits = 32;
  } else if (type == DataModelTypePalette && dataType == DataType8Bit) {
    const auto* palette = dynamic_cast<const RgbPaletteModel*>(model);
    if (!palette) return E_FAIL;
    // The clamp keeps the count within the 256 slots of colors and table.
    const int count = std::clamp(palette->getEntryCount(), 0, 256);
    RgbaColor colors[256];
    palette->getEntries(0, count, colors);
    // An entry's low byte is red: the value 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
    for (int i = 0; i < count; ++i)
      table[i] = quad(static_cast<std::uint8_t>(colors[i].value),
                      static_cast<std::uint8_t>(colors[i].value >> 8),
                      static_cast<std::uint8_t>(colors[i].value >> 16));
    entries = static_cast<std::uint32_t>(count);
    bits = 8;
  } else if (type == DataModelTypeGray && dataType == DataType8Bit) {
    // Gray rows carry levels, not indices into a palette, so an identity ramp makes the byte v
    // show as level v.
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<std::uint8_t>(i);
      table[i] = quad(level, level, level);
    }
    entries = 256;
    bits = 8;
  } else if (type == DataModelTypeBitonal && dataType == DataType1Bit) {
    // Paper white, ink black.
    table[0] = quad(255, 255, 255);
    table[1] = quad(0, 0, 0);
    entries = 2;
    bits = 1;
  } else {
    return E_FAIL;
  }

  const std::int64_t rowStride = dibStride(size.width, bits);
  // The product is taken in 64 bits, so an oversized frame is refused here, before the stride is
  // narrowed to int.
  if (rowStride * size.height > kLargestBitmapBlock) return E_FAIL;
  InfoBlock block(static_cast<BITMAPINFO*>(std::calloc(bitmapInfoBytes(entries), 1)));
  if (!block) throw std::bad_alloc();
  BITMAPINFOHEADER& h = block->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = size.width;
  // A positive height declares the rows bottom-up, the order in which copyRowsBottomUp delivers
  // them.
  h.biHeight = size.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bits);
  h.biCompression = 0;
  h.biSizeImage = 0;
  h.biXPelsPerMeter = 1;
  h.biYPelsPerMeter = 1;
  // createPackedDibFromDescriptor sizes the colour table from this count, which stays 0 for 32-bit
  // rows.
  h.biClrUsed = entries;
  h.biClrImportant = 0;
  if (entries) std::memcpy(block->bmiColors, table, 4 * static_cast<std::size_t>(entries));
  *info = block.release();
  *stride = static_cast<int>(rowStride);
  return S_OK;
}

// The provider's row length and the target's stride may differ, so the rows are pasted at their
// own length first and fitted to the stride afterwards. The provider is owned from the first
// statement on, so an early return deletes it too.
HRESULT copyRowsBottomUp(RowProviderInterface* provider, std::uint8_t* target, int stride) {
  std::unique_ptr<RowProviderInterface> rows(provider);
  if (!rows || !rows->isValid() || !rows->getDataModel() || !target || stride <= 0) return E_FAIL;
  Size size{};
  rows->getSize(size);
  const std::int64_t rowBytes = rows->getRowBytes();
  if (size.width <= 0 || size.height <= 0 || rowBytes <= 0) return E_FAIL;
  const std::int64_t scratchBytes = rowBytes * size.height;
  if (scratchBytes > kLargestBitmapBlock) return E_FAIL;

  // Declared outside the block below because the rows are read from it after the Image over it is
  // gone. The trailing () zero-fills it.
  std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[static_cast<std::size_t>(scratchBytes)]());
  {
    Image image(scratch.get(), static_cast<int>(scratchBytes), static_cast<int>(rowBytes), size,
                *rows->getDataModel());
    // Ownership is given up once the paste reports success; on failure rows still holds the
    // provider and deletes it.
    if (!pasteIntoImageBottomUp(&image, rows.get(), Offset{0, 0}, false)) return E_FAIL;
    rows.release();  // the paste took it
  }
  // Rows of 2 bytes with a stride of 4 have 2 bytes copied and 2 zeroed. With a stride shorter
  // than the row, the row's tail is dropped and nothing is zeroed.
  const std::size_t copied = static_cast<std::size_t>(std::min<std::int64_t>(rowBytes, stride));
  for (std::int64_t y = 0; y < size.height; ++y) {
    std::uint8_t* row = target + y * stride;
    std::memcpy(row, scratch.get() + y * rowBytes, copied);
    std::memset(row + copied, 0, static_cast<std::size_t>(stride) - copied);
  }
  return S_OK;
}

namespace {

// The frame's rows, converted, and their header.
HRESULT frameRows(FileReadDescriptor& descriptor, bool force32, InfoBlock& info, int& stride,
                  std::unique_ptr<RowProviderInterface>& rows) {
  RowProviderInterface* provider = descriptor.createRowProvider();
  BITMAPINFO* header = nullptr;
  const HRESULT hr = buildBitmapInfo(&header, &stride, &provider, force32);
  // Taken over whatever hr says: buildBitmapInfo may have put a filter in place of the provider
  // before failing, and that filter owns the original.
  rows.reset(provider);
  info.reset(header);
  return hr;
}

}  // namespace

HRESULT createDibSectionFromDescriptor(FileReadDescriptor& descriptor, HBITMAP& bitmap,
                                       bool force32) {
  InfoBlock info;
  int stride = 0;
  std::unique_ptr<RowProviderInterface> rows;
  HRESULT hr = frameRows(descriptor, force32, info, stride, rows);
  if (FAILED(hr)) return hr;
  VelorinBitmap* made = createDibSection(*info);
  if (!made) return E_FAIL;
  // Destroys the bitmap if copying the rows fails; on success release hands it to the caller.
  std::unique_ptr<VelorinBitmap, void (*)(VelorinBitmap*)> owned(made, destroyBitmap);
  // The bitmap's own stride counts here, not the one worked out with the header.
  hr = copyRowsBottomUp(rows.release(), made->bits, made->stride);
  if (FAILED(hr)) return hr;
  bitmap = owned.release();
  return S_OK;
}

HRESULT createCompatibleBitmapFromDescriptor(FileReadDescriptor& descriptor, HBITMAP& bitmap,
                                             HDC dc) {
  if (!dc || (dc->bitsPerPixel != 32 && dc->bitsPerPixel != 24)) return E_INVALIDARG;
  InfoBlock info;
  int stride = 0;
  std::unique_ptr<RowProviderInterface> rows;
  // Without force32 the rows keep a depth of 1, 8 or 32 bits, and createDeviceBitmap is told the
  // device's depth separately.
  HRESULT hr = frameRows(descriptor, false, info, stride, rows);
  if (FAILED(hr)) return hr;
  const auto bytes = static_cast<std::size_t>(stride) * info->bmiHeader.biHeight;
  std::unique_ptr<std::uint8_t, FreeBlock> packed(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
  if (!packed) throw std::bad_alloc();
  hr = copyRowsBottomUp(rows.release(), packed.get(), stride);
  if (FAILED(hr)) return hr;
  VelorinBitmap* made = createDeviceBitmap(*info, packed.get(), dc->bitsPerPixel);
  if (!made) return E_FAIL;
  bitmap = made;
  return S_OK;
}

HRESULT createPackedDibFromDescriptor(FileReadDescriptor& descriptor, BITMAPINFO** dib,
                                      bool force32) {
  InfoBlock info;
  int stride = 0;
  std::unique_ptr<RowProviderInterface> rows;
  HRESULT hr = frameRows(descriptor, force32, info, stride, rows);
  if (FAILED(hr)) return hr;
  // For 8-bit gray the 256 entries take 1024 bytes after the 40-byte header, so the rows start at
  // offset 1064. Rows of 32 bits have no table and start at offset 40.
  const std::size_t tableBytes = 4 * static_cast<std::size_t>(info->bmiHeader.biClrUsed);
  const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + tableBytes;
  const std::size_t bytes = headerBytes + static_cast<std::size_t>(stride) * info->bmiHeader.biHeight;
  InfoBlock block(static_cast<BITMAPINFO*>(std::malloc(std::max(bytes, sizeof(BITMAPINFO)))));
  if (!block) throw std::bad_alloc();
  std::memcpy(block.get(), info.get(), headerBytes);
  hr = copyRowsBottomUp(rows.release(), reinterpret_cast<std::uint8_t*>(block.get()) + headerBytes,
                        stride);
  if (FAILED(hr)) return hr;
  *dib = block.release();
  return S_OK;
}
