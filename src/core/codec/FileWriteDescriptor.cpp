/*
 * Public handle for writing images: it owns one implementation object, created with the codec, and
 * passes the output, frame and write calls on to it. Only canWrite works without that object,
 * asking the codec directly and answering false for a null one.
 */
#include "oxel/FileWriteDescriptor.h"

#include <memory>

#include "core/codec/FileWriteDescriptorImp.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

FileWriteDescriptorRep::~FileWriteDescriptorRep() = default;

FileWriteDescriptor::FileWriteDescriptor(ImageFormatCodec* codec) {
  std::unique_ptr<FileWriteDescriptorImp> rep(new FileWriteDescriptorImp());
  // Held by the unique_ptr meanwhile, because the handle's destructor does not run when its
  // constructor throws. The capabilities this returns are dropped.
  rep->construct(codec);
  rep_ = rep.release();
}

FileWriteDescriptor::~FileWriteDescriptor() { delete rep_; }

bool FileWriteDescriptor::canWrite(ImageFormatCodec* codec, const DataModel& model, Size size) {
  return codec && codec->canWrite(model, size.width, size.height);
}

WriteImageFileInterface* FileWriteDescriptor::setOutputStream(DataStreamInterface* stream) {
  return rep_->setOutputStream(stream);
}

bool FileWriteDescriptor::createImageFrame(const DataModel& model, Size size) {
  return rep_->createImageFrame(model, size);
}

bool FileWriteDescriptor::isFrameReady() { return rep_->isFrameReady(); }

int FileWriteDescriptor::writeImage(RowProviderInterface* provider) {
  return rep_->writeImage(provider);
}

FileWriteDescriptorRep* getHandleImp(const FileWriteDescriptor& handle) { return handle.rep_; }

}  // namespace Oxel
