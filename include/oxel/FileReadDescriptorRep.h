#pragma once

#include "oxel/Export.h"

class RelatedFileResolver;
struct Size;

namespace Oxel {

class DataModel;
class DataStreamInterface;
class FileSpecifier;
class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class ImageFormatCodec;
class RowProviderInterface;
class StringBuffer;

// The implementation interface behind FileReadDescriptor: one image source,
// the codec reading it, the codec's read file, one open frame and the data
// model derived from that frame. A new implementation is empty; one of the
// construct operations binds it. Every query opens the file and the frame
// first when they are closed.
class OXEL_API FileReadDescriptorRep {
 public:
  // A copy reading the same source through a read file of its own.
  virtual void construct(const FileReadDescriptorRep& other) = 0;
  // Reads a data stream; such a descriptor is never closed, reopened or copied.
  virtual void construct(DataStreamInterface* stream, ImageFormatCodec* codec) = 0;
  // Reads the file with that codec; a null resolver means the session's.
  virtual void construct(const FileSpecifier& file, ImageFormatCodec* codec,
                         RelatedFileResolver* resolver) = 0;
  // The session chooses the codec.
  virtual void construct(const FileSpecifier& file, RelatedFileResolver* resolver) = 0;
  virtual void open() = 0;
  // Releases the read file and the frame; the model and the frame index stay.
  virtual void close() = 0;
  // A copy of the specifier received (empty for a stream).
  virtual void getFileSpecifier(FileSpecifier& out) = 0;
  // The size as stored in the file.
  virtual void getFrameSize(Size& out) = 0;
  // OrientationCode of the frame.
  virtual int getOrientation() = 0;
  // The size after orientation: width and height exchanged for codes 4 to 7.
  virtual void getSize(Size& out) = 0;
  // Owned by the descriptor; the same object for as long as the frame stays.
  virtual const DataModel* getDataModel() = 0;
  virtual ImageFormatCodec* getCodec() = 0;
  virtual int getFrameCount() = 0;
  virtual int getFrameIndex() = 0;
  // False, with the open frame kept, when the file has no such frame.
  virtual bool openFrame(int index) = 0;
  // 5 reading a stream; 2 the frame can sub-sample; 1 it reads tiles directly; else 0.
  virtual int getReadCapability() = 0;
  // The frame's properties; the caller owns every object these three return.
  virtual FormatCodecPropertySetIterator* getProperties() = 0;
  virtual FormatCodecPropertyInterface* getProperty(const StringBuffer& name) = 0;
  // kind: PropertyKind.
  virtual FormatCodecPropertyInterface* getPropertyByKind(int kind) = 0;
  // The whole frame's rows as the codec delivers them.
  virtual RowProviderInterface* createRowProvider() = 0;
  // The frame scaled by scale (kernel: ResampleKernel, 0 nearest neighbour)
  // and turned upright by its orientation.
  virtual RowProviderInterface* createScaledRowProvider(const double& scale, int kernel) = 0;
  virtual int getFileCount() = 0;
  virtual void getFileSpecifierAt(FileSpecifier& out, int index) = 0;
  virtual ~FileReadDescriptorRep();
};

}  // namespace Oxel
