/*
 * Keeps an image as a grid of square tiles held by paging systems, and lets it be built blank,
 * from rows, from a file or as a copy that shares tiles. Each construction settles the tile size,
 * fills the tile table and sets the matching geometry; a file may be read at once or left behind
 * the tiles until they are touched. Reads and pastes first flush the open contexts, so that the
 * tiles hold their pending writes. Pasted rows are converted to the image's model, clipped and
 * passed to a decomposer job. Tile writes mark the image modified, change the table and then tell
 * the reactors, in that order.
 */
#include "core/image/TiledImage.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/base/SessionServices.h"
#include "core/codec/FileReadDescriptorImp.h"
#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "core/image/ImageContextImp.h"
#include "core/image/PasteHelpers.h"
#include "core/image/RowComposer.h"
#include "core/image/TiledImageDecomposer.h"
#include "oxel/ColorModelInterface.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/ImageContext.h"
#include "oxel/ImageReactorInterface.h"
#include "oxel/Locks.h"
#include "oxel/OXELSession.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/RowProviderInterface.h"
#include "oxel/RunTimeInterface.h"
#include "runtime/SlotTableGuard.h"

namespace Oxel {
namespace {

constexpr const char* kConstruct = "TiledImage::construct";
// The largest width or height accepted from a file: 8,388,480 pixels, which is 65,535 tiles of
// side 128.
constexpr int kMaxFileSide = 0x7FFF80;
// An image must have more pixels than this to be delay-loaded: 1024 x 1024 is exactly 1,048,576
// and is still read in full.
constexpr std::int64_t kDelayLoadPixels = 0x100000;

[[noreturn]] void failConstruction(int code) { raise<ImageConstructionException>(kConstruct, code); }

int sideOf(TileSizeCode code) {
  int side = 0, unused = 0;
  tileSizeForCode(code, &side, &unused);
  return side;
}

// Both codes leave the choice to chooseTileSize. Any other code has to be allowed by the data
// model, or the construction fails with code 0.
bool isAutomatic(TileSizeCode code) { return code == 5 || code == 6; }

// For work that cannot go on without a session: its absence is reported as a construction failure.
// detachFromFile asks for the session itself, because there a missing one just means nothing to
// do.
OXELSession& session() {
  OXELSession* s = OXELSession::getInstance();
  if (!s) failConstruction(5);
  return *s;
}

// The descriptor keeps ownership, so the reference is good only as long as the descriptor.
// readOriented uses this too and can therefore raise a construction exception.
FileReadDescriptorImp& impOf(const FileReadDescriptor& d) {
  auto* imp = dynamic_cast<FileReadDescriptorImp*>(getHandleImp(d));
  if (!imp) failConstruction(5);
  return *imp;
}


// The source pixel (column, row) that an oriented write with the code puts on
// the image pixel p of a footprint at origin.
Offset sourcePixelOf(OrientationCode code, const Size& source, const Offset& origin,
                     const Offset& p) {
  // Codes 4 to 7 swap the axes, so dy runs along the source's width. With code 5, a 10 x 4 source
  // and origin (0,0), image pixel (1,2) comes from source pixel (2, 4-1-1) = (2,2). The default
  // case is code 7, as the caller has already refused codes outside 0 to 7.
  const int w = source.width, h = source.height;
  const int dx = p.x - origin.x, dy = p.y - origin.y;
  switch (code) {
    case 0: return Offset{dx, dy};
    case 1: return Offset{w - 1 - dx, dy};
    case 2: return Offset{dx, h - 1 - dy};
    case 3: return Offset{w - 1 - dx, h - 1 - dy};
    case 4: return Offset{dy, dx};
    case 5: return Offset{dy, h - 1 - dx};
    case 6: return Offset{w - 1 - dy, dx};
    default: return Offset{w - 1 - dy, h - 1 - dx};
  }
}

}  // namespace

// The atomic counter gives each caller a different number, also across threads. Copies take over
// the number of their source, which is how detachIfSameSource finds the images that share one
// origin.
std::int64_t TiledImage::newSourceIdentity() {
  static std::atomic<std::int64_t> next{1};
  return next++;
}

TiledImage::TiledImage() {
  reactors_.ensureLock();
  contexts_.ensureLock();
  imageLock_ = currentRunTime().createReadWriteLock();
  // The lock is a raw pointer owned by the image and deleted in the destructor. Refusing a null
  // one here lets the other methods use it unchecked.
  if (!imageLock_) throw std::bad_alloc();
}

TiledImage::~TiledImage() {
  // A copy being made from this image finishes first.
  imageLock_->lockWrite(-1);
  // Contexts still alive let go of the image (and their reactors with it).
  ImageContextImp::detachAll(contexts_);
  model_.reset();
  // Tile entries shared with copies survive this: the table only gives up its own share of them.
  tiles_.destroy();
  descriptor_.reset();
  imageLock_->unlockWrite();
  delete imageLock_;
}

// ---- tile size ----------------------------------------------------------------------

TileSizeCode TiledImage::chooseTileSize(int width, int height, const DataModel& model) {
  // Starts from the model's own code and looks for a side that wastes little at the right edge,
  // then for a smaller one if the image is low. Widths above 2048 skip the first step.
  auto allowed = [&](int code) { return model.isTileSizeAllowed(static_cast<TileSizeCode>(code)); };
  int c = model.getTileSizeCode();
  if (width <= 2048) {
    if (allowed(1))
      c = 1;
    else if (allowed(2))
      c = 2;
    if (width <= 1024 && allowed(0)) {
      // Compares the unused columns right of the image. Width 130 leaves 62 with side 64 and 126
      // with side 128, so 64 wins; width 100 leaves 28 with both, so 128 stays. An exact multiple
      // counts as a whole spare tile: width 128 gives 64 against 128, and 64 wins.
      const int waste64 = 64 * (width / 64 + 1) - width;
      const int wasteC = c == 1 ? 128 * (width / 128 + 1) - width : 64;
      if (waste64 < wasteC) c = 0;
    }
  }
  if (height <= 64 && allowed(0)) return TileSize64;
  // An image higher than half a tile keeps the side found so far; only lower ones go on to look
  // for a smaller tile.
  if (height > sideOf(static_cast<TileSizeCode>(c)) / 2) return static_cast<TileSizeCode>(c);
  // Turns the height into a wanted side. Height 100 gives (99 / 64) * 128 = 128; height 200 gives
  // 3 * 128 = 384, which the tests below round up to 512.
  const int s = ((height - 1) / 64) * 128;
  if (s <= 64 && allowed(0)) return TileSize64;
  if (s <= 128 && allowed(1)) return TileSize128;
  if (s <= 256 && allowed(2)) return TileSize256;
  if (s <= 512 && allowed(3)) return TileSize512;
  return static_cast<TileSizeCode>(c);
}

void TiledImage::setTileGeometry(TileSizeCode code) {
  tileWidth_ = tileHeight_ = sideOf(code);
  // Needs model_ to be set already. Multiplying before dividing keeps types below 8 bits exact: a
  // 1-bit tile of side 128 has 1 * 128 / 8 = 16 bytes a row and 2048 in all.
  tileRowBytes_ = bitsPerPixelForDataType(model_->getDataType()) * tileWidth_ / 8;
  tileBytes_ = tileHeight_ * tileRowBytes_;
}

// ---- constructions --------------------------------------------------------------------

void TiledImage::constructBlank(const Size& size, const DataModel& model, PixelValue clearColor,
                                TileSizeCode tileSize, bool locked) {
  // All argument checks come before the first change to a member, so a refused call leaves the
  // image as it was.
  if (size.width < 1 || size.height < 1) failConstruction(2);
  if (isAutomatic(tileSize))
    tileSize = chooseTileSize(size.width, size.height, model);
  else if (!model.isTileSizeAllowed(tileSize))
    failConstruction(0);
  if (clearColor.tag != model.getPixelType()) failConstruction(1);
  sourceIdentity_ = newSourceIdentity();
  size_ = size;
  model_.reset(model.clone());
  clearColor_ = clearColor;
  if (locked)
    tiles_.createBlank(size.width, size.height, tileSize, model.getDataType());
  else
    tiles_.createBlankUnlocked(size.width, size.height, tileSize, model.getDataType());
  setTileGeometry(tileSize);
  tileSource_ = session().getPageVolume();
  // Set last: if creating the tiles throws, the image does not pass as constructed.
  constructed_ = true;
}

void TiledImage::construct(const Size& size, const DataModel& model, PixelValue clearColor,
                           TileSizeCode tileSize) {
  constructBlank(size, model, clearColor, tileSize, true);
}

void TiledImage::constructTemporary(const Size& size, const DataModel& model,
                                    PixelValue clearColor, TileSizeCode tileSize) {
  constructBlank(size, model, clearColor, tileSize, false);
  // The table has no tile locks, so reads must not try to take them. lockingFixed_ keeps
  // disableTileLocking from switching them on again later.
  tileLocking_ = false;
  lockingFixed_ = true;
}

void TiledImage::construct(void*, int, int, const Size&, const DataModel&) {}

void TiledImage::construct(RowProviderInterface* source, OrientationCode orientation,
                           TileSizeCode tileSize) {
  // Owns the provider from the start, so each failure below also frees it.
  std::unique_ptr<RowProviderInterface> owned(source);
  sourceIdentity_ = newSourceIdentity();
  const DataModel* m = source ? source->getDataModel() : nullptr;
  if (!m) failConstruction(5);
  Size sourceSize;
  source->getSize(sourceSize);
  // An empty source takes the model's own code, since chooseTileSize expects sides of at least 1.
  // The size itself is refused only afterwards, so a forbidden tile size (code 0) is reported
  // before an empty source (code 2).
  if (isAutomatic(tileSize))
    tileSize = sourceSize.width >= 1 && sourceSize.height >= 1
                   ? chooseTileSize(sourceSize.width, sourceSize.height, *m)
                   : m->getTileSizeCode();
  else if (!m->isTileSizeAllowed(tileSize))
    failConstruction(0);
  if (sourceSize.width < 1 || sourceSize.height < 1) failConstruction(2);
  if (orientation < 0 || orientation > 7) failConstruction(5);
  model_.reset(m->clone());
  clearColor_ = PixelValue(model_->getPixelType());
  // Orientations from 4 up turn the image on its side: a 300 x 200 source makes a 200 x 300 image.
  size_ = orientation >= 4 ? Size{sourceSize.height, sourceSize.width} : sourceSize;
  tiles_.createBlank(size_.width, size_.height, tileSize, model_->getDataType());
  setTileGeometry(tileSize);
  tileSource_ = session().getPageVolume();
  constructed_ = true;
  // Blank tiles already read as the zero clear colour: a bitonal column
  // write skips its zero pixels.
  const bool skipZeros = orientation >= 4 && model_->getDataModelType() == DataModelTypeBitonal;
  // Ownership of the provider passes to the job. The pixels arrive only when it runs, after grid
  // and geometry are in place.
  std::unique_ptr<TiledImageDecomposer> job(
      createOrientedDecomposer(*this, owned.release(), Offset{0, 0}, orientation, skipZeros,
                               clearColor_));
  job->run();
}

void TiledImage::construct(const FileReadDescriptor& file, TileSizeCode tileSize) {
  sourceIdentity_ = newSourceIdentity();
  descriptor_.reset();
  const DataModel* m = file.getDataModel();
  if (!m) failConstruction(5);
  if (!isAutomatic(tileSize) && !m->isTileSizeAllowed(tileSize)) failConstruction(0);
  Size frameSize;
  file.getFrameSize(frameSize);
  if (frameSize.width < 1 || frameSize.height < 1 || frameSize.width > kMaxFileSide ||
      frameSize.height > kMaxFileSide)
    failConstruction(2);
  // Remembered because tileSize is overwritten next, and the delay-load branch may enlarge the
  // tiles only if the caller left the size open.
  const bool automatic = isAutomatic(tileSize);
  if (automatic) tileSize = chooseTileSize(frameSize.width, frameSize.height, *m);

  FileReadDescriptorImp& source = impOf(file);
  ReadImageFileFrameInterface* frame = source.getFrame();
  if (!frame) failConstruction(5);
  // A turned frame, like a stream below, is read completely as rows. Both branches return before
  // descriptor_ is set, so such an image has no file to go back to.
  if (frame->getOrientation() != 0) {
    construct(file.createRowProvider(), frame->getOrientation(), tileSize);
    return;
  }
  if (source.isFromStream()) {
    construct(file.createRowProvider(), 0, tileSize);
    return;
  }

  // The image keeps its own copy, so the caller's descriptor may go away. From here on,
  // capabilities are asked of the copy.
  descriptor_ = std::make_unique<FileReadDescriptor>(file);
  descriptor_->getFrameSize(size_);
  FileReadDescriptorImp& copy = impOf(*descriptor_);
  OXELSession& s = session();

  // Direct read: tiles of the file's own side straight from the file.
  if (s.isDirectReadEnabled() && copy.hasCapability(1)) {
    auto* direct = dynamic_cast<DirectTileReadInterface*>(copy.getFrame());
    // The file's tile side must equal the chosen one: a file tiled at 256 with a choice of 128
    // falls through to delay load or full read.
    if (direct && direct->getTileSize(0) == sideOf(tileSize)) {
      model_.reset(m->clone());
      DirectReadPagingSystem* system = s.getDirectReadPagingSystem();
      if (!system) failConstruction(5);
      const PageSetHandle set =
          system->createFilePageSet(*descriptor_, tileSize, size_, model_->getDataType());
      if (system->isInvalidHandle(set)) failConstruction(5);
      tiles_.createOverPagingSystem(size_.width, size_.height, tileSize, model_->getDataType(),
                                    system, set);
      // readOriented compares this with the session's direct-read system to decide where rows come
      // from.
      tileSource_ = system;
      clearColor_ = PixelValue(model_->getPixelType());
      setTileGeometry(tileSize);
      constructed_ = true;
      // Comes last because the page set above is made from the descriptor that this call may drop.
      applyRetention();
      return;
    }
  }

  // Delay load: large images read tile by tile on first touch.
  const int pagingMode = s.getPagingMode();
  // Mode 2 rules out delay load. The product is taken in 64 bits, since 50,000 x 50,000 pixels
  // would overflow 32.
  if (pagingMode != 2 &&
      static_cast<std::int64_t>(size_.width) * size_.height > kDelayLoadPixels &&
      copy.hasCapability(3)) {
    // Capability 2 is the one readOriented asks for before it requests a sub-region from the file.
    // With it, tiles grow to 512 if the model allows, but a size named by the caller is kept.
    if (copy.hasCapability(2) && automatic && m->isTileSizeAllowed(TileSize512))
      tileSize = TileSize512;
    model_.reset(m->clone());
    clearColor_ = PixelValue(model_->getPixelType());
    setTileGeometry(tileSize);
    // True only when capability 2 is missing and the paging mode is not 1; either condition alone
    // keeps it false.
    const bool storeInVolume = !copy.hasCapability(2) && pagingMode != 1;
    DelayLoadPageSystem* system = s.getDelayLoadPageSystem();
    if (!system) failConstruction(5);
    const PageSetHandle set = system->createFilePageSet(*descriptor_, tileSize, size_,
                                                        model_->getDataType(), storeInVolume);
    if (system->isInvalidHandle(set)) failConstruction(5);
    tiles_.createOverPagingSystem(size_.width, size_.height, tileSize, model_->getDataType(),
                                  system, set);
    tileSource_ = system;
    constructed_ = true;
    applyRetention();
    return;
  }

  // Full read.
  construct(file.createRowProvider(), 0, tileSize);
  applyRetention();
}

void TiledImage::applyRetention() {
  if (!descriptor_) return;
  const int mode = session().getDescriptorRetention();
  // Mode 0 drops the descriptor, mode 2 keeps it only for read capability 2, and other modes keep
  // it.
  if (mode == 0 || (mode == 2 && descriptor_->getReadCapability() != 2)) descriptor_.reset();
}

void TiledImage::construct(const ImageRep& other) {
  const auto* source = dynamic_cast<const TiledImage*>(&other);
  if (!source) failConstruction(3);
  // The destructor takes the same lock for writing, so the source cannot vanish while it is
  // copied. A lock that is not granted fails with code 4.
  if (!source->imageLock_->lockRead(0)) failConstruction(4);
  // Gives the read lock back on every way out, also when a step below throws.
  struct ReadHeld {
    ReadManyWriteOneLock* lock;
    ~ReadHeld() { lock->unlockRead(); }
  } held{source->imageLock_};
  // The shared identity makes a detach of either image reach both.
  sourceIdentity_ = source->sourceIdentity_;
  tiles_.copyFrom(source->tiles_);
  model_.reset(source->model_ ? source->model_->clone() : nullptr);
  clearColor_ = source->clearColor_;
  tileRowBytes_ = source->tileRowBytes_;
  tileBytes_ = source->tileBytes_;
  size_ = source->size_;
  tileWidth_ = source->tileWidth_;
  tileHeight_ = source->tileHeight_;
  modified_ = source->modified_.load();
  constructed_ = source->constructed_;
  tileSource_ = source->tileSource_;
  // A copy of a detached image must not read the file again either.
  detached_ = source->detached_;
  const int mode = session().getDescriptorRetention();
  if (source->descriptor_ &&
      (mode == 1 || (mode == 2 && source->descriptor_->getReadCapability() == 2)))
    descriptor_ = std::make_unique<FileReadDescriptor>(*source->descriptor_);
}

// ---- simple answers -------------------------------------------------------------------

bool TiledImage::isSameImage(const ImageRep&) const { return false; }
const Size& TiledImage::getSize() const { return size_; }

int TiledImage::getTileCount(int& tilesDown, int& tilesAcross) const {
  tiles_.getTileGrid(tilesDown, tilesAcross);
  return tilesDown * tilesAcross;
}

void TiledImage::getTileSize(Size& out) const { out = Size{tileWidth_, tileHeight_}; }
DataModel* TiledImage::getDataModel() { return model_.get(); }
FileReadDescriptor* TiledImage::getFileReadDescriptor() { return descriptor_.get(); }
const PixelValue& TiledImage::getClearColor() const { return clearColor_; }
bool TiledImage::isConstructed() const { return constructed_; }
bool TiledImage::isModified() const { return modified_; }
bool TiledImage::isStatic() const { return false; }
int TiledImage::getRegistrationId() const { return registrationId_; }
void TiledImage::setRegistrationId(int id) { registrationId_ = id; }

void TiledImage::setClearColor(PixelValue color) {
  // Checked before the change, so a colour of the wrong pixel type leaves the old one in place.
  // Blank tiles hold no pixels and take on the new colour.
  if (!model_ || color.tag != model_->getPixelType())
    raise<ImageException>("TiledImage::setClearColor", 4);
  clearColor_ = color;
}

void TiledImage::setDataModel(const DataModel& model) {
  // The stored tiles are not converted, so the new model must have the same data type; otherwise
  // the tile byte sizes would no longer fit.
  if (!model_ || !model.isDataType(model_->getDataType()))
    raise<ImageException>("TiledImage::setDataModel", 1);
  model_.reset(model.clone());
}

// Answers whether locking is off after the call, not whether the call changed it: a temporary
// image answers true even when asked to enable it. Only read locks obey the switch.
bool TiledImage::disableTileLocking(bool disable) {
  if (!lockingFixed_) tileLocking_ = !disable;
  return !tileLocking_;
}

void TiledImage::addReactor(ImageReactorInterface* reactor) {
  SlotTableGuard guard(reactors_);
  reactors_.add(reactor);
}

void TiledImage::removeReactor(ImageReactorInterface* reactor) {
  SlotTableGuard guard(reactors_);
  reactors_.remove(reactor);
}

void TiledImage::removeContext(int contextId) {
  SlotTableGuard guard(contexts_);
  contexts_.removeAt(contextId);
}

// Every context is flushed: a read-only one only drops its clean copies,
// which it reloads when next used. The table is walked under its lock.
void TiledImage::flushWritableContexts() {
  SlotTableGuard guard(contexts_);
  for (int i = 0, n = contexts_.getSlotCount(); i < n; ++i)
    if (auto* context = static_cast<ImageContextRep*>(contexts_.at(i))) context->flush();
}

// The slot index returned is the context's id, which removeContext later uses to clear the slot. A
// negative one means it could not be added.
int TiledImage::addContext(ImageContextRep* context) {
  SlotTableGuard guard(contexts_);
  return contexts_.add(context);
}

// ---- reading and writing through jobs ------------------------------------------------------

ImageContextRep* TiledImage::createContext(int accessMode, const Size& size, const Offset& origin,
                                           int tileCacheCapacity) {
  if (!regionInside(size_, size, origin))
    raise<ImageException>("Image::createContext: Region Out Of Bounds", 0);
  // Owned here until the end, so a context that cannot be registered is freed when bad_alloc is
  // thrown.
  std::unique_ptr<ThreadSafeContextImp> context(
      new ThreadSafeContextImp(*this, size, origin, accessMode, tileCacheCapacity));
  const int id = addContext(context.get());
  if (id < 0) throw std::bad_alloc();
  context->setContextId(id);
  return context.release();
}

RowProviderInterface* TiledImage::read(const Size& size, const Offset& origin) {
  return readOriented(size, origin, 0);
}

RowProviderInterface* TiledImage::readOriented(const Size& size, const Offset& origin,
                                               OrientationCode orientation) {
  if (!regionInside(size_, size, origin))
    raise<ImageException>("Image::read: Region Out Of Bounds", 0);
  if (orientation < 0 || orientation > 7) return nullptr;
  // Must precede the test of modified_, because the flush may itself write tiles and so make the
  // file's rows out of date.
  flushWritableContexts();
  if (!modified_ && !detached_ && descriptor_ && orientation == 0) {
    FileReadDescriptorImp& imp = impOf(*descriptor_);
    OXELSession* s = OXELSession::getInstance();
    const bool directSource = s && tileSource_ == static_cast<PagingSystemInterface*>(
                                                      s->getDirectReadPagingSystem());
    // With capability 2 the rows come straight from the file, except when capability 1 is also
    // there and the tiles already come from the direct-read system. In that case, and whenever the
    // outer test fails, they are composed from the tiles.
    if (imp.hasCapability(2) && (!imp.hasCapability(1) || !directSource))
      return imp.createSubRegionRowProvider(size, origin);
  }
  return createRowComposer(this, size, origin, orientation);
}

RowProviderInterface* TiledImage::convertSource(RowProviderInterface* source) {
  RowProviderInterface* converted = convertToModel(source, model_.get());
  if (!converted) raise<ImageException>("TiledImage::paste", 1);
  return converted;
}

void TiledImage::paste(RowProviderInterface* source, const Offset& origin, bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  if (!source) return;
  flushWritableContexts();
  // The provider is released before the call, so that it is never owned twice while the conversion
  // may replace it.
  owned.reset(convertSource(owned.release()));
  Offset at = origin;
  // Works on a copy of the origin, which clipping may move. A null answer means nothing falls on
  // the image, and the paste ends without marking it modified.
  owned.reset(clipToImage(size_, owned.release(), at));
  if (!owned) return;
  PixelValue key(PixelTypeData1);
  if (transparent) {
    const DataModel* m = owned->getDataModel();
    const DataModelType kind = m ? m->getDataModelType() : DataModelTypePlain;
    // An RGB source can be transparent only with 32 bits per pixel, and a bitonal one keeps the
    // caller's wish. Other kinds need transparency in their model and are wrapped in a mapper that
    // supplies the key colour.
    if (kind == DataModelTypeRgb)
      transparent = m->getBitsPerPixel() == 32;
    else if (kind != DataModelTypeBitonal) {
      transparent = m && modelHasTransparency(*m);
      if (transparent) {
        auto* mapper = new KeyColorMapper(owned.release());
        owned.reset(mapper);
        key = mapper->getKeyColor();
      }
    }
  }
  // Set before the job runs, so that a job failing halfway still keeps later reads from going back
  // to the file.
  modified_ = true;
  TiledImageTopDownRowDecomposer job(*this, owned.release(), at, false, transparent, key);
  job.run();
}

void TiledImage::blend(RowProviderInterface* source, const Offset& origin, int opacity,
                       bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  // Tested before the null source, so blending onto an image that is not RGB raises even when
  // there is nothing to blend.
  if (!model_ || model_->getDataModelType() != DataModelTypeRgb)
    raise<ImageException>("TiledImage:blend", 3);
  if (!source) return;
  flushWritableContexts();
  owned.reset(convertSource(owned.release()));
  Offset at = origin;
  owned.reset(clipToImage(size_, owned.release(), at));
  if (!owned) return;
  const DataModel* m = owned->getDataModel();
  transparent = transparent && m && m->getDataModelType() == DataModelTypeRgb &&
                m->getBitsPerPixel() == 32;
  modified_ = true;
  TiledImageTopDownRowDecomposer job(*this, owned.release(), at, false, opacity, transparent,
                                     PixelValue(PixelTypeData1));
  job.run();
}

void TiledImage::pasteOriented(RowProviderInterface* source, const Offset& origin,
                               OrientationCode orientation) {
  std::unique_ptr<RowProviderInterface> owned(source);
  flushWritableContexts();
  if (orientation < 0 || orientation > 7) {
    modified_ = true;  // a code outside 0 to 7 writes nothing
    return;
  }
  if (!source) return;
  owned.reset(convertSource(owned.release()));
  Size size;
  owned->getSize(size);
  if (size.width < 1 || size.height < 1) return;
  const Size footprint = orientedSize(orientation, size);
  // The kept part of the footprint, inclusive overlap.
  const Box image(Offset{0, 0}, size_);
  const Box placed(origin, footprint);
  Box kept;
  // No overlap: returns with the image still unmodified.
  if (!image.intersect(placed, kept)) return;
  Offset at = origin;
  if (!image.contains(placed)) {
    // The source pixels whose footprint pixels are kept: the corners of the
    // kept box mapped back into the source's own frame.
    const Offset a = sourcePixelOf(orientation, size, origin, kept.min);
    // Mirroring can swap the corners, hence the min and max below. With code 1, a 100 x 50 source
    // at (-20,0) and a large enough image, the kept box is (0,0) to (79,49); its corners map to
    // columns 79 and 0, so source columns 0 to 79 are kept.
    const Offset b = sourcePixelOf(orientation, size, origin, kept.max);
    Box inSource;
    inSource.min = Offset{std::min(a.x, b.x), std::min(a.y, b.y)};
    inSource.max = Offset{std::max(a.x, b.x), std::max(a.y, b.y)};
    // The source frame seen as the image: the region lies at minus the kept origin.
    const Size keptSize = inSource.getSize();
    Box region(Offset{-inSource.min.x, -inSource.min.y}, size);
    auto* clip = new InputClipFilter(Box(Offset{0, 0}, keptSize), owned.release(), region);
    owned.reset(clip);
    if (!clip->isValid()) return;
    // The clipped source now starts at the first kept pixel, so the write must start there too.
    at = kept.min;
  }
  modified_ = true;
  std::unique_ptr<TiledImageDecomposer> job(createOrientedDecomposer(
      *this, owned.release(), at, orientation, false, PixelValue(PixelTypeData1)));
  job->run();
}

void TiledImage::pasteColumns(RowProviderInterface* source, const Offset& origin) {
  // Code 6 turns each source row into an image column: row y lands in column y, with its first
  // pixel at the bottom.
  pasteOriented(source, origin, 6);
}

void TiledImage::clear() {
  modified_ = true;
  // Flushed before the tiles are cleared, or a context's pending writes could land on top of the
  // cleared ones.
  flushWritableContexts();
  int down = 0, across = 0;
  tiles_.getTileGrid(down, across);
  for (int r = 0; r < down; ++r)
    for (int c = 0; c < across; ++c) {
      tiles_.writeTileAt(Offset{c, r}, nullptr);
      // Contexts keep clean copies of tiles: they must hear of the clear too.
      tellReactors(r, c, 1, 0, 1);
    }
}

// ---- tile access ----------------------------------------------------------------------

void TiledImage::getTileIndex(Offset& out, int y, int x) const {
  // The pixel position comes as y then x. With side 128, y 100 and x 300 give tile row 0 and
  // column 2. Before the geometry is set the side is 0, and the answer is 0 instead of a division
  // by zero.
  out.y = tileHeight_ > 0 ? y / tileHeight_ : 0;
  out.x = tileWidth_ > 0 ? x / tileWidth_ : 0;
}

void TiledImage::fillWithClearColor(void* buffer, int bytes) const {
  if (!buffer || bytes <= 0 || !model_) return;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint8_t* v = clearColor_.value;
  switch (model_->getDataType()) {
    case DataType1Bit:
      // One byte holds eight pixels, so any value other than zero fills it with ones.
      std::memset(out, v[0] ? 0xFF : 0x00, static_cast<std::size_t>(bytes));
      return;
    case DataType8Bit:
      std::memset(out, v[0], static_cast<std::size_t>(bytes));
      return;
    case DataType16Bit:
    case DataType32Bit:
    case DataType64Bit: {
      const int unit = bitsPerPixelForDataType(model_->getDataType()) / 8;
      // Writes whole pixels only: with 4-byte pixels and 10 bytes, the last 2 stay untouched.
      for (int i = 0; i + unit <= bytes; i += unit) std::memcpy(out + i, v, static_cast<std::size_t>(unit));
      return;
    }
    default:
      return;
  }
}

namespace {

Offset positionOf(const TileEntry* entry) {
  int row = 0, column = 0;
  entry->getPosition(row, column);
  return Offset{column, row};
}

}  // namespace

TileEntry* TiledImage::lockTileForRead(const Offset& tile) {
  // The lock comes before the lookup, because a writer may put another entry into the slot when
  // the tile is shared.
  if (tileLocking_) tiles_.lockRead(tile);
  return tiles_.entryAt(tile);
}

TileEntry* TiledImage::lockTileForWrite(const Offset& tile) {
  // Taken whatever tileLocking_ says; that switch is for readers.
  tiles_.lockWrite(tile);
  return tiles_.entryAt(tile);
}

void TiledImage::unlockTileRead(TileEntry* entry) {
  // Must see the same tileLocking_ as the matching lockTileForRead, so the switch must not change
  // while a tile is held.
  if (entry && tileLocking_) tiles_.unlockRead(positionOf(entry));
}

void TiledImage::unlockTileWrite(TileEntry* entry) {
  if (entry) tiles_.unlockWrite(positionOf(entry));
}

void TiledImage::tellReactors(int tileRow, int tileColumn, int count, int rowStep,
                              int columnStep) {
  // The table stays locked during the callbacks. The steps give the direction: 2 tiles down from
  // row 3, column 2 with steps 1 and 0 report (3,2) and (4,2).
  SlotTableGuard guard(reactors_);
  const int slots = reactors_.getSlotCount();
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < slots; ++k)
      if (auto* reactor = static_cast<ImageReactorInterface*>(reactors_.at(k)))
        reactor->tileModified(tileRow + i * rowStep, tileColumn + i * columnStep);
}

TileEntry* TiledImage::writeTile(TileEntry* entry, const void* buffer) {
  if (!entry) return nullptr;
  modified_ = true;
  const Offset tile = positionOf(entry);
  int down = 0, across = 0;
  tiles_.getTileGrid(down, across);
  // A shared tile is replaced by a private entry during the write. The caller must go on with the
  // returned entry, also for unlocking, since the old one may no longer exist.
  TileEntry* now = entry;
  // The slot is counted row by row: row 2, column 3 in a grid 5 tiles across is 2 * 5 + 3 = 13.
  tiles_.writeTile(tile.y * across + tile.x, buffer, &now);
  tellReactors(tile.y, tile.x, 1, 0, 1);
  return now;
}

void TiledImage::writeTileAt(const Offset& tile, const void* buffer) {
  modified_ = true;
  // Here the table takes the tile's write lock itself, whereas writeTile expects its caller to
  // hold it.
  tiles_.writeTileAt(tile, buffer);
  tellReactors(tile.y, tile.x, 1, 0, 1);
}

void TiledImage::writeTileRow(int tileRow, int firstColumn, int count, const void* buffer) {
  modified_ = true;
  // The buffer holds count whole tiles one after the other, tileBytes_ each. Reactors hear of them
  // only once all are written.
  tiles_.writeTileRow(Offset{firstColumn, tileRow}, count, buffer);
  tellReactors(tileRow, firstColumn, count, 0, 1);
}

void TiledImage::writeTileColumn(int tileColumn, int firstRow, int count, const void* buffer) {
  modified_ = true;
  tiles_.writeTileColumn(Offset{tileColumn, firstRow}, count, buffer);
  tellReactors(firstRow, tileColumn, count, 1, 0);
}

// ---- detaching ------------------------------------------------------------------------

void TiledImage::moveTilesToVolume() {
  // Pending context writes go into the tiles first, so that the volume receives the current
  // pixels.
  flushWritableContexts();
  tiles_.migrateToVolume();
}

void TiledImage::detachIfSameSource(ImageImp* other) {
  auto* image = dynamic_cast<TiledImage*>(other);
  // The cast also turns an empty slot or another kind of image into null, so callers may pass any
  // slot's content.
  if (!image || image->sourceIdentity_ != sourceIdentity_) return;
  if (image->descriptor_) image->descriptor_->close();
  image->moveTilesToVolume();
  // The descriptor object stays in place; this flag is what keeps readOriented from using it
  // again.
  image->detached_ = true;
}

void TiledImage::detachFromFile() {
  OXELSession* s = OXELSession::getInstance();
  if (!s) return;
  // Walks the session's images, because copies made from the same source may still have tiles
  // behind the file.
  for (int i = 0, n = s->getImageSlotCount(); i < n; ++i) detachIfSameSource(s->getImage(i));
}

// The same walk over a table given by the caller, whose slots must hold ImageImp pointers or null.
// It needs no session to find the images.
void TiledImage::detachFromFile(PointerSlotTable& images) {
  for (int i = 0, n = images.getSlotCount(); i < n; ++i)
    detachIfSameSource(static_cast<ImageImp*>(images.at(i)));
}

}  // namespace Oxel
