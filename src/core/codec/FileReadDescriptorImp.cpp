/*
 * Reads an image file or stream through a codec, holding one read file, one open frame and that
 * frame's data model. A construct call picks the codec and the source, then opens a frame; after
 * that, the methods that need the frame go through ensureOpen, which reopens whatever close
 * released. Moving to another frame goes through replaceFrame, which swaps frame, model and index
 * together. Row delivery starts from the frame's row iterator, which is set to a region or sampled
 * size if asked for and then wrapped with a clone of the model; scaled reads build on these
 * providers.
 */
#include "core/codec/FileReadDescriptorImp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/ImageDescriptionFile.h"
#include "core/codec/ReadRowProviderImp.h"
#include "core/codec/ScaledReadRows.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/OXELSession.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbModel5b.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/SubSamplingInterface.h"

namespace Oxel {

namespace {

constexpr const char* kConstruct = "FileReadDescriptorImp::construct";
constexpr const char* kDescriptor = "FileReadDescriptor::FileReadDescriptor";

// Codes of FileDescriptorException.
constexpr int kNotThisFormat = 0;
constexpr int kUnreadable = 1;
constexpr int kRefused = 3;
constexpr int kNoCodec = 4;

// The largest side a scaled read produces, the tiled image's limit.
constexpr int kMaxScaledSide = 0x7FFF80;

// Because this does not return, the switch cases and null checks that call it need no break or
// return after it.
[[noreturn]] void fail(const char* message, int code) {
  raise<FileDescriptorException>(message, code);
}

// The data model of a frame's pixels.
DataModel* buildFrameModel(ReadImageFileFrameInterface& frame) {
  const int bits = frame.getBitsPerPixel();
  switch (frame.getDataModelType()) {
    case DataModelTypeRgb: return new RgbModel(bits);
    case DataModelTypePalette: {
      // A frame may report more entries than the model takes: 300 becomes 256 entries and a buffer
      // of 3 x 256 = 768 bytes. Zero or fewer is refused before a size is computed from it.
      const int count = frame.getPaletteSize();
      if (count <= 0) fail(kDescriptor, kRefused);
      const int entries = std::min(count, 256);
      // Zero-filled, so that an entry getPalette does not write comes out black instead of
      // undefined. The triples carry no alpha; each colour gets 255 below.
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(3 * entries), 0);
      frame.getPalette(entries, bytes.data());
      std::vector<RgbaColor> colors(static_cast<std::size_t>(entries));
      for (int i = 0; i < entries; ++i)
        colors[static_cast<std::size_t>(i)] =
            RgbaColor(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2], 255);
      return new RgbPaletteModel(bits, entries, colors.data());
    }
    case DataModelTypeGray: return new RgbGrayModel();
    case DataModelTypeBitonal: return new BitonalModel();
    case DataModelTypeRgb5b: {
      if (frame.getSampleFormat() != SampleFormatPacked5Bit) fail(kDescriptor, kRefused);
      const PackedLayout layout = frame.getPackedLayout();
      if (layout != PackedLayout555 && layout != PackedLayout565) fail(kDescriptor, kRefused);
      return new RgbModel5b(PixelTypeBgr, layout);
    }
    default: return new DataModel(frame.getSampleFormat(), frame.getDataType(), bits);
  }
}

// trunc(scale x side), clamped to 1 .. kMaxScaledSide.
int scaledSide(double scale, int side) {
  const double product = scale * side;
  // Written as a negation so that a NaN product also ends here. A scale of 0.001 on a side of 300
  // gives 0.3 and so 1; zero and negative scales give 1 too.
  if (!(product >= 1.0)) return 1;
  // Tested before the cast, since converting a double outside the range of int is undefined. Below
  // the limit the fraction is dropped: 0.25 x 1001 = 250.25 gives 250.
  if (product >= kMaxScaledSide) return kMaxScaledSide;
  return static_cast<int>(product);
}

}  // namespace

RelatedFileResolver* FileReadDescriptorImp::sessionResolver() {
  OXELSession* session = OXELSession::getInstance();
  return session ? session->getRelatedFileResolver() : nullptr;
}

IdentifyResult FileReadDescriptorImp::sessionFindCodec(const FileSpecifier& file,
                                                       ImageFormatCodec** out) {
  // Cleared first, so that the caller sees null on the early return without a session as well.
  if (out) *out = nullptr;
  OXELSession* session = OXELSession::getInstance();
  if (!session) return IdentifyResultNotThisFormat;
  ImageFormatCodec* found = nullptr;
  const IdentifyResult result = session->findCodec(file, &found);
  if (out) *out = found;
  return result;
}

FileSpecifier FileReadDescriptorImp::resolveDescription(const FileSpecifier& file,
                                                        int maxComponents, int* frame) {
  if (file.getKind() != FileSpecifierDescription) return file;
  int count = 0;
  int componentFrame = 0;
  FileSpecifier component;
  // A description with more components than allowed is returned as it is and *frame is not
  // written, so the caller must give its frame variable a start value. With a limit of 1, a
  // description of three components stays a description.
  if (describedImageFile(file, count, component, componentFrame) && count <= maxComponents) {
    if (frame) *frame = componentFrame;
    return component;
  }
  return file;
}

FileReadDescriptorImp::FileReadDescriptorImp() = default;

// The frame came from the read file, so it is deleted before it. The codec is left alone because
// it is not owned. A construct that raised halfway leaves the remaining pointers null, which
// delete accepts.
FileReadDescriptorImp::~FileReadDescriptorImp() {
  delete model_;
  delete specifier_;
  delete frame_;
  delete readFile_;
}

// ---- construction -----------------------------------------------------------------

void FileReadDescriptorImp::construct(const FileReadDescriptorRep& other) {
  const auto* source = dynamic_cast<const FileReadDescriptorImp*>(&other);
  // A stream source is refused here, before anything is copied.
  if (!source || source->fromStream_) fail(kDescriptor, kRefused);
  specifier_ = new FileSpecifier(source->specifier_ ? *source->specifier_ : FileSpecifier());
  source_ = source->source_;
  codec_ = source->codec_;
  // Set before the branch below, because ensureOpen opens the frame with this index when the
  // source descriptor is closed.
  frameIndex_ = source->frameIndex_;
  if (!codec_) fail(kConstruct, kNoCodec);
  if (source->readFile_) {
    // An open source gets its own second read file from the codec, so that closing or deleting one
    // descriptor does not take the other's file away.
    readFile_ = codec_->reopenReadFile(*source->readFile_);
    if (!readFile_) fail(kConstruct, kUnreadable);
    if (!replaceFrame(source->frameIndex_)) fail(kConstruct, kUnreadable);
  } else {
    ensureOpen();
  }
}

void FileReadDescriptorImp::construct(DataStreamInterface* stream, ImageFormatCodec* codec) {
  specifier_ = new FileSpecifier();
  codec_ = codec;
  if (!codec_) fail(kConstruct, kNoCodec);
  auto* streaming = dynamic_cast<ImageFormatCodecStreamingInterface*>(codec_);
  // Both tests are needed: the codec must declare the feature and also implement the interface
  // that opens streams.
  if (!codec_->supportsFeature(CodecFeatureDataStreams) || !streaming)
    fail(kConstruct, kUnreadable);
  readFile_ = streaming->openReadFile(stream);
  if (!readFile_) fail(kConstruct, kUnreadable);
  // From here on close does nothing, so the read file stays open until the destructor and
  // ensureOpen has no need to reopen it from source_, which stays empty for a stream.
  fromStream_ = true;
  if (!replaceFrame(0)) fail(kConstruct, kUnreadable);
}

void FileReadDescriptorImp::construct(const FileSpecifier& file, ImageFormatCodec* codec,
                                      RelatedFileResolver* resolver) {
  if (file.getName().isEmpty()) fail(kConstruct, kNoCodec);
  specifier_ = new FileSpecifier(file);
  codec_ = codec;
  if (!codec_) fail(kConstruct, kNoCodec);
  if (!resolver) resolver = sessionResolver();

  int frame = 0;
  // specifier_ keeps what the caller passed, while source_ is what the codec opens. A description
  // of one component is replaced by that component's file and frame number; any other source
  // starts at frame 0.
  source_ = resolveDescription(file, 1, &frame);
  // The codec must accept the source before it is opened; the two negative answers keep separate
  // codes so that callers can tell a foreign file from an unreadable variant.
  switch (codec_->identify(source_, resolver)) {
    case IdentifyResultNotThisFormat: fail(kConstruct, kNotThisFormat);
    case IdentifyResultUnsupportedVariant: fail(kConstruct, kUnreadable);
    default: break;
  }
  openReadFile(resolver);
  if (!replaceFrame(frame)) fail(kConstruct, kUnreadable);
}

void FileReadDescriptorImp::construct(const FileSpecifier& file, RelatedFileResolver* resolver) {
  if (file.getName().isEmpty()) fail(kConstruct, kNoCodec);
  ImageFormatCodec* codec = nullptr;
  // The codec search looks at the file of component 0 however many components there are, but the
  // original specifier is passed on below. For three components, the codec found for the first
  // file is therefore asked to identify the description itself. The search result is not looked
  // at, only whether a codec came back.
  sessionFindCodec(resolveDescription(file, kAnyComponentCount, nullptr), &codec);
  if (!codec) fail(kConstruct, kNoCodec);
  construct(file, codec, resolver);
}

// ---- opening and closing ------------------------------------------------------------

void FileReadDescriptorImp::open() { ensureOpen(); }

// Raises instead of returning without a frame, so callers use readFile_, frame_ and model_
// afterwards with no null check. A reopen takes the session's resolver, not the one given to
// construct, which is not kept.
void FileReadDescriptorImp::ensureOpen() {
  if (!readFile_) {
    if (!codec_) fail(kConstruct, kNoCodec);
    openReadFile(sessionResolver());
  }
  if (!frame_) {
    // The frame that was open before the close, with the model kept, so that
    // pointers to it stay valid.
    frame_ = readFile_->openFrame(frameIndex_);
    if (!frame_) fail(kConstruct, kUnreadable);
    // Null only when no frame was opened before, as after copying a closed descriptor.
    if (!model_) model_ = buildFrameModel(*frame_);
  }
}

void FileReadDescriptorImp::openReadFile(RelatedFileResolver* resolver) {
  readFile_ = resolver ? codec_->openReadFile(source_, resolver)
                       : codec_->openReadFileNoResolver(source_);
  if (!readFile_) fail(kConstruct, kUnreadable);
}

void FileReadDescriptorImp::close() {
  if (fromStream_) return;
  // Frame first, then the file it came from. The model, codec_, source_ and frameIndex_ remain,
  // and they are what ensureOpen needs to return to the same frame. Calling this twice is
  // harmless, as both pointers are null by then.
  delete frame_;
  frame_ = nullptr;
  delete readFile_;
  readFile_ = nullptr;
}

// Opens the new frame and builds its model before deleting anything, so a failure, whether false
// or an exception, leaves the previous frame, model and index in use. readFile_ must be open.
bool FileReadDescriptorImp::replaceFrame(int index) {
  ReadImageFileFrameInterface* frame = readFile_->openFrame(index);
  if (!frame) return false;
  DataModel* model = nullptr;
  try {
    model = buildFrameModel(*frame);
  } catch (...) {
    delete frame;
    throw;
  }
  delete frame_;
  delete model_;
  frame_ = frame;
  model_ = model;
  frameIndex_ = index;
  return true;
}

bool FileReadDescriptorImp::openFrame(int index) {
  ensureOpen();
  // Returning early keeps the current model, so pointers from getDataModel survive a request for
  // the frame that is already open.
  if (index == frameIndex_) return true;
  return replaceFrame(index);
}

// ---- queries ----------------------------------------------------------------------

void FileReadDescriptorImp::getFileSpecifier(FileSpecifier& out) {
  out = specifier_ ? *specifier_ : FileSpecifier();
}

void FileReadDescriptorImp::getFrameSize(Size& out) {
  ensureOpen();
  int height = 0;
  int width = 0;
  frame_->getSize(height, width);
  out.width = width;
  out.height = height;
}

int FileReadDescriptorImp::getOrientation() {
  ensureOpen();
  return frame_->getOrientation();
}

void FileReadDescriptorImp::getSize(Size& out) {
  getFrameSize(out);
  const int orientation = frame_->getOrientation();
  // Orientations 4 to 7 exchange the sides: a stored frame 4000 wide and 3000 high is reported as
  // 3000 by 4000. getFrameSize keeps the stored sides.
  if (orientation >= 4 && orientation <= 7) std::swap(out.width, out.height);
}

// The model stays owned by the descriptor. The pointer outlives close and a reopen, but not a
// successful openFrame to a different index, which deletes the model.
const DataModel* FileReadDescriptorImp::getDataModel() {
  ensureOpen();
  return model_;
}

ImageFormatCodec* FileReadDescriptorImp::getCodec() { return codec_; }

int FileReadDescriptorImp::getFrameCount() {
  ensureOpen();
  return readFile_->getFrameCount();
}

int FileReadDescriptorImp::getFrameIndex() { return frameIndex_; }

int FileReadDescriptorImp::getReadCapability() {
  if (fromStream_) return 5;
  ensureOpen();
  // Tested before direct tiles, so a frame that offers both reports 2. A stream reports 5 whatever
  // its frame offers.
  if (dynamic_cast<SubSamplingInterface*>(frame_)) return 2;
  if (dynamic_cast<DirectTileReadInterface*>(frame_)) return 1;
  return 0;
}

FormatCodecPropertySetIterator* FileReadDescriptorImp::getProperties() {
  ensureOpen();
  return frame_->getProperties();
}

FormatCodecPropertyInterface* FileReadDescriptorImp::getProperty(const StringBuffer& name) {
  ensureOpen();
  return frame_->getPropertyByName(name);
}

FormatCodecPropertyInterface* FileReadDescriptorImp::getPropertyByKind(int kind) {
  ensureOpen();
  return frame_->getProperty(kind);
}

int FileReadDescriptorImp::getFileCount() {
  ensureOpen();
  return readFile_->getFileCount();
}

void FileReadDescriptorImp::getFileSpecifierAt(FileSpecifier& out, int index) {
  ensureOpen();
  if (index < 0 || index >= readFile_->getFileCount()) {
    out = FileSpecifier();
    return;
  }
  out = readFile_->getFileSpecifierAt(index);
}

bool FileReadDescriptorImp::hasCapability(int kind) {
  switch (kind) {
    case 0: return true;
    case 1: ensureOpen(); return frame_->supportsAccess(FrameAccessDirectTiles);
    case 2: ensureOpen(); return frame_->supportsAccess(FrameAccessCheapRereads);
    case 3: ensureOpen(); return frame_->supportsAccess(FrameAccessSubRegions);
    // Put to the codec, not the frame, so this kind works on a closed descriptor without opening
    // it.
    case 4: return codec_ && codec_->supportsProperty(PropertyKindAlphaAssociation, nullptr);
    default: return false;
  }
}

// Borrowed: close and a change of frame both delete the object behind this pointer.
ReadImageFileFrameInterface* FileReadDescriptorImp::getFrame() {
  ensureOpen();
  return frame_;
}

bool FileReadDescriptorImp::getSubSampledSize(const Size* full, const Size* wanted,
                                              Size* achievable, Size* toRequest) {
  ensureOpen();
  auto* sampling = dynamic_cast<SubSamplingInterface*>(frame_);
  if (!sampling || !full || !wanted || !achievable || !toRequest) return false;
  return sampling->getSubSampledSize(full, wanted, achievable, toRequest);
}

// ---- rows -------------------------------------------------------------------------

RowIteratorInterface* FileReadDescriptorImp::newRowIterator() {
  ensureOpen();
  RowIteratorInterface* iterator = frame_->createRowIterator();
  if (!iterator) fail(kConstruct, kUnreadable);
  return iterator;
}

RowProviderInterface* FileReadDescriptorImp::wrapRows(RowIteratorInterface* iterator) {
  // Takes the iterator at once, so that the refusal below, or a clone that throws, deletes it. The
  // provider gets its own model because model_ is deleted when another frame is opened.
  std::unique_ptr<RowIteratorInterface> rows(iterator);
  if (rows->getNumColumns() > ReadRowProviderImp::kMaxColumns) fail(kDescriptor, kRefused);
  std::unique_ptr<DataModel> model(model_->clone());
  // The provider is allocated before either object is handed over.
  return new ReadRowProviderImp(rows.release(), model.release());
}

RowProviderInterface* FileReadDescriptorImp::createRowProvider() {
  return wrapRows(newRowIterator());
}

RowProviderInterface* FileReadDescriptorImp::createSubRegionRowProvider(Size size, Offset origin) {
  // Deleted again when the iterator is of another kind or refuses the region.
  std::unique_ptr<RowIteratorInterface> iterator(newRowIterator());
  auto* region = dynamic_cast<SubRegionRowIteratorInterface*>(iterator.get());
  if (!region) fail(kDescriptor, kRefused);
  Offset end;
  computeBoxCorner(end, origin, size);
  // These setters take the row first, so y comes before x. The region is set before wrapRows asks
  // the iterator for its column count.
  region->setRegionStart(origin.y, origin.x);
  region->setRegionEnd(end.y, end.x);
  return wrapRows(iterator.release());
}

RowProviderInterface* FileReadDescriptorImp::createSubSampledRowProvider(Size full, Offset origin,
                                                                         Size sampled) {
  std::unique_ptr<RowIteratorInterface> iterator(newRowIterator());
  auto* sampling = dynamic_cast<SubSamplingRowIteratorInterface*>(iterator.get());
  if (!sampling) fail(kDescriptor, kRefused);
  Offset end;
  computeBoxCorner(end, origin, full);
  // The region is given in stored pixels through full, and the sampled size says how large it is
  // to come out.
  sampling->setSampledSize(&sampled);
  sampling->setRegionStart(origin.y, origin.x);
  sampling->setRegionEnd(end.y, end.x);
  return wrapRows(iterator.release());
}

// The target is computed from the stored sides, before orientation: 4000 x 3000 at 0.25 aims for
// 1000 x 750. Sub-sampling in the codec is tried first, to have fewer rows to scale, and the full
// frame is the fallback.
RowProviderInterface* FileReadDescriptorImp::createScaledRowProvider(const double& scale,
                                                                     int kernel) {
  if (!std::isfinite(scale)) fail(kDescriptor, kRefused);
  Size stored;
  getFrameSize(stored);
  Size target;
  target.width = scaledSide(scale, stored.width);
  target.height = scaledSide(scale, stored.height);

  RowProviderInterface* rows = nullptr;
  Size achievable;
  Size request;
  if (getSubSampledSize(&stored, &target, &achievable, &request)) {
    const Offset origin;
    // When the codec can reach the target exactly, it is asked for that. Otherwise its suggested
    // request is used, but only if both sides lie between 1 and the stored side; a request outside
    // that range leaves rows null and the whole frame is read.
    if (achievable == target)
      rows = createSubSampledRowProvider(stored, origin, target);
    else if (request.width >= 1 && request.height >= 1 && request.width <= stored.width &&
             request.height <= stored.height)
      rows = createSubSampledRowProvider(stored, origin, request);
  }
  if (!rows) rows = createRowProvider();
  // This step runs in each case, since it also receives the orientation, which the providers above
  // have not taken into account.
  return transformScaledReadRows(rows, target, kernel, frame_->getOrientation());
}

}  // namespace Oxel
