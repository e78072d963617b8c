/*
 * Scales an image to thumbnail size and writes it as a PNG file. writeThumbnail gets the size from
 * thumbnailFit and the scaled image from scaleImageTo, adapts the rows to what the codec can
 * write, and encodes them into a memory stream. Only when that stream holds bytes does writeTarget
 * open the target. Filters wrap the rows one by one, and the frame is created from the model of
 * the last one.
 */
#include "facade/Thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "facade/FacadeBoundary.h"
#include "facade/FacadeRowFilters.h"
#include "facade/FacadeState.h"
#include "facade/WriteBufferedStream.h"
#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"
#include "transforms/CreateResampler.h"
#include "transforms/FacadeModelFilters.h"

using namespace Oxel;

namespace {

bool isRgb(const DataModel* model, int bits) {
  return model && model->getDataModelType() == DataModelTypeRgb &&
         model->getDataType() == DataType32Bit && model->getBitsPerPixel() == bits;
}

// The encoded bytes into the target, created or emptied; a failed write
// removes what it left of a regular file.
bool writeTarget(const std::u16string& target, const unsigned char* data, std::size_t bytes) {
  const std::string path = Platform::toUtf8(target);
  const int fd =
      Platform::openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat status {};
  // Asked before writing, so that a failure removes only a regular file and leaves a device or
  // pipe at that path in place.
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const bool written = Platform::writeAll(fd, data, bytes);
  // Some write errors show up only at the close, so it counts as part of the write.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  if (regular) ::unlink(path.c_str());
  return false;
}

}  // namespace

void thumbnailFit(int w0, int h0, int& width, int& height) {
  double w = w0, h = h0;
  // A 1000 x 500 image becomes 340 x 170 here and already fits the width.
  if (h > kThumbnailHeight) {
    w = static_cast<double>(static_cast<long long>(w0 * double(kThumbnailHeight) / h0 + 0.5));
    h = kThumbnailHeight;
  }
  if (w > kThumbnailWidth) {
    // Worked out from the original sides, so the rounding of the first step does not carry over:
    // 3000 x 300 goes to 1700 x 170 first, then to 400 x 40.
    h = static_cast<double>(static_cast<long long>(h0 * double(kThumbnailWidth) / w0 + 0.5));
    w = kThumbnailWidth;
  }
  width = w < 1 ? 1 : static_cast<int>(w);
  // Very flat images round to nothing: 10000 x 10 gives a height of 0, raised to 1.
  height = h < 1 ? 1 : static_cast<int>(h);
}

HRESULT scaleImageTo(Image* source, int width, int height, Image** out) {
  const HRESULT hr = facadeBoundary([&]() -> HRESULT {
    if (!source || !out || width < 1 || height < 1) return E_FAIL;
    ImageImp* imp = getHandleImp(*source);
    if (!imp) return E_FAIL;
    const Size own = imp->getSize();
    RowProviderInterface* rows = imp->read(own, Offset{0, 0});
    if (!rows) return E_FAIL;
    if (own.width != width || own.height != height) {
      const int size[2] = {width, height};
      rows = createResampler(rows, size, ResampleKernelMitchell, true, false);
      if (!rows) return E_FAIL;
    }
    *out = new Image(rows, kAutomaticTileSize);
    return S_OK;
  });
  // Failure codes of every kind are folded into E_FAIL.
  return FAILED(hr) ? E_FAIL : hr;
}

HRESULT writeThumbnail(Image* source, const std::u16string& target, int* width, int* height,
                       int* bitsPerPixel) {
  if (!width || !height) return E_FAIL;
  *width = 0;
  *height = 0;
  const HRESULT hr = facadeBoundary([&]() -> HRESULT {
    if (!source || target.empty()) return E_FAIL;
    ImageImp* sourceImp = getHandleImp(*source);
    const DataModel* sourceModel = sourceImp ? sourceImp->getDataModel() : nullptr;
    if (!sourceModel) return E_FAIL;
    // Noted from the source, because scaling may deliver gray levels and the bitonal origin would
    // be lost.
    const bool bitonal = sourceModel->getDataModelType() == DataModelTypeBitonal;
    const Size own = sourceImp->getSize();
    if (own.width <= 0 || own.height <= 0) return E_FAIL;
    int w = 0, h = 0;
    thumbnailFit(own.width, own.height, w, h);

    Image* made = nullptr;
    if (FAILED(scaleImageTo(source, w, h, &made)) || !made) return E_FAIL;
    const std::unique_ptr<Image> scaled(made);
    ImageImp& scaledImp = *getHandleImp(*scaled);
    const DataModel* scaledModel = scaledImp.getDataModel();
    if (!scaledModel) return E_FAIL;
    // Filled before the encoding, so it may be set even when the call fails later.
    if (bitsPerPixel) *bitsPerPixel = storageBitsForDataType(scaledModel->getDataType());

    ImageFormatCodec* codec = findCodecForFormat(Velorin::ImageFormatPng);
    if (!codec || !codec->supportsFeature(CodecFeatureDataStreams)) return E_FAIL;
    // Declared before the descriptor that writes to it, so it is destroyed after it.
    WriteBufferedStream stream;
    FileWriteDescriptor descriptor(codec);
    if (!descriptor.setOutputStream(&stream)) return E_FAIL;

    const Size size{w, h};
    std::unique_ptr<RowProviderInterface> rows(scaledImp.read(size, Offset{0, 0}));
    if (!rows) return E_FAIL;
    // Where the codec cannot write the scaled model, the rows are raised to 32-bit RGB.
    if (!FileWriteDescriptor::canWrite(codec, *scaledModel, size)) {
      rows.reset(new OxelFilters::PromoteDataModel(rows.release(), RgbModel()));
      // A model that could not be raised is reported as it is.
      if (!rows->isValid() || !isRgb(rows->getDataModel(), 32)) return E_FAIL;
    }
    if (bitonal) {
      // Levels and bits where ink is the higher value: inverted, ink is black.
      const DataModelType now = scaledModel->getDataModelType();
      if (now == DataModelTypeGray) {
        rows.reset(new InvertGray(rows.release()));
      } else if (now == DataModelTypeBitonal) {
        rows.reset(new Invert(rows.release()));
        // The bits are inverted first, while they are still bits, and then raised to 24-bit RGB.
        rows.reset(new OxelFilters::PromoteDataModel(rows.release(), RgbModel(24)));
        if (!rows->isValid() || !isRgb(rows->getDataModel(), 24)) return E_FAIL;
      }
      if (!rows->isValid()) return E_FAIL;
    }

    // Must follow the filters, since the frame has to match the model of the rows finally written.
    if (!descriptor.createImageFrame(*rows->getDataModel(), size) || !descriptor.isFrameReady())
      return E_FAIL;
    descriptor.writeImage(rows.release());
    // The encoding is judged by the bytes it left in the stream.
    if (stream.length() <= 0) return E_FAIL;
    if (!writeTarget(target, stream.data(), static_cast<std::size_t>(stream.length())))
      return E_FAIL;
    *width = w;
    *height = h;
    return S_OK;
  });
  return FAILED(hr) ? E_FAIL : hr;
}
