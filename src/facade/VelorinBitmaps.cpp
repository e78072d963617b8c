// The exported bitmap functions: bitmaps of image files, of IStreams and of
// host streams, read through temporary copies.

#include <cstdlib>
#include <memory>
#include <string>

#include "facade/BitmapRows.h"
#include "facade/FacadeBoundary.h"
#include "facade/FacadeState.h"
#include "facade/HostBitmap.h"
#include "facade/TemporaryCopies.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Velorin.h"
#include "platform/ComStream.h"
#include "platform/KVFCore.h"

using namespace Oxel;

namespace {

// The IStream of source, with a reference of its own; null when the source
// is null or offers none.
IStream* streamOf(IUnknown* source) {
  void* object = nullptr;
  // A successful QueryInterface adds a reference, which the caller must give up; StreamReference
  // does that.
  if (!source || FAILED(source->QueryInterface(IID_IStream, &object))) return nullptr;
  return static_cast<IStream*>(object);
}

// Gives up the stream's reference when it goes.
struct StreamReference {
  IStream* stream;
  // The stream must not be null, so callers test it before they build this.
  ~StreamReference() { stream->Release(); }
};

// Runs the path road over a temporary copy of the source, which is deleted
// again on every road; a failed copy answers its own result.
template <class Copy, class Road>
HRESULT throughTemporaryCopy(Copy&& copy, Road&& road) {
  std::u16string path;
  const HRESULT copied = copy(path);
  if (FAILED(copied)) return copied;
  // Set up only after a successful copy, as a failed one leaves no file. The guard keeps a pointer
  // to path, so path has to be declared before it and outlive it.
  const TemporaryCopyGuard guard(path);
  // The pointer is valid only during this call, and the file is deleted right after it, so the
  // road must finish its reading before it returns.
  return road(path.c_str());
}

// A null device context is refused along with depths other than 24 and 32.
bool isDeviceDepth(HDC dc) { return dc && (dc->bitsPerPixel == 32 || dc->bitsPerPixel == 24); }

}  // namespace

HRESULT Velorin::CreateBitmap(HBITMAP& bitmap, const char16_t* path, bool force32) {
  // Cleared before anything can fail, so a failed call leaves null and not an old handle.
  bitmap = nullptr;
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    std::unique_ptr<FileReadDescriptor> descriptor;
    const HRESULT hr = openHostFile(path, false, descriptor);
    if (FAILED(hr)) return hr;
    return createDibSectionFromDescriptor(*descriptor, bitmap, force32);
  });
}

// The bitmap is first touched by the path overload, so when the source offers no stream or the
// copy fails, it stays as it was passed in.
HRESULT Velorin::CreateBitmap(HBITMAP& bitmap, IUnknown* source, bool force32) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    IStream* stream = streamOf(source);
    if (!stream) return E_FAIL;
    // Holds the reference through both the copy and the reading, and releases it on an exception
    // too.
    const StreamReference reference{stream};
    return throughTemporaryCopy(
        [&](std::u16string& path) { return copyIStreamToTempFile(stream, path); },
        [&](const char16_t* path) { return CreateBitmap(bitmap, path, force32); });
  });
}

HRESULT Velorin::CreateBitmap(HBITMAP& bitmap, KVFCore::KVFInputStream* source, bool force32) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    // A null source needs no test here: the copy function answers E_INVALIDARG, which comes back
    // unchanged. The IUnknown overload answers E_FAIL for null.
    return throughTemporaryCopy(
        [&](std::u16string& path) { return copyKVFStreamToTempFile(source, path); },
        [&](const char16_t* path) { return CreateBitmap(bitmap, path, force32); });
  });
}

HRESULT Velorin::CreateBitmap(BITMAPINFO** dib, const char16_t* path, bool force32) {
  // Tested outside the boundary because the next line already writes through the pointer.
  if (!dib) return E_INVALIDARG;
  *dib = nullptr;
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    std::unique_ptr<FileReadDescriptor> descriptor;
    const HRESULT hr = openHostFile(path, true, descriptor);
    if (FAILED(hr)) return hr;
    return createPackedDibFromDescriptor(*descriptor, dib, force32);
  });
}

HRESULT Velorin::CreateCompatibleBitmap(HBITMAP& bitmap, const char16_t* path, HDC dc) {
  bitmap = nullptr;
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    if (!isDeviceDepth(dc)) return E_INVALIDARG;
    std::unique_ptr<FileReadDescriptor> descriptor;
    const HRESULT hr = openHostFile(path, false, descriptor);
    if (FAILED(hr)) return hr;
    return createCompatibleBitmapFromDescriptor(*descriptor, bitmap, dc);
  });
}

HRESULT Velorin::CreateCompatibleBitmap(HBITMAP& bitmap, IUnknown* source, HDC dc) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    // The path overload tests the depth again, but testing it here avoids copying a whole stream
    // for a device context that would be refused.
    if (!isDeviceDepth(dc)) return E_INVALIDARG;
    IStream* stream = streamOf(source);
    if (!stream) return E_FAIL;
    const StreamReference reference{stream};
    return throughTemporaryCopy(
        [&](std::u16string& path) { return copyIStreamToTempFile(stream, path); },
        [&](const char16_t* path) { return CreateCompatibleBitmap(bitmap, path, dc); });
  });
}

HRESULT Velorin::CreateCompatibleBitmap(HBITMAP& bitmap, KVFCore::KVFInputStream* source,
                                        HDC dc) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    // Comes before the source is looked at, so an unsuitable device context gives E_INVALIDARG
    // without a read from the stream.
    if (!isDeviceDepth(dc)) return E_INVALIDARG;
    return throughTemporaryCopy(
        [&](std::u16string& path) { return copyKVFStreamToTempFile(source, path); },
        [&](const char16_t* path) { return CreateCompatibleBitmap(bitmap, path, dc); });
  });
}

HRESULT Velorin::GetBitmapData(HBITMAP bitmap, const BITMAPINFO** info, const void** bits,
                               int* stride) {
  if (!bitmap) return E_INVALIDARG;
  // Each output may be null and is then skipped. The values are the bitmap's own, handed out
  // without copying the pixels, so they are for use only while the bitmap exists.
  if (info) *info = bitmap->info;
  if (bits) *bits = bitmap->bits;
  if (stride) *stride = bitmap->stride;
  return S_OK;
}

void Velorin::DeleteBitmap(HBITMAP bitmap) { destroyBitmap(bitmap); }

// For the BITMAPINFO blocks of the packed CreateBitmap overload, not for HBITMAP handles, which go
// to DeleteBitmap. Null does nothing.
void Velorin::FreeDib(BITMAPINFO* dib) { std::free(dib); }
