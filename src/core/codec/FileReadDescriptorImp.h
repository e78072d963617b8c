#pragma once

#include <cstdint>

#include "oxel/CodecTypes.h"
#include "oxel/FileReadDescriptorRep.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"

struct Offset;

namespace Oxel {

class ReadImageFileFrameInterface;
class ReadImageFileInterface;
class RowIteratorInterface;

// The library's read descriptor. It owns the specifier it received, the
// codec's read file, the open frame and the frame's data model; the codec
// stays the caller's. Errors are FileDescriptorException with these texts and
// codes:
//   "FileReadDescriptorImp::construct" 0  the codec says the file is not its format
//   "FileReadDescriptorImp::construct" 1  a variant the codec cannot read, a codec
//       without streams for a stream, or a codec that gives no read file, frame or
//       row iterator for the source
//   "FileReadDescriptorImp::construct" 4  no codec, or an empty name
//   "FileReadDescriptor::FileReadDescriptor" 3  a descriptor that cannot be copied,
//       a frame whose pixels have no model (16-bit RGB without sample format 7 or
//       with an unknown layout, a palette without entries), a frame whose rows are
//       too wide, a frame that cannot deliver the region or sub-sampled rows
//       asked for, or a scale that is not a finite number
class FileReadDescriptorImp : public FileReadDescriptorRep, public HeapOperators {
 public:
  FileReadDescriptorImp();
  ~FileReadDescriptorImp() override;
  FileReadDescriptorImp(const FileReadDescriptorImp&) = delete;
  FileReadDescriptorImp& operator=(const FileReadDescriptorImp&) = delete;

  void construct(const FileReadDescriptorRep& other) override;
  void construct(DataStreamInterface* stream, ImageFormatCodec* codec) override;
  void construct(const FileSpecifier& file, ImageFormatCodec* codec,
                 RelatedFileResolver* resolver) override;
  void construct(const FileSpecifier& file, RelatedFileResolver* resolver) override;
  void open() override;
  // Does nothing for a descriptor reading a stream, which cannot be reopened.
  void close() override;
  void getFileSpecifier(FileSpecifier& out) override;
  void getFrameSize(Size& out) override;
  int getOrientation() override;
  void getSize(Size& out) override;
  const DataModel* getDataModel() override;
  ImageFormatCodec* getCodec() override;
  int getFrameCount() override;
  int getFrameIndex() override;
  bool openFrame(int index) override;
  int getReadCapability() override;
  FormatCodecPropertySetIterator* getProperties() override;
  FormatCodecPropertyInterface* getProperty(const StringBuffer& name) override;
  FormatCodecPropertyInterface* getPropertyByKind(int kind) override;
  RowProviderInterface* createRowProvider() override;
  // The product of the scale and each stored side, truncated, clamped to
  // 1 .. 0x7FFF80, is the target size.
  RowProviderInterface* createScaledRowProvider(const double& scale, int kernel) override;
  int getFileCount() override;
  // An empty specifier for an index outside the read file's count.
  void getFileSpecifierAt(FileSpecifier& out, int index) override;

  // kind 0: true; 1, 2, 3: the frame offers FrameAccess 1, 3, 2; 4: the codec
  // supports PropertyKind 5; any other kind: false.
  bool hasCapability(int kind);
  // The rows of the region of that size at origin.
  RowProviderInterface* createSubRegionRowProvider(Size size, Offset origin);
  // The region of size full at origin, delivered at the sampled size.
  RowProviderInterface* createSubSampledRowProvider(Size full, Offset origin, Size sampled);
  // The frame's SubSamplingInterface answer; false without that mix-in.
  bool getSubSampledSize(const Size* full, const Size* wanted, Size* achievable,
                         Size* toRequest);
  ReadImageFileFrameInterface* getFrame();
  bool isFromStream() const { return fromStream_; }

  // For an XML image description with at most maxComponents components, the
  // file of its component 0, whose frame attribute goes to *frame (when not
  // null); a path, or any other description, as it is.
  static FileSpecifier resolveDescription(const FileSpecifier& file, int maxComponents,
                                          int* frame);
  static constexpr int kAnyComponentCount = 0x7FFFFFFF;

  // The session's related-file resolver; null without a session or resolver.
  static RelatedFileResolver* sessionResolver();
  // The session's codec for the specifier as it is (*out when not null; null
  // when none) and its answer; IdentifyResultNotThisFormat without a session.
  static IdentifyResult sessionFindCodec(const FileSpecifier& file, ImageFormatCodec** out);

 private:
  // Opens the read file and the frame when either is missing; the model stays.
  void ensureOpen();
  // The codec's read file of the source, through the resolver when there is
  // one; code 1 when the codec gives none.
  void openReadFile(RelatedFileResolver* resolver);
  // Opens frame index of the read file and, when it opens, builds its model
  // and puts both in place of the previous ones; false when it does not open.
  bool replaceFrame(int index);
  // The frame's new row iterator, never null.
  RowIteratorInterface* newRowIterator();
  // A provider over the iterator (taken), with a clone of the model.
  RowProviderInterface* wrapRows(RowIteratorInterface* iterator);

  FileSpecifier* specifier_ = nullptr;
  ImageFormatCodec* codec_ = nullptr;
  ReadImageFileInterface* readFile_ = nullptr;
  ReadImageFileFrameInterface* frame_ = nullptr;
  DataModel* model_ = nullptr;
  std::int32_t frameIndex_ = -1;
  bool fromStream_ = false;
  // The specifier handed to the codec: the received one, or the file of the
  // description's component 0. Reopening uses it, so it reads the same file.
  FileSpecifier source_;
};

}  // namespace Oxel
