#pragma once

#include "oxel/Export.h"

struct Size;

namespace Oxel {

class DataModel;
class DataStreamInterface;
class FileReadDescriptor;
class FileSpecifier;
class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;
class RowProviderInterface;
class StringBuffer;
class WriteImageFileInterface;

// The implementation interface behind FileWriteDescriptor: one codec, its
// write file, an output (a path or a data stream) and one frame description.
// Calling order: construct; setOutputFile or setOutputStream; createImageFrame;
// properties; isFrameReady; writeImage.
class OXEL_API FileWriteDescriptorRep {
 public:
  // Deletes the frame and the write file.
  virtual ~FileWriteDescriptorRep();
  // Keeps the codec and makes its write file; answers its CodecCapabilities.
  virtual int construct(ImageFormatCodec* codec) = 0;
  virtual ImageFormatCodec* getCodec() = 0;
  virtual const FileSpecifier& getFileSpecifier() = 0;
  // False for an empty name, a codec without write file or a path the write
  // file refuses.
  virtual bool setOutputFile(const FileSpecifier& file) = 0;
  // A new write file over the stream (which stays the caller's); the frame
  // and the previous write file are deleted.
  virtual WriteImageFileInterface* setOutputStream(DataStreamInterface* stream) = 0;
  // False when the codec cannot write the model at that size.
  virtual bool createImageFrame(const DataModel& model, Size size) = 0;
  virtual bool isFrameReady() = 0;
  // The caller owns the objects these three return; null without a frame.
  virtual FormatCodecPropertySetIterator* getProperties() = 0;
  virtual FormatCodecPropertyInterface* getProperty(const StringBuffer& name) = 0;
  virtual FormatCodecPropertyInterface* getPropertyByKind(int kind) = 0;
  virtual bool setProperty(const FormatCodecPropertyInterface& property) = 0;
  // Hands every property of the source to the frame; at the first refusal
  // the frame goes back to its defaults and the answer is false.
  virtual bool copyProperties(FileReadDescriptor& source) = 0;
  // Writes the provider's rows (the provider is taken, also when nothing is
  // written); answers the codec's writeFrame.
  virtual int writeImage(RowProviderInterface* provider) = 0;
};

}  // namespace Oxel
