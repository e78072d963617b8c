/*
 * Implements the image handle, which owns one implementation object and forwards to it, and the
 * mapping of pixels under the orientation codes. Most constructors build the implementation under
 * a unique_ptr and call adopt only after construct has succeeded; adopt stores it and registers it
 * with the session. The destructor undoes this in reverse, and createContext hands out contexts
 * made by the implementation.
 */
#include "oxel/Image.h"

#include <memory>

#include "core/image/ImageMaking.h"
#include "core/image/NullImageImp.h"
#include "oxel/Exceptions.h"
#include "oxel/ImageContext.h"
#include "oxel/ImageReactorInterface.h"
#include "oxel/OXELSession.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

// ---- orientation ------------------------------------------------------------------

Size orientedSize(OrientationCode code, const Size& region) {
  // These codes swap the axes: a region 4 wide and 3 high is seen as 3 wide and 4 high.
  if (code >= 4 && code <= 7) return Size{region.height, region.width};
  return region;
}

// Column and row count in the oriented view, the answer is a pixel of the image. In a region 4
// wide and 3 high, code 5 takes column 2, row 1 to x = 4 - 1 - 1 = 2 and y = 2, and the origin is
// added last.
Offset orientedPixel(OrientationCode code, const Size& region, const Offset& origin, int column,
                     int row) {
  const int w = region.width, h = region.height;
  int x = column, y = row;  // code 0, and any code outside 0 to 7
  switch (code) {
    case 1: x = w - 1 - column; y = row; break;
    case 2: x = column; y = h - 1 - row; break;
    case 3: x = w - 1 - column; y = h - 1 - row; break;
    case 4: x = row; y = column; break;
    case 5: x = w - 1 - row; y = column; break;
    case 6: x = row; y = h - 1 - column; break;
    case 7: x = w - 1 - row; y = h - 1 - column; break;
    default: break;
  }
  return Offset{origin.x + x, origin.y + y};
}

// ---- interfaces -------------------------------------------------------------------

ImageRep::~ImageRep() = default;
ImageImp::~ImageImp() = default;
ImageContextRep::~ImageContextRep() = default;
ImageReactorInterface::~ImageReactorInterface() = default;

ImageContext::~ImageContext() { delete rep_; }

ImageContextRep* getHandleImp(const ImageContext& handle) { return handle.rep_; }

ImageImp* getHandleImp(const Image& handle) { return handle.imp_; }

// ---- the handle -------------------------------------------------------------------

namespace {

[[noreturn]] void failNotConstructed() {
  raise<ImageException>("Attempted access of a non-constructed image", 5);
}

// A new implementation of a kind the library may not have yet.
ImageImp* required(ImageImp* imp) {
  if (!imp) raise<ImageConstructionException>("TiledImage::construct", 5);
  return imp;
}

}  // namespace

void Image::adopt(ImageImp* imp) {
  imp_ = imp;
  OXELSession* session = OXELSession::getInstance();
  // Without a session the image is adopted all the same, with -1 as its id.
  const int id = session ? session->registerImage(imp) : -1;
  imp->setRegistrationId(id);
}

ImageImp& Image::imp() const {
  if (!imp_) failNotConstructed();
  return *imp_;
}

Image::Image() { adopt(new NullImageImp()); }

Image::Image(const Size& size, const DataModel& model, PixelValue clearColor,
             TileSizeCode tileSize) {
  // The destructor does not run for an object whose constructor throws, so the unique_ptr is what
  // frees the implementation when construct fails.
  std::unique_ptr<ImageImp> imp(required(makeTiledImage()));
  imp->construct(size, model, clearColor, tileSize);
  adopt(imp.release());
}

Image::Image(void* buffer, int bufferBytes, int rowStride, const Size& size,
             const DataModel& model) {
  std::unique_ptr<ImageImp> imp(required(makeStaticImage()));
  imp->construct(buffer, bufferBytes, rowStride, size, model);
  adopt(imp.release());
}

Image::Image(RowProviderInterface* source, TileSizeCode tileSize) {
  // Owned from the first line, so the source is freed even when no implementation can be made;
  // release then passes it to construct.
  std::unique_ptr<RowProviderInterface> owned(source);
  std::unique_ptr<ImageImp> imp(required(makeTiledImage()));
  imp->construct(owned.release(), 0, tileSize);
  adopt(imp.release());
}

Image::Image(const FileReadDescriptor& file, TileSizeCode tileSize) {
  std::unique_ptr<ImageImp> imp(required(makeTiledImage()));
  imp->construct(file, tileSize);
  adopt(imp.release());
}

// Only tiled and null images can be copied; another kind of implementation raises.
Image::Image(const Image& other) : HeapOperators() {
  if (!other.imp_) return;  // nothing to copy, nothing registered
  if (isTiledImage(*other.imp_)) {
    std::unique_ptr<ImageImp> imp(required(makeTiledImage()));
    imp->construct(*other.imp_);
    adopt(imp.release());
  } else if (dynamic_cast<const NullImageImp*>(other.imp_)) {
    adopt(new NullImageImp());
  } else {
    raise<ImageConstructionException>("Image::Image", 3);
  }
}

Image::~Image() {
  if (!imp_) return;
  // Unregistered first, so that the session is not left with the pointer of a deleted
  // implementation.
  if (OXELSession* session = OXELSession::getInstance()) session->unregisterImage(imp_);
  delete imp_;
}

ImageContext* Image::createContext(int accessMode, const Size& size, const Offset& origin,
                                   int tileCacheCapacity) {
  std::unique_ptr<ImageContextRep> rep(
      imp().createContext(accessMode, size, origin, tileCacheCapacity));
  // The rep stays owned by the unique_ptr until the context exists, so a failed allocation does
  // not leak it.
  auto* context = new ImageContext(rep.get());
  rep.release();
  return context;
}

void Image::paste(RowProviderInterface* source, const Offset& origin, bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  // A null image is refused here like a missing implementation, and the source is freed on the way
  // out.
  if (!imp_ || dynamic_cast<NullImageImp*>(imp_)) failNotConstructed();
  imp_->paste(owned.release(), origin, transparent);
}

void Image::setClearColor(PixelValue color) { imp().setClearColor(color); }

bool Image::isConstructed() const { return imp_ && imp_->isConstructed(); }

}  // namespace Oxel
