#include "facade/OxelImagePipe.h"

#include <cstring>
#include <utility>

#include "facade/FacadeBoundary.h"
#include "facade/TemporaryCopies.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/RgbGrayModel.h"

namespace {

const Oxel::DataModel* modelOf(const Oxel::Image* image) {
  if (!image) return nullptr;
  Oxel::ImageImp* imp = Oxel::getHandleImp(*image);
  return imp ? imp->getDataModel() : nullptr;
}

bool hasModelType(const Oxel::Image* image, DataModelType type) {
  const Oxel::DataModel* model = modelOf(image);
  return model && model->getDataModelType() == type;
}

}  // namespace

OxelImagePipe::OxelImagePipe(std::u16string path, Oxel::Image* source, bool transparent) noexcept
    : path_(std::move(path)), source_(source), transparent_(transparent) {
  bitonalAtConnection_ = hasModelType(source_, DataModelTypeBitonal);
}

OxelImagePipe::OxelImagePipe(Oxel::Image* source, bool transparent,
                             std::unique_ptr<unsigned char[]> ownedPixels) noexcept
    : source_(source), transparent_(transparent), ownedPixels_(std::move(ownedPixels)) {
  bitonalAtConnection_ = hasModelType(source_, DataModelTypeBitonal);
}

OxelImagePipe::~OxelImagePipe() {
  deleteCachedImages();
  delete source_;
  source_ = nullptr;
  deleteTemporaryCopy(path_);
  ownedPixels_.reset();
}

void OxelImagePipe::deleteCachedImages() {
  for (Oxel::Image*& image : cache_) {
    delete image;
    image = nullptr;
  }
}

Oxel::Image* OxelImagePipe::currentImage() const { return source_ ? source_ : cache_[0]; }

int* OxelImagePipe::getSize(int size[2]) {
  if (!size) return size;
  size[0] = size[1] = 0;
  const Oxel::Image* image = cache_[0] ? cache_[0] : source_;
  if (image) {
    if (Oxel::ImageImp* imp = Oxel::getHandleImp(*image)) {
      const Size& s = imp->getSize();
      size[0] = s.width;
      size[1] = s.height;
    }
  }
  return size;
}

void OxelImagePipe::setBackgroundColor(const unsigned char rgba[4]) {
  if (!rgba) return;
  // A null source (moved into the cache) is not an RGB source.
  if (transparent_ && cache_[0] && hasModelType(source_, DataModelTypeRgb) &&
      std::memcmp(background_, rgba, 3) != 0)
    deleteCachedImages();
  std::memcpy(background_, rgba, 4);
}

HRESULT OxelImagePipe::setColor(int index, const unsigned char rgba[4]) {
  return facadeBoundary([&]() -> HRESULT {
    if (!rgba) return E_INVALIDARG;
    if (index == 0) {
      setBackgroundColor(rgba);
      transparent_ = rgba[3] == 0;
    } else if (index == 1) {
      std::memcpy(foreground_, rgba, 4);
    } else {
      return E_FAIL;
    }
    Oxel::Image* image = currentImage();
    if (transparent_ && hasModelType(image, DataModelTypeBitonal)) {
      auto* model = dynamic_cast<Oxel::RgbGrayModel*>(Oxel::getHandleImp(*image)->getDataModel());
      if (model) {
        model->setAlpha(0, 0);
        model->setAlpha(1, 255);
      }
    }
    return S_OK;
  });
}

HRESULT OxelImagePipe::getColor(int index, unsigned char rgba[4]) const {
  if (!rgba) return E_INVALIDARG;
  if (index == 0)
    std::memcpy(rgba, background_, 4);
  else if (index == 1)
    std::memcpy(rgba, foreground_, 4);
  else
    return E_FAIL;
  return S_OK;
}

bool OxelImagePipe::isBitonal() const { return hasModelType(currentImage(), DataModelTypeBitonal); }
