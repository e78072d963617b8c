// Velorin::Connect and Velorin::Disconnect: every road from an image source
// to a pipe. Each builds an image, applies the rotation once, probes the
// image for transparency and hands out a pipe; a temporary copy made on the
// way belongs to the pipe, or is deleted when no pipe is made.

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "facade/BufferedOxelDataStream.h"
#include "facade/ConnectSteps.h"
#include "facade/FacadeBoundary.h"
#include "facade/FacadeState.h"
#include "facade/IStreamOxelDataStream.h"
#include "facade/ImageRotation.h"
#include "facade/KVFInputStreamOxelDataStream.h"
#include "facade/OxelImagePipe.h"
#include "facade/TemporaryCopies.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileSpecifier.h"
#include "oxel/Image.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/RgbModel.h"
#include "oxel/Velorin.h"
#include "platform/ComStream.h"
#include "platform/KVFCore.h"
#include "platform/Utf16.h"

namespace {

using ImageHolder = std::unique_ptr<Oxel::Image>;

// Applies the rotation to the held image; E_OUTOFMEMORY (the image kept)
// when the turned one could not be made.
HRESULT rotateHeld(ImageHolder& image, Velorin::ImageRotation rotation) {
  Oxel::Image* current = image.get();
  const HRESULT hr = rotateImage(&current, rotation);
  if (FAILED(hr)) return hr;
  if (current != image.get()) {
    image.release();  // already deleted by the rotation
    image.reset(current);
  }
  return S_OK;
}

// Hands out a pipe over the image; the pipe takes it (and the copy).
void handOut(ImagePipe*& pipe, ImageHolder& image, std::u16string copy, bool transparent) {
  auto* made = new OxelImagePipe(std::move(copy), image.get(), transparent);
  image.release();
  pipe = made;
}

// A file named by path. copy, when not empty, is the temporary copy that the
// path names: the pipe takes it. With invert pointing to true the caller
// asks whether the file is a min-is-black TIFF image.
HRESULT connectFile(const std::u16string& path, ImagePipe*& pipe, bool* invert,
                    Velorin::ImageRotation rotation, const std::u16string& copy) {
  const bool askInvert = invert && *invert;
  if (askInvert) *invert = false;
  const Oxel::FileSpecifier specifier = facadePathSpecifier(path);
  Oxel::ImageFormatCodec* codec = nullptr;
  if (Oxel::FileReadDescriptor::identify(specifier, &codec) != IdentifyResultThisFormat)
    return E_FAIL;
  try {
    Oxel::FileReadDescriptor descriptor(specifier);
    ImageHolder image(new Oxel::Image(descriptor, kAutomaticTileSize));
    const HRESULT hr = rotateHeld(image, rotation);
    if (FAILED(hr)) return hr;
    const bool minIsBlack = askInvert && isMinIsBlackTiff(descriptor);
    const bool transparent = probeTransparency(*image, descriptor);
    handOut(pipe, image, copy, transparent);
    if (minIsBlack) *invert = true;
    return S_OK;
  } catch (Oxel::FileDescriptorException* e) {
    delete e;
    return E_FAIL;
  }
}

// A temporary copy connected as a file; the copy is deleted unless a pipe
// took it.
HRESULT connectCopy(const std::u16string& copy, ImagePipe*& pipe, bool* invert,
                    Velorin::ImageRotation rotation) {
  TemporaryCopyGuard guard(copy);
  const HRESULT hr = connectFile(copy, pipe, invert, rotation, copy);
  if (SUCCEEDED(hr)) guard.release();
  return hr;
}

// A stream read by the codec; the image is read whole, so the stream is
// not needed once the call returns. Every failure is an HRESULT.
HRESULT connectStream(Oxel::DataStreamInterface& stream, Oxel::ImageFormatCodec* codec,
                      ImagePipe*& pipe, Velorin::ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    Oxel::FileReadDescriptor descriptor(&stream, codec);
    ImageHolder image(new Oxel::Image(descriptor, kAutomaticTileSize));
    const HRESULT hr = rotateHeld(image, rotation);
    if (FAILED(hr)) return hr;
    const bool transparent = probeTransparency(*image, descriptor);
    handOut(pipe, image, std::u16string(), transparent);
    return S_OK;
  });
}

HRESULT checkMemory(const unsigned char* data, unsigned int length) {
  if (!data || length == 0 || length > static_cast<unsigned int>(INT_MAX)) return E_INVALIDARG;
  return S_OK;
}

HRESULT connectMemory(const unsigned char* data, unsigned int length, ImagePipe*& pipe,
                      bool* invert, Velorin::ImageRotation rotation) {
  const HRESULT valid = checkMemory(data, length);
  if (FAILED(valid)) return valid;
  if (!(invert && *invert)) {
    if (Oxel::ImageFormatCodec* tiff = findCodecForFormat(Velorin::ImageFormatTiff)) {
      BufferedOxelDataStream stream(data, static_cast<int>(length));
      if (SUCCEEDED(connectStream(stream, tiff, pipe, rotation))) return S_OK;
    }
  }
  std::u16string copy;
  const HRESULT copied = writeBufferToTempFile(copy, length, data);
  if (FAILED(copied)) {
    if (invert) *invert = false;
    return copied;
  }
  return connectCopy(copy, pipe, invert, rotation);
}

HRESULT connectIStreamCopy(IStream* stream, ImagePipe*& pipe, Velorin::ImageRotation rotation) {
  if (!stream) return E_INVALIDARG;
  std::u16string copy;
  const HRESULT copied = copyIStreamToTempFile(stream, copy);
  if (FAILED(copied)) return copied;
  return connectCopy(copy, pipe, nullptr, rotation);
}

HRESULT connectKVFCopy(KVFCore::KVFInputStream* stream, ImagePipe*& pipe,
                       Velorin::ImageRotation rotation) {
  if (!stream) return E_INVALIDARG;
  std::u16string copy;
  const HRESULT copied = copyKVFStreamToTempFile(stream, copy);
  if (FAILED(copied)) return copied;
  return connectCopy(copy, pipe, nullptr, rotation);
}

// Raw pixels copied into 32-bit RGB(A) words of a static image.
HRESULT connectPixels(const unsigned char* pixels, Velorin::RasterImageFormat format, int width,
                      int height, int stride, ImagePipe*& pipe,
                      Velorin::ImageRotation rotation) {
  if (format != Velorin::RasterImageFormatRgb24 && format != Velorin::RasterImageFormatRgba32)
    return E_INVALIDARG;
  if (!pixels || width <= 0 || height <= 0 || stride < 0) return E_INVALIDARG;
  const int channels = format == Velorin::RasterImageFormatRgb24 ? 3 : 4;
  // The copy's rows are 4 x width bytes and the whole copy must fit an int.
  const std::int64_t copyStride = 4 * static_cast<std::int64_t>(width);
  const std::int64_t copyBytes = copyStride * height;
  if (copyStride > INT_MAX || copyBytes > INT_MAX) return E_INVALIDARG;
  const std::int64_t rowBytes = static_cast<std::int64_t>(channels) * width;
  const std::int64_t sourceStride = stride == 0 ? rowBytes : stride;
  if (sourceStride < rowBytes) return E_INVALIDARG;

  std::unique_ptr<unsigned char[]> copy(new unsigned char[static_cast<std::size_t>(copyBytes)]);
  bool transparent = false;
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = pixels + sourceStride * y;
    unsigned char* out = copy.get() + copyStride * y;
    if (channels == 4) {
      std::memcpy(out, in, static_cast<std::size_t>(copyStride));
      for (int x = 0; x < width && !transparent; ++x) transparent = in[4 * x + 3] != 255;
    } else {
      for (int x = 0; x < width; ++x) {
        out[4 * x] = in[3 * x];
        out[4 * x + 1] = in[3 * x + 1];
        out[4 * x + 2] = in[3 * x + 2];
        out[4 * x + 3] = 255;
      }
    }
  }
  const Oxel::RgbModel model(channels == 4 ? 32 : 24);
  ImageHolder image(new Oxel::Image(copy.get(), static_cast<int>(copyBytes),
                                    static_cast<int>(copyStride), Size{width, height}, model));
  Oxel::Image* before = image.get();
  const HRESULT hr = rotateHeld(image, rotation);
  if (FAILED(hr)) return hr;
  // A turned image is a copy of its own: the pixels are not needed any more.
  if (image.get() != before) copy.reset();
  auto* made = new OxelImagePipe(image.get(), transparent, std::move(copy));
  image.release();
  pipe = made;
  return S_OK;
}

}  // namespace

HRESULT Velorin::Connect(const char16_t* path, ImagePipe*& pipe, bool* invert,
                         ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    if (!path) {
      if (invert) *invert = false;
      return E_FAIL;
    }
    return connectFile(std::u16string(path), pipe, invert, rotation, std::u16string());
  });
}

HRESULT Velorin::Connect(const unsigned char* data, unsigned int length, ImagePipe*& pipe,
                         bool* invert, ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    return connectMemory(data, length, pipe, invert, rotation);
  });
}

HRESULT Velorin::Connect(const unsigned char* data, unsigned int length, ImageFormat format,
                         ImagePipe*& pipe, ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    const HRESULT valid = checkMemory(data, length);
    if (FAILED(valid)) return valid;
    Oxel::ImageFormatCodec* codec = findCodecForFormat(format);
    if (!codec) return connectMemory(data, length, pipe, nullptr, rotation);
    BufferedOxelDataStream stream(data, static_cast<int>(length));
    return connectStream(stream, codec, pipe, rotation);
  });
}

HRESULT Velorin::Connect(const unsigned char* pixels, RasterImageFormat format, int width,
                         int height, int stride, ImagePipe*& pipe, ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    return connectPixels(pixels, format, width, height, stride, pipe, rotation);
  });
}

HRESULT Velorin::Connect(IStream* stream, ImagePipe*& pipe, ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    return connectIStreamCopy(stream, pipe, rotation);
  });
}

HRESULT Velorin::Connect(IStream* stream, ImageFormat format, ImagePipe*& pipe,
                         ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    if (!stream) return E_INVALIDARG;
    Oxel::ImageFormatCodec* codec = findCodecForFormat(format);
    if (!codec) return connectIStreamCopy(stream, pipe, rotation);
    IStreamOxelDataStream source(stream);
    if (!source.hasStream()) return E_INVALIDARG;
    return connectStream(source, codec, pipe, rotation);
  });
}

HRESULT Velorin::Connect(KVFCore::KVFInputStream* stream, ImagePipe*& pipe,
                         ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    return connectKVFCopy(stream, pipe, rotation);
  });
}

HRESULT Velorin::Connect(KVFCore::KVFInputStream* stream, ImageFormat format, ImagePipe*& pipe,
                         ImageRotation rotation) {
  return facadeBoundary([&]() -> HRESULT {
    getFacadeState();
    if (!stream) return E_INVALIDARG;
    Oxel::ImageFormatCodec* codec = findCodecForFormat(format);
    if (!codec) return connectKVFCopy(stream, pipe, rotation);
    KVFInputStreamOxelDataStream source(stream);
    return connectStream(source, codec, pipe, rotation);
  });
}

HRESULT Velorin::Disconnect(ImagePipe* pipe) {
  return facadeBoundary([&]() -> HRESULT {
    delete pipe;
    return S_OK;
  });
}
