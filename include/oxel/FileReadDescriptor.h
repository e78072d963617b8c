#pragma once

#include "oxel/CodecTypes.h"
#include "oxel/Export.h"
#include "oxel/HeapOperators.h"

struct Size;

namespace Oxel {

class DataModel;
class DataStreamInterface;
class FileReadDescriptorRep;
class FileSpecifier;
class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;
class RowProviderInterface;
class FileReadDescriptor;

// The handle's implementation.
OXEL_API FileReadDescriptorRep* getHandleImp(const FileReadDescriptor& handle);

// A handle on one readable image source: a file path, an XML image
// description or a data stream, bound to the codec that reads it and to one
// open frame. It holds one implementation (FileReadDescriptorRep), reached by
// library code through getHandleImp. Construction opens the file and frame 0
// (or the frame a description names); failures throw FileDescriptorException
// and the codecs' own exceptions pass through unchanged.
class OXEL_API FileReadDescriptor : public HeapOperators {
 public:
  // The session's codecs identify the file; its resolver serves companion files.
  explicit FileReadDescriptor(const FileSpecifier& file);
  FileReadDescriptor(const FileSpecifier& file, ImageFormatCodec* codec);
  // The codec must read data streams.
  FileReadDescriptor(DataStreamInterface* stream, ImageFormatCodec* codec);
  // Opens the same source again; a descriptor reading a stream cannot be copied.
  FileReadDescriptor(const FileReadDescriptor& other);
  FileReadDescriptor& operator=(const FileReadDescriptor&) = delete;
  virtual ~FileReadDescriptor();

  // The codec the session would choose (*out, null when none); 2 for an
  // empty name. Never throws for a file that no codec reads.
  static IdentifyResult identify(const FileSpecifier& file, ImageFormatCodec** out);
  // The given codec's answer for the file, or the session's when it is null.
  static IdentifyResult check(const FileSpecifier& file, ImageFormatCodec* codec);

  void close() const;
  ImageFormatCodec* getCodec() const;
  int getReadCapability() const;
  void getFrameSize(Size& out) const;
  const DataModel* getDataModel() const;
  // A new property of that PropertyKind, or null.
  FormatCodecPropertyInterface* getPropertyByKind(int kind) const;
  // A new provider of the whole frame's rows.
  RowProviderInterface* createRowProvider() const;
  // A new iterator over the frame's properties.
  FormatCodecPropertySetIterator* getProperties() const;

 private:
  friend FileReadDescriptorRep* getHandleImp(const FileReadDescriptor& handle);
  FileReadDescriptorRep* rep_ = nullptr;
};

}  // namespace Oxel
