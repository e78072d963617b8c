/*
 * Passes on the rows of a provider that the image creates over its full size, starting at offset
 * 0, 0. Without a provider the object reports an empty source: size 0 by 0, no rows left, no data
 * model and not valid.
 */
#include "core/image/DeadmanImageRowProvider.h"

#include "oxel/Geometry.h"
#include "oxel/Image.h"

namespace Oxel {

DeadmanImageRowProvider::DeadmanImageRowProvider(Image* image) : image_(image) {
  ImageImp* imp = image_ ? getHandleImp(*image_) : nullptr;
  if (imp) provider_.reset(imp->read(imp->getSize(), Offset{0, 0}));
  if (!provider_) image_.reset();
}

DeadmanImageRowProvider::~DeadmanImageRowProvider() {
  provider_.reset();
  image_.reset();
}

void DeadmanImageRowProvider::getNextRow(DataBuffer& out) {
  // Without a provider the buffer is left untouched.
  if (provider_) provider_->getNextRow(out);
}

int DeadmanImageRowProvider::getRowsRemaining() const {
  return provider_ ? provider_->getRowsRemaining() : 0;
}

Size& DeadmanImageRowProvider::getSize(Size& out) const {
  if (provider_) return provider_->getSize(out);
  out = Size{0, 0};
  return out;
}

const DataModel* DeadmanImageRowProvider::getDataModel() const {
  ImageImp* imp = image_ ? getHandleImp(*image_) : nullptr;
  // The model comes from the image, not from the provider.
  return imp ? imp->getDataModel() : nullptr;
}

bool DeadmanImageRowProvider::hasRuns() const { return false; }

// Keeps no position: for an image 640 pixels wide, each call answers start 0 and length 640.
bool DeadmanImageRowProvider::getNextRun(int& start, int& length) {
  if (!image_) return false;
  Size size;
  getSize(size);
  start = 0;
  length = size.width;
  return true;
}

void DeadmanImageRowProvider::resetRuns() {}
int DeadmanImageRowProvider::getRunCount() const { return 1; }
int DeadmanImageRowProvider::getRowBytes() const { return provider_ ? provider_->getRowBytes() : 0; }
bool DeadmanImageRowProvider::isValid() const { return provider_ && provider_->isValid(); }

}  // namespace Oxel
