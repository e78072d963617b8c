/*
 * Holds a connected image and renders it into a host's buffer. A render builds the cached image if
 * there is none, promotes it for a turned frame, sets up a chain of row providers and hands that
 * chain with the pipe's colours to PipeRendering. The image may sit in source_, in cache_[0] or,
 * when transparent RGB rows were mapped to the background, in both as two separate images. Code
 * that needs the image must therefore allow for either slot being null.
 */
#include "facade/OxelImagePipe.h"

#include <cstring>
#include <utility>

#include "facade/FacadeBoundary.h"
#include "facade/FacadeRowFilters.h"
#include "facade/PipeRendering.h"
#include "facade/TemporaryCopies.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/FacadeModelFilters.h"
#include "transforms/TransformPlanner.h"

namespace {

// Null when there is no image or its handle has no implementation, so hasModelType can be asked
// about an empty slot and answers false.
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
  // Noted now because the model can change later: a turned render may replace a bitonal image by
  // an RGBA one.
  bitonalAtConnection_ = hasModelType(source_, DataModelTypeBitonal);
}

OxelImagePipe::OxelImagePipe(Oxel::Image* source, bool transparent,
                             std::unique_ptr<unsigned char[]> ownedPixels) noexcept
    : source_(source), transparent_(transparent), ownedPixels_(std::move(ownedPixels)) {
  bitonalAtConnection_ = hasModelType(source_, DataModelTypeBitonal);
}

// The images go first because they may still read from the temporary copy or the pixel block. No
// image is deleted twice: buildCache clears source_ when it moves the source into the cache.
OxelImagePipe::~OxelImagePipe() {
  deleteCachedImages();
  delete source_;
  source_ = nullptr;
  deleteTemporaryCopy(path_);
  ownedPixels_.reset();
}

// The loop takes each slot by reference so that it is also cleared; buildCache takes a null first
// slot as the sign to build again.
void OxelImagePipe::deleteCachedImages() {
  for (Oxel::Image*& image : cache_) {
    delete image;
    image = nullptr;
  }
}

Oxel::Image* OxelImagePipe::currentImage() const { return source_ ? source_ : cache_[0]; }

// Prefers the cached image, unlike currentImage, which prefers the source. The result is 0 by 0
// when there is no image.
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

// The cache is dropped only while source_ is still there to rebuild it from. Alpha takes no part
// in the comparison, and the new colour is stored after it because the old one is needed there.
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
      // This runs before transparent_ changes, so whether the cache is dropped depends on the
      // transparency the pipe had until now. Afterwards alpha 0 makes the pipe transparent and any
      // other alpha makes it opaque.
      setBackgroundColor(rgba);
      transparent_ = rgba[3] == 0;
    } else if (index == 1) {
      std::memcpy(foreground_, rgba, 4);
    } else {
      return E_FAIL;
    }
    Oxel::Image* image = currentImage();
    if (transparent_ && hasModelType(image, DataModelTypeBitonal)) {
      // The alphas are set in the image's own model, so they stay for later renders. A bitonal
      // image with another model class is left unchanged.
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

// ---- rendering ---------------------------------------------------------------------

namespace {

Size imageSize(const Oxel::Image& image) { return Oxel::getHandleImp(image)->getSize(); }

}  // namespace

// Does nothing once a cached image exists, so each render can call it.
void OxelImagePipe::buildCache() {
  if (cache_[0] || !source_) return;
  if (transparent_ && hasModelType(source_, DataModelTypeRgb)) {
    Oxel::ImageImp* imp = Oxel::getHandleImp(*source_);
    // The key is the current background colour with alpha 0. It is built into the cached rows,
    // which is why a colour change has to discard them.
    const RgbaColor key(background_[0], background_[1], background_[2], 0);
    std::unique_ptr<MapTransparentToBackground> mapped(new MapTransparentToBackground(
        imp->read(imp->getSize(), Offset{0, 0}), key.value));
    // Rows without alpha (24-bit RGB) have nothing to map.
    if (mapped->isValid()) {
      cache_[0] = new Oxel::Image(mapped.release(), kAutomaticTileSize);
      return;
    }
  }
  // Also reached when the mapping is not valid; its rows are then freed by the unique_ptr.
  // Clearing source_ leaves the image with one owner.
  cache_[0] = source_;
  source_ = nullptr;
}

void OxelImagePipe::promoteToRgba() {
  if (promoted_ || !cache_[0]) return;
  // Set before the attempt, so a promotion that cannot be had is not tried again at every turned
  // render.
  promoted_ = true;
  Oxel::ImageImp* imp = Oxel::getHandleImp(*cache_[0]);
  if (modelOf(cache_[0])->getBitsPerPixel() == 32) return;
  const Oxel::RgbModel rgba(32);
  std::unique_ptr<OxelFilters::PromoteDataModel> promoted(
      new OxelFilters::PromoteDataModel(imp->read(imp->getSize(), Offset{0, 0}), rgba));
  const Oxel::DataModel* model = promoted->getDataModel();
  if (!promoted->isValid() || !model || model->getDataModelType() != DataModelTypeRgb ||
      model->getBitsPerPixel() != 32)
    return;
  // The old image is deleted after the new one has been made, so an exception from the
  // construction leaves the cache as it was.
  Oxel::Image* image = new Oxel::Image(promoted.release(), kAutomaticTileSize);
  delete cache_[0];
  cache_[0] = image;
}

HRESULT OxelImagePipe::render(RenderParameters parameters) {
  return facadeBoundary([&]() -> HRESULT {
    // The parameters are checked before the pipe is touched, so a refused call builds no cache and
    // changes no transparency.
    const HRESULT checked = PipeRendering::checkRenderParameters(parameters);
    if (checked != S_OK) return checked;
    const RenderParameters p = PipeRendering::withBufferSize(parameters);

    buildCache();
    if (!cache_[0]) return E_FAIL;
    if (p.angle != 0.0) promoteToRgba();

    Oxel::Image& image = *cache_[0];
    const Size size = imageSize(image);
    // Read after any promotion, so it describes the image as it is now and can differ from
    // bitonalAtConnection_.
    const bool bitonalModel = hasModelType(&image, DataModelTypeBitonal);
    std::unique_ptr<Oxel::RowProviderInterface> chain;
    // When the frame starts at the origin and image, frame and output agree in size, the rows can
    // be read directly. A 200 by 100 image in a 200 by 100 frame and output takes this path; the
    // same image in a 400 by 200 frame needs the planner.
    if (p.angle == 0.0 && size.width == p.width && size.height == p.height && p.originX == 0 &&
        p.originY == 0 && p.frameSize[0] == size.width && p.frameSize[1] == size.height) {
      chain.reset(Oxel::getHandleImp(image)->read(size, Offset{0, 0}));
    } else {
      Oxel::Vector2d xAxis(p.frameSize[0], 0.0);
      Oxel::Vector2d yAxis(0.0, p.frameSize[1]);
      if (p.angle != 0.0) {
        PipeRendering::turnedFrameAxes(p.angle, p.frameSize, size, xAxis, yAxis);
        // This sets the pipe's own flag, not one for this render, so later unturned renders are
        // transparent too until setColor changes it.
        transparent_ = true;
      }
      const int target[2] = {p.width, p.height};
      Oxel::TransformPlanner planner(&image, target);
      planner.setFrame(Point2d(p.originX, p.originY), xAxis, yAxis);
      PixelValue background(PixelTypeRgb);
      // All four bytes are 0, alpha included. The pipe's own background colour is not used here
      // but passed on with the colours below.
      background.setWord32(0);
      planner.setBackground(background);
      if (transparent_) planner.setAlphaAware(true);
      // Quality 1 resamples with the Mitchell kernel, except for a bitonal model, which gets no
      // kernel. Other qualities use no kernel either, but set the planner's last flag.
      if (p.quality == 1)
        chain.reset(planner.build(bitonalModel ? ResampleKernelNone : ResampleKernelMitchell,
                                  false, false));
      else
        chain.reset(planner.build(ResampleKernelNone, false, true));
    }
    if (!chain) return E_FAIL;

    PipeRendering::PipeColors colors;
    std::memcpy(colors.background, background_, 4);
    std::memcpy(colors.foreground, foreground_, 4);
    colors.transparent = transparent_;
    // True also for an image that was bitonal when connected and has since been promoted, while
    // bitonalModel tells whether the rows still are.
    colors.bitonalImage = bitonalAtConnection_ || bitonalModel;
    colors.bitonalModel = bitonalModel;
    // The chain is released into the call, so this method no longer owns it, whatever the result.
    return PipeRendering::writeRenderedRows(chain.release(), p, colors);
  });
}
