#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/HeapOperators.h"

namespace Oxel {

class WriteImageFileFrameInterface;

// The library's write descriptor. It owns the codec's write file and the
// frame; the codec and an output stream stay the caller's. Errors are
// FileDescriptorException code 4:
//   "FileWriteDescriptorImp::setOutputStream **Codec not compatible**"  the
//       codec does not write data streams
//   "FileWriteDescriptorImp::createImageFrame **Output file or stream not valid**"
//       no write file or no frame to create or write
class FileWriteDescriptorImp : public FileWriteDescriptorRep, public HeapOperators {
 public:
  FileWriteDescriptorImp();
  ~FileWriteDescriptorImp() override;
  FileWriteDescriptorImp(const FileWriteDescriptorImp&) = delete;
  FileWriteDescriptorImp& operator=(const FileWriteDescriptorImp&) = delete;

  int construct(ImageFormatCodec* codec) override;
  ImageFormatCodec* getCodec() override;
  const FileSpecifier& getFileSpecifier() override;
  bool setOutputFile(const FileSpecifier& file) override;
  WriteImageFileInterface* setOutputStream(DataStreamInterface* stream) override;
  // Frame setters in this order: setDataModelType, setSize, setStorageBits,
  // setBitsPerPixel; then a sample-format property for signed and float
  // samples (the answer is ignored); palette models get 8 bits used and
  // their entries (at most 256) as red, green, blue triples.
  bool createImageFrame(const DataModel& model, Size size) override;
  bool isFrameReady() override;
  FormatCodecPropertySetIterator* getProperties() override;
  FormatCodecPropertyInterface* getProperty(const StringBuffer& name) override;
  FormatCodecPropertyInterface* getPropertyByKind(int kind) override;
  bool setProperty(const FormatCodecPropertyInterface& property) override;
  // False without a frame or without source properties.
  bool copyProperties(FileReadDescriptor& source) override;
  int writeImage(RowProviderInterface* provider) override;

 private:
  ImageFormatCodec* codec_ = nullptr;
  FileSpecifier output_;
  DataStreamInterface* stream_ = nullptr;
  WriteImageFileInterface* writeFile_ = nullptr;
  WriteImageFileFrameInterface* frame_ = nullptr;
  bool toStream_ = false;
};

}  // namespace Oxel
