/*
 * Keeps an image in a buffer supplied by the caller, treated as a single tile whose rows lie
 * rowStride_ bytes apart, and clears, pastes and blends directly in it. The buffer form of
 * construct has to succeed first, since it sets the size, stride and model that the other methods
 * work from. A paste takes ownership of its source, converts it to the image's model, clips it,
 * settles the transparency key and then copies row by row, reporting progress to the session's
 * callback, which can stop it. StaticImageRowComposer goes the other way and delivers a region of
 * the buffer as oriented rows.
 */
#include "core/image/StaticImage.h"

#include <algorithm>
#include <cstring>

#include "core/image/ImageContextImp.h"
#include "core/image/PasteHelpers.h"
#include "core/image/RowComposer.h"
#include "oxel/ColorModelInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/ImageContext.h"
#include "oxel/OXELSession.h"
#include "oxel/ProgressCallback.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {

// ---- the foreign buffer -------------------------------------------------------------

StaticBuffer::StaticBuffer(void* data, int bytes)
    : data_(static_cast<std::uint8_t*>(data)), size_(data ? std::max(bytes, 0) : 0) {}

// The memory belongs to someone else, so it is let go of and not freed.
StaticBuffer::~StaticBuffer() {
  data_ = nullptr;
  size_ = 0;
}

// The size is fixed: a source that tries to grow the buffer while writing in place gets an
// exception instead of other memory.
void StaticBuffer::resize(int) { raiseRoot("StaticBuffer::resize"); }
void StaticBuffer::assign(const DataBuffer&) { raiseRoot("StaticBuffer::assign"); }

// ---- construction -------------------------------------------------------------------

namespace {

[[noreturn]] void failConstruction(const char* message, int code) {
  raise<ImageConstructionException>(message, code);
}


// The runs of the row just read, clamped to the source width.
template <class F>
void forEachRun(RowProviderInterface& source, int width, F&& f) {
  // Call this after the row has been read, as the runs describe that row. Clamping is done in 64
  // bits: a run from -2 with length 5 becomes 0 with length 3, and a run wholly outside the width
  // is left out.
  const int count = source.getRunCount();
  for (int i = 0; i < count; ++i) {
    int start = 0, length = 0;
    if (!source.getNextRun(start, length)) break;
    const std::int64_t lo = std::max<std::int64_t>(start, 0);
    const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length, width);
    if (hi > lo) f(static_cast<int>(lo), static_cast<int>(hi - lo));
  }
}

ProgressCallback* sessionProgress() {
  OXELSession* s = OXELSession::getInstance();
  // Without a session there is no callback, and the pastes run without reports.
  return s ? s->getProgressCallback() : nullptr;
}

// Room for a source row, whatever the source says its rows take.
int rowBufferBytes(const RowProviderInterface& source, int width, DataType type) {
  // The larger of the source's own figure and the size computed from the width, and at least 8
  // bytes, so a source that understates its rows still has room for width pixels.
  return std::max(std::max(source.getRowBytes(), rowBytesForDataType(width, type)), 8);
}

// Callers report when their counter exceeds this value, hence every interval + 1 rows: every
// second row for 50 rows, every eleventh for 1000.
int progressInterval(int rows) { return rows <= 100 ? 1 : rows / 100; }

}  // namespace

StaticImage::StaticImage() = default;
// Contexts still alive let go of the image and its buffer.
StaticImage::~StaticImage() { ImageContextImp::detachAll(contexts_); }

// These forms set nothing up; only the buffer form below makes a usable image. The one that is
// handed a source still owns it and deletes it.
void StaticImage::construct(const FileReadDescriptor&, TileSizeCode) {}
void StaticImage::construct(RowProviderInterface* source, OrientationCode, TileSizeCode) {
  delete source;
}
void StaticImage::construct(const Size&, const DataModel&, PixelValue, TileSizeCode) {}
void StaticImage::construct(const ImageRep&) {}

void StaticImage::construct(void* buffer, int bufferBytes, int rowStride, const Size& size,
                            const DataModel& model) {
  // Every check comes before the first member is set, and the model is cloned before that too, so
  // a failed call leaves the image as it was. The buffer is not copied and has to outlive its use
  // by the image.
  if (!buffer) failConstruction("TiledImage::construct", 7);
  if (size.width < 1 || size.height < 1) failConstruction("TiledImage::construct", 2);
  // Bits are rounded up to whole bytes: 10 pixels of 1 bit need 2 bytes, 5 pixels of 24 bits need
  // 15. The 64-bit product cannot overflow for large widths.
  const std::int64_t minimum =
      (static_cast<std::int64_t>(bitsPerPixelForDataType(model.getDataType())) * size.width + 7) /
      8;
  if (rowStride < minimum)
    failConstruction(
        "TiledImage::construct:: The set row stride is insufficient for a row of data.", 6);
  // The last row needs its full stride as well, not only the bytes of its pixels.
  if (static_cast<std::int64_t>(bufferBytes) < static_cast<std::int64_t>(rowStride) * size.height)
    failConstruction("TiledImage::construct:: Allocated buffer is too small for the image", 5);
  std::unique_ptr<DataModel> clone(model.clone());
  buffer_ = static_cast<std::uint8_t*>(buffer);
  size_ = size;
  rowStride_ = rowStride;
  model_ = std::move(clone);
  // Carries the model's pixel type from the start, the same rule setClearColor enforces.
  clearColor_ = PixelValue(model_->getPixelType());
}

// ---- queries and settings -----------------------------------------------------------

bool StaticImage::isSameImage(const ImageRep& other) const {
  const auto* imp = dynamic_cast<const ImageImp*>(&other);
  // Unregistered images (-1) are never the same as anything.
  return imp && registrationId_ != -1 && imp->getRegistrationId() == registrationId_;
}

int StaticImage::getTileCount(int& tilesDown, int& tilesAcross) const {
  // The whole buffer counts as one tile.
  tilesDown = 1;
  tilesAcross = 1;
  return 1;
}

void StaticImage::getTileSize(Size& out) const {
  const int bits = model_ ? bitsPerPixelForDataType(model_->getDataType()) : 0;
  // The width comes from the stride, so it includes padding and can exceed the image's width. It
  // rounds down: 64 bytes at 24 bits per pixel give 512 / 24 = 21 pixels.
  out.width = bits > 0 ? static_cast<int>(static_cast<std::int64_t>(rowStride_) * 8 / bits) : 0;
  out.height = size_.height;
}

void StaticImage::setClearColor(PixelValue color) {
  // The colour must have the model's pixel type, because clear fills with it and transparent
  // pastes use it as their key without converting it.
  if (!model_ || color.tag != model_->getPixelType())
    raise<ImageException>("StaticImage::setClearColor", 4);
  clearColor_ = color;
}

void StaticImage::setDataModel(const DataModel& model) {
  // The pixels in the buffer are not converted, so only a model of the same data type can take
  // over.
  if (!model_ || !model.isDataType(model_->getDataType()))
    raise<ImageException>("StaticImage::setDataModel", 1);
  model_.reset(model.clone());
}

void StaticImage::addReactor(ImageReactorInterface*) {
  // Reactors are not supported here; adding and removing both raise.
  raise<ImageException>("StaticImage::addReactor", 2);
}

void StaticImage::removeReactor(ImageReactorInterface*) {
  raise<ImageException>("StaticImage::removeReactor", 2);
}

// The id is the one contexts_.add returned in createContext.
void StaticImage::removeContext(int contextId) { contexts_.removeAt(contextId); }

// A static context is writable whatever the access mode, and keeps no tile
// copies: it works on the buffer.
ImageContextRep* StaticImage::createContext(int, const Size& size, const Offset& origin, int) {
  if (!regionInside(size_, size, origin))
    raise<ImageException>("Image::createContext: Region Out Of Bounds", 0);
  // Held by the smart pointer until the list has accepted it, so a failed add destroys the context
  // before the exception leaves. Being in the list is what lets the destructor detach it.
  std::unique_ptr<ThreadSafeContextImp> context(new ThreadSafeContextImp(*this, size, origin));
  const int id = contexts_.add(static_cast<ImageContextRep*>(context.get()));
  if (id < 0) throw std::bad_alloc();
  context->setContextId(id);
  return context.release();
}

// ---- reading ------------------------------------------------------------------------

RowProviderInterface* StaticImage::read(const Size& size, const Offset& origin) {
  return readOriented(size, origin, 0);
}

RowProviderInterface* StaticImage::readOriented(const Size& size, const Offset& origin,
                                                OrientationCode orientation) {
  // The composer does not check the region itself, so it has to be done before the call.
  if (!regionInside(size_, size, origin)) raise<ImageException>("Image::read: Region Out Of Bounds", 0);
  return createRowComposer(this, size, origin, orientation);
}

void StaticImage::clear() {
  if (!buffer_) return;
  std::unique_ptr<PixelCopier> copier(createPixelCopier(model_->getDataType(), false, nullptr));
  if (!copier) return;
  // Fills only the image's width in each row; padding up to the stride is not part of the fill.
  for (int y = 0; y < size_.height; ++y) copier->fill(rowAt(y), 0, clearColor_, size_.width);
}

// ---- writing ------------------------------------------------------------------------

RowProviderInterface* StaticImage::prepareSource(RowProviderInterface* source, Offset& origin,
                                                 const char* message) {
  // Conversion comes first, so that the clip filter works on pixels already in the image's data
  // type. The origin moves to the clipped part, and null means that nothing falls inside the
  // image.
  return clipToImage(size_, convertSource(source, message), origin);
}

RowProviderInterface* StaticImage::convertSource(RowProviderInterface* source,
                                                 const char* message) {
  // On failure the source has already been deleted, so raising below leaks nothing. The message
  // text also selects the kind of exception, so changing the string in a caller changes what is
  // thrown.
  RowProviderInterface* converted = convertToModel(source, model_.get());
  if (!converted) {
    // The paste error is thrown as the root class on purpose.
    if (std::strcmp(message, "StaticImage::paste") == 0) raiseAsRoot<ImageException>(message, 1);
    raise<ImageException>(message, 1);
  }
  return converted;
}

bool StaticImage::prepareTransparency(std::unique_ptr<RowProviderInterface>& source,
                                      bool transparent, PixelValue& key) const {
  // The clear colour is the key unless a mapper supplies its own below. The result says whether
  // the copier should compare with the key at all, so this has to run before the copier is
  // created.
  key = clearColor_;
  if (!transparent) return false;
  const DataModel* m = source->getDataModel();
  if (!m) return false;
  // RGB pixels without an alpha byte cannot be transparent, so the paste becomes an opaque one.
  if (m->getDataModelType() == DataModelTypeRgb && m->getBitsPerPixel() != 32) return false;
  // An RGB image keeps the clear colour as its key and gets no mapper.
  if (model_->getDataModelType() == DataModelTypeRgb) return true;
  if (!modelHasTransparency(*m)) return false;
  // For the other models the mapper takes over the source and becomes the source itself. Several
  // alpha-0 indices then arrive as one value, which a single key can match.
  auto* mapper = new KeyColorMapper(source.release());
  source.reset(mapper);
  key = mapper->getKeyColor();
  return true;
}

void StaticImage::pasteRow(RowProviderInterface& source, std::uint8_t* target, DataBuffer& row,
                           PixelCopier& copier, bool transparent, int x, int width) {
  // Only the pixels inside the runs are copied, and the target keeps its own between them. The row
  // is read first because the runs belong to the row just read.
  if (source.hasRuns()) {
    source.getNextRow(row);
    forEachRun(source, width, [&](int start, int length) {
      copier.copy(target, start + x, row.getData(), start, length);
    });
  } else if (transparent || x != 0 || rowStride_ % 8 != 0 || width != size_.width ||
             source.getRowBytes() > rowStride_) {
    source.getNextRow(row);
    copier.copy(target, x, row.getData(), 0, width);
  } else {
    // A whole, unshifted opaque row: the source writes it in place.
    StaticBuffer inPlace(target, source.getRowBytes());
    source.getNextRow(inPlace);
  }
}

void StaticImage::paste(RowProviderInterface* source, const Offset& origin, bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  if (!source || !buffer_) return;
  // A copy, because clipping moves it while the caller's origin stays unchanged.
  Offset at = origin;
  owned.reset(prepareSource(owned.release(), at, "StaticImage::paste"));
  if (!owned) return;
  PixelValue key(PixelTypeData1);
  // May replace the source with a mapper, so the row count, size and row buffer are taken from it
  // only afterwards.
  transparent = prepareTransparency(owned, transparent, key);
  const int rows = owned->getRowsRemaining();
  Size size;
  owned->getSize(size);
  std::unique_ptr<PixelCopier> copier(createPixelCopier(model_->getDataType(), transparent, &key));
  if (!copier) return;
  DataBuffer row(rowBufferBytes(*owned, size.width, model_->getDataType()));
  ProgressCallback* progress = sessionProgress();
  const int interval = progressInterval(rows);
  int counter = 0;
  bool stopped = false;
  // The second test guards against a source that runs out before the count it gave at the start.
  for (int i = 0; i < rows && owned->getRowsRemaining() > 0; ++i) {
    std::uint8_t* target = rowAt(at.y + i);
    pasteRow(*owned, target, row, *copier, transparent, at.x, size.width);
    if (progress && ++counter > interval) {
      counter = 0;
      // A false answer stops the paste; rows already copied stay in the image, and the closing
      // report is left out.
      if (!progress->reportProgress(i, rows)) {
        stopped = true;
        break;
      }
    }
  }
  if (progress && !stopped) progress->reportProgress(rows, rows);
}

void StaticImage::pasteBottomUp(RowProviderInterface* source, const Offset& origin,
                                bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  if (!source || !buffer_) return;
  Offset at = origin;
  // Clipping works on the origin as counted from the bottom edge; the flip to image rows happens
  // per row in the loop.
  owned.reset(prepareSource(owned.release(), at, "StaticImage::paste"));
  if (!owned) return;
  PixelValue key(PixelTypeData1);
  transparent = prepareTransparency(owned, transparent, key);
  Size size;
  owned->getSize(size);
  const int rows = size.height;
  std::unique_ptr<PixelCopier> copier(createPixelCopier(model_->getDataType(), transparent, &key));
  if (!copier) return;
  DataBuffer row(rowBufferBytes(*owned, size.width, model_->getDataType()));
  ProgressCallback* progress = sessionProgress();
  const int interval = progressInterval(rows);
  int counter = 0;
  for (int i = 0; i < rows && owned->getRowsRemaining() > 0; ++i) {
    // With a height of 100 and at.y = 10, the first source row goes to image row 89, the next to
    // 88.
    const int y = size_.height - 1 - at.y - i;
    if (y < 0) break;
    if (progress && ++counter > interval) {
      counter = 0;
      // Asked before the row is pasted, so the figure counts the rows already read from the
      // source.
      if (!progress->reportProgress(rows - owned->getRowsRemaining(), rows)) break;
    }
    std::uint8_t* target = rowAt(y);
    pasteRow(*owned, target, row, *copier, transparent, at.x, size.width);
  }
}

void StaticImage::blend(RowProviderInterface* source, const Offset& origin, int opacity,
                        bool transparent) {
  std::unique_ptr<RowProviderInterface> owned(source);
  // Tested before the null check, so a model other than RGB raises even without a source. The
  // source is already owned at this point and is deleted on the way out.
  if (!model_ || model_->getDataModelType() != DataModelTypeRgb)
    raise<ImageException>("StaticImage:blend", 3);
  if (!source || !buffer_) return;
  Offset at = origin;
  owned.reset(prepareSource(owned.release(), at, "StaticImage::blend"));
  if (!owned) return;
  const DataModel* m = owned->getDataModel();
  // Only a source with an alpha byte can be blended transparently. The image is RGB here, so the
  // clear colour is the key and no mapper is needed.
  transparent = transparent && m && m->getDataModelType() == DataModelTypeRgb &&
                m->getBitsPerPixel() == 32;
  const PixelValue key = clearColor_;
  std::unique_ptr<PixelCopier> blender(createBlender(opacity, transparent, &key));
  if (!blender) return;
  const int rows = owned->getRowsRemaining();
  Size size;
  owned->getSize(size);
  DataBuffer row(rowBufferBytes(*owned, size.width, model_->getDataType()));
  ProgressCallback* progress = sessionProgress();
  bool stopped = false;
  for (int i = 0; i < rows && owned->getRowsRemaining() > 0; ++i) {
    std::uint8_t* target = rowAt(at.y + i);
    owned->getNextRow(row);
    // Runs are fetched after the row has been read, and pixels outside them are left unblended.
    if (owned->hasRuns()) {
      forEachRun(*owned, size.width, [&](int start, int length) {
        blender->copy(target, start + at.x, row.getData(), start, length);
      });
    } else {
      blender->copy(target, at.x, row.getData(), 0, size.width);
    }
    // Unlike the pastes, blending asks the callback after every row.
    if (progress && !progress->reportProgress(i, rows)) {
      stopped = true;
      break;
    }
  }
  if (progress && !stopped) progress->reportProgress(rows, rows);
}

// Source row i becomes image column origin.x + i, its pixel j image row
// origin.y + width - 1 - j. The part of that footprint outside the image is
// dropped. Lines are addressed by byte stride: when the stride is not a whole
// number of pixels, the pixels are copied one by one.
void StaticImage::pasteColumns(RowProviderInterface* source, const Offset& origin) {
  std::unique_ptr<RowProviderInterface> owned(source);
  if (!source || !buffer_) return;
  Offset at = origin;
  // Only converted, not clipped by clipToImage: that takes the source's width as image width,
  // while here it runs along the image's height.
  owned.reset(convertSource(owned.release(), "StaticImage::paste"));
  if (!owned) return;
  Size size;
  owned->getSize(size);
  const DataType type = model_->getDataType();
  const int bits = bitsPerPixelForDataType(type);
  // The column copier steps in whole pixels. At 24 bits a stride of 60 bytes is 20 pixels and
  // suits it; 64 bytes is not a whole number of pixels and takes the pixel-by-pixel path.
  const bool wholePixels = bits > 0 && (static_cast<std::int64_t>(rowStride_) * 8) % bits == 0;
  std::unique_ptr<PixelColumnCopier> columns(
      wholePixels ? createPixelColumnCopier(type, 3) : nullptr);
  std::unique_ptr<PixelCopier> pixels(wholePixels ? nullptr
                                                  : createPixelCopier(type, false, nullptr));
  if (!columns && !pixels) return;
  const int lineLength = wholePixels ? static_cast<int>(static_cast<std::int64_t>(rowStride_) * 8 / bits) : 0;
  // Source pixels j whose image row origin.y + width - 1 - j lies in the image.
  const std::int64_t bottom = static_cast<std::int64_t>(at.y) + size.width - 1;
  const std::int64_t jLow = std::max<std::int64_t>(0, bottom - (size_.height - 1));
  const std::int64_t jHigh = std::min<std::int64_t>(size.width - 1, bottom);
  DataBuffer row(rowBufferBytes(*owned, size.width, model_->getDataType()));
  for (int i = 0; owned->getRowsRemaining() > 0 && i < size.height; ++i) {
    // Read before the column is tested, since a row left of the image still has to be consumed to
    // reach the next. Past the right edge no later row can land inside, so the loop ends.
    owned->getNextRow(row);
    const std::int64_t column = static_cast<std::int64_t>(at.x) + i;
    if (column < 0) continue;
    if (column >= size_.width) break;
    auto put = [&](int start, int length) {
      // Both ends are inclusive here, hence the - 1 above and the + 1 in the count passed to
      // copyColumn.
      const std::int64_t lo = std::max<std::int64_t>(start, jLow);
      const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(start) + length - 1, jHigh);
      if (hi < lo) return;
      if (columns) {
        columns->setColumn(lineLength, static_cast<int>(column));
        // The segment is addressed by its topmost image row, bottom - hi, which is where its last
        // pixel belongs. In the example above, with bottom 7 and hi 7, that is row 0 for 5 pixels.
        columns->copyColumn(buffer_, static_cast<int>(bottom - hi), row.getData(),
                            static_cast<int>(lo), static_cast<int>(hi - lo + 1));
      } else {
        for (std::int64_t j = lo; j <= hi; ++j)
          pixels->copy(rowAt(static_cast<int>(bottom - j)), static_cast<int>(column),
                       row.getData(), static_cast<int>(j), 1);
      }
    };
    if (owned->hasRuns())
      forEachRun(*owned, size.width, put);
    else
      put(0, size.width);
  }
}

// ---- the composer -------------------------------------------------------------------

StaticImageRowComposer::StaticImageRowComposer(StaticImage& image, const Size& size,
                                               const Offset& offset, OrientationCode code)
    : image_(image), rowStride_(image.getRowStride()) {
  if (code < 0 || code > 7 || !image.getDataModel()) return;
  const bool columns = code >= 4;
  // From code 4 on, a delivered row is an image column, so width and height change places.
  outWidth_ = columns ? size.height : size.width;
  rowCount_ = columns ? size.width : size.height;
  const bool backward = code == 2 || code == 3 || code == 5 || code == 7;
  step_ = backward ? -1 : 1;
  if (columns) {
    // line_ moves by step_ after each row while start_ stays put. Code 5 at x = 10 with width 4
    // delivers columns 13, 12, 11 and 10.
    line_ = backward ? offset.x + size.width - 1 : offset.x;
    start_ = offset.y;
  } else {
    line_ = backward ? offset.y + size.height - 1 : offset.y;
    start_ = offset.x;
  }
  // Indexed by code: 0 and 1 run along a row, plain and mirrored; 2 and 3 run down and up a
  // column.
  static const int kDirection[8] = {0, 1, 0, 1, 2, 2, 3, 3};
  const DataType type = image.getDataModel()->getDataType();
  rowBytes_ = rowBytesForDataType(outWidth_, type);
  stitcher_.reset(createRowStitcher(type, kDirection[code], false, nullptr));
  // With no rows left to deliver, getNextRow returns at once and leaves its output alone.
  if (!stitcher_) rowCount_ = 0;
  // Column stitchers step by whole pixels: a stride that is not a whole
  // number of pixels is read pixel by pixel at its byte address instead.
  const int bits = bitsPerPixelForDataType(type);
  // Testing bits >= 8 first also keeps bits / 8 from being a zero divisor. 24-bit pixels with a
  // stride of 64 bytes leave a remainder of 1 and take the slower path.
  if (columns && bits >= 8 && rowStride_ % (bits / 8) != 0) {
    pixels_.reset(createPixelCopier(type, false, nullptr));
    if (!pixels_) rowCount_ = 0;
    upwards_ = kDirection[code] == 3;
  }
  // Set last, so that the reported size reflects a row count zeroed above.
  size_ = Size{outWidth_, rowCount_};
}

StaticImageRowComposer::~StaticImageRowComposer() = default;

void StaticImageRowComposer::getNextRow(DataBuffer& out) {
  if (delivered_ >= rowCount_) return;
  // A buffer that is too small is enlarged, so a fixed one such as StaticBuffer must already hold
  // rowBytes_.
  if (out.getSize() < rowBytes_) out.resize(rowBytes_);
  if (pixels_) {
    for (int k = 0; k < outWidth_; ++k) {
      // With start_ = 10 and 4 pixels, reading upwards visits rows 13, 12, 11, 10, and reading
      // downwards 10 to 13. line_ is the column here, as this path exists only for the column
      // codes.
      const int y = upwards_ ? start_ + outWidth_ - 1 - k : start_ + k;
      pixels_->copy(out.getData(), k, image_.getBuffer() + static_cast<std::int64_t>(y) * rowStride_,
                    line_, 1);
    }
    line_ += step_;
    ++delivered_;
    return;
  }
  stitcher_->setDestination(out.getData(), 0, outWidth_);
  stitcher_->setSourceLine(rowStride_, line_);
  // Gets the start of the buffer; the line to read was set just before through the stride and
  // line_.
  stitcher_->stitch(image_.getBuffer(), start_, outWidth_);
  line_ += step_;
  ++delivered_;
}

Size& StaticImageRowComposer::getSize(Size& out) const {
  out = size_;
  return out;
}

const DataModel* StaticImageRowComposer::getDataModel() const { return image_.getDataModel(); }

bool StaticImageRowComposer::getNextRun(int& start, int& length) {
  // The whole row is one run, and the answer is true on every call.
  start = 0;
  length = outWidth_;
  return true;
}

// ---- the facade's entry -------------------------------------------------------------

bool pasteIntoImageBottomUp(Image* image, RowProviderInterface* source, const Offset& origin,
                            bool transparent) {
  ImageImp* imp = image ? getHandleImp(*image) : nullptr;
  auto* target = dynamic_cast<StaticImage*>(imp);
  // When false is returned the source has not been taken and still belongs to the caller. Once the
  // paste is called, the source is owned by it, even if it raises.
  if (!target || !target->isConstructed() || !target->isStatic() || !source ||
      !source->isValid())
    return false;
  target->pasteBottomUp(source, origin, transparent);
  return true;
}

}  // namespace Oxel
