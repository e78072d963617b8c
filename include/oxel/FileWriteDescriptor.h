#pragma once

#include "oxel/Export.h"
#include "oxel/HeapOperators.h"

struct Size;

namespace Oxel {

class DataModel;
class DataStreamInterface;
class FileWriteDescriptor;
class FileWriteDescriptorRep;
class ImageFormatCodec;
class RowProviderInterface;
class WriteImageFileInterface;

// The handle's implementation.
OXEL_API FileWriteDescriptorRep* getHandleImp(const FileWriteDescriptor& handle);

// A handle on one image to be written by a codec. It holds one implementation
// (FileWriteDescriptorRep), reached by library code through getHandleImp.
// Errors are FileDescriptorException code 4; the codec's own exceptions pass
// through unchanged.
class OXEL_API FileWriteDescriptor : public HeapOperators {
 public:
  explicit FileWriteDescriptor(ImageFormatCodec* codec);
  FileWriteDescriptor(const FileWriteDescriptor&) = delete;
  FileWriteDescriptor& operator=(const FileWriteDescriptor&) = delete;
  virtual ~FileWriteDescriptor();

  // The codec's canWrite for the model at that size; false without a codec.
  static bool canWrite(ImageFormatCodec* codec, const DataModel& model, Size size);

  WriteImageFileInterface* setOutputStream(DataStreamInterface* stream);
  bool createImageFrame(const DataModel& model, Size size);
  bool isFrameReady();
  // Takes the provider.
  int writeImage(RowProviderInterface* provider);

 private:
  friend FileWriteDescriptorRep* getHandleImp(const FileWriteDescriptor& handle);
  FileWriteDescriptorRep* rep_ = nullptr;
};

}  // namespace Oxel
