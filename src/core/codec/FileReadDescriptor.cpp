/*
 * Provides the public handle for reading an image file, forwarding its queries to a representation
 * object that it owns. Every constructor creates that object through makeRep and binds it to a
 * file, a stream or another handle. The static identify and check need no handle: they resolve the
 * file description and then ask a codec or the session's codec search.
 */
#include "oxel/FileReadDescriptor.h"

#include <memory>

#include "core/codec/FileReadDescriptorImp.h"
#include "oxel/FileSpecifier.h"
#include "oxel/ImageFormatCodec.h"

namespace Oxel {

FileReadDescriptorRep::~FileReadDescriptorRep() = default;

namespace {

// A new implementation bound by bind; deleted again when binding throws.
template <class Bind>
FileReadDescriptorRep* makeRep(Bind bind) {
  // The unique_ptr matters because the handle's destructor does not run when its constructor
  // throws, so nothing else would delete the object.
  std::unique_ptr<FileReadDescriptorImp> rep(new FileReadDescriptorImp());
  bind(*rep);
  return rep.release();
}

}  // namespace

FileReadDescriptor::FileReadDescriptor(const FileSpecifier& file)
    : rep_(makeRep([&](FileReadDescriptorRep& rep) { rep.construct(file, nullptr); })) {}

FileReadDescriptor::FileReadDescriptor(const FileSpecifier& file, ImageFormatCodec* codec)
    : rep_(makeRep([&](FileReadDescriptorRep& rep) { rep.construct(file, codec, nullptr); })) {}

FileReadDescriptor::FileReadDescriptor(DataStreamInterface* stream, ImageFormatCodec* codec)
    : rep_(makeRep([&](FileReadDescriptorRep& rep) { rep.construct(stream, codec); })) {}

// The copy gets a representation of its own, bound from the other one, so both destructors can
// delete what they hold.
FileReadDescriptor::FileReadDescriptor(const FileReadDescriptor& other)
    : rep_(makeRep([&](FileReadDescriptorRep& rep) { rep.construct(*other.rep_); })) {}

FileReadDescriptor::~FileReadDescriptor() { delete rep_; }

IdentifyResult FileReadDescriptor::identify(const FileSpecifier& file, ImageFormatCodec** out) {
  // Cleared first, so the caller finds null on the early return for an empty name.
  if (out) *out = nullptr;
  if (file.getName().isEmpty()) return IdentifyResultNotThisFormat;
  return FileReadDescriptorImp::sessionFindCodec(
      FileReadDescriptorImp::resolveDescription(file, FileReadDescriptorImp::kAnyComponentCount,
                                                nullptr),
      out);
}

IdentifyResult FileReadDescriptor::check(const FileSpecifier& file, ImageFormatCodec* codec) {
  // A description of two or more components is the codec's to read whole.
  const FileSpecifier checked = FileReadDescriptorImp::resolveDescription(file, 1, nullptr);
  // A given codec is asked directly; with null the session's codecs are searched and the match
  // itself is not reported.
  if (codec) return codec->identify(checked, FileReadDescriptorImp::sessionResolver());
  return FileReadDescriptorImp::sessionFindCodec(checked, nullptr);
}

// Leaves the representation object in place; the destructor deletes it.
void FileReadDescriptor::close() const { rep_->close(); }

ImageFormatCodec* FileReadDescriptor::getCodec() const { return rep_->getCodec(); }

int FileReadDescriptor::getReadCapability() const { return rep_->getReadCapability(); }

void FileReadDescriptor::getFrameSize(Size& out) const { rep_->getFrameSize(out); }

const DataModel* FileReadDescriptor::getDataModel() const { return rep_->getDataModel(); }

FormatCodecPropertyInterface* FileReadDescriptor::getPropertyByKind(int kind) const {
  return rep_->getPropertyByKind(kind);
}

RowProviderInterface* FileReadDescriptor::createRowProvider() const {
  return rep_->createRowProvider();
}

FormatCodecPropertySetIterator* FileReadDescriptor::getProperties() const {
  return rep_->getProperties();
}

// The pointer is borrowed: the handle still owns it, so it must not be deleted or used after the
// handle is gone.
FileReadDescriptorRep* getHandleImp(const FileReadDescriptor& handle) { return handle.rep_; }

}  // namespace Oxel
