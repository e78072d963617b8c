/*
 * Gives checked access to an image's pixels as single units, rows or whole tiles, over either a
 * static buffer or a tiled image seen through a tile cache. The base class turns the region into
 * one view per unit width, against which single accesses are checked; rows are checked against the
 * region itself. Public calls take the context's mutex and then use helpers that do not lock, so
 * those helpers need it held already. Tile writes change cached copies, which go back to the image
 * later, and detach cuts the context off when its image goes.
 */
#include "core/image/ImageContextImp.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/PointerSlotTable.h"
#include "core/image/StaticImage.h"
#include "core/image/TileTable.h"
#include "core/image/TiledImage.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "platform/LittleEndian.h"
#include "runtime/SlotTableGuard.h"
#include "runtime/blit/BlitterFactory.h"
#include "runtime/blit/PixelCopier.h"

namespace Oxel {
namespace {

// The order is shared with viewIndex and views_: entry i here describes views_[i].
constexpr int kUnitBits[6] = {1, 8, 16, 32, 64, 128};

// The code both picks the message and travels in the exception, so it must be 0 to 3.
[[noreturn]] void fail(int code) {
  static const char* const kMessages[4] = {
      "Tile Already Allocated",
      "Attempted Write with a ReadOnly Context",
      "Out of bounds request",
      "Invalid implementation. The image has been deleted.",
  };
  raise<ImageContextException>(kMessages[code], code);
}

int viewIndex(int bits) {
  switch (bits) {
    case 1: return 0;
    case 8: return 1;
    case 16: return 2;
    case 32: return 3;
    case 64: return 4;
    default: return 5;
  }
}

// Both corners of a box belong to it, which is why the views below store first + width - 1 as
// their maximum.
bool contains(const Box& box, std::int64_t x, std::int64_t y) {
  return x >= box.min.x && x <= box.max.x && y >= box.min.y && y <= box.max.y;
}

// Bits of a typed pixel by its tag; 0 for a tag without a size.
int bitsOfPixelType(PixelType type) {
  switch (type) {
    case PixelTypeData1:
    case PixelTypeBitonal: return 1;
    case PixelTypeData8:
    case PixelTypeGray:
    case PixelTypePalette: return 8;
    case PixelTypeData16:
    case PixelTypeBgr: return 16;  // 16-bit RGB is read and written like other 16-bit data
    case PixelTypeData32:
    case PixelTypeRgb: return 32;
    case PixelTypeData64: return 64;
    case PixelTypeData128: return 128;
    default: return 0;
  }
}

}  // namespace

// ---- the common part ----------------------------------------------------------------

ImageContextImp::ImageContextImp(ImageImp& image, const Size& size, const Offset& origin)
    : image_(&image), pixelType_(PixelTypeData8), region_(origin, size) {
  const DataModel* model = image.getDataModel();
  if (!model) raise<ImageException>("Image::createContext: Region Out Of Bounds", 0);
  pixelType_ = model->getPixelType();
  const std::int64_t p = model->getStorageBits();
  const std::int64_t x0 = origin.x, w = size.width;
  for (int i = 0; i < 6; ++i) {
    const std::int64_t u = kUnitBits[i];
    std::int64_t first = 0, width = 0;
    // Units no wider than a pixel: each pixel holds p / u of them. A region of 32-bit pixels with
    // x0 = 10 and w = 5, seen as bytes, starts at 40 and is 20 wide, so it spans 40 to 59.
    if (u <= p) {
      first = x0 * p / u;
      width = w * p / u;
    } else {
      // Units wider than a pixel: each covers k pixels. For 1-bit pixels seen as bytes k is 8, so
      // x0 = 16 and w = 20 give first = 2 and width = (20 + 7) / 8 = 3. The width rounds up except
      // for 64-bit pixels in 128-bit units, where an odd last pixel is left out.
      const std::int64_t k = u / p;
      first = x0 / k;
      width = (p == 64 && u == 128) ? w / 2 : (w + k - 1) / k;
    }
    // Narrow views multiply the coordinates. With 128-bit pixels in 1-bit units, pixel 16777215
    // ends exactly at INT_MAX and the next one no longer fits an int.
    if (first + width - 1 > INT_MAX)
      raise<ImageException>("Image::createContext: Region Out Of Bounds", 0);
    views_[i].min = Offset{static_cast<int>(first), region_.min.y};
    views_[i].max = Offset{static_cast<int>(first + width - 1), region_.max.y};
  }
}

ImageContextImp::~ImageContextImp() = default;

const Box& ImageContextImp::getView(int bits) const { return views_[viewIndex(bits)]; }

// Cuts the contexts off and empties their slots without deleting them, as each one still belongs
// to its ImageContext handle.
void ImageContextImp::detachAll(PointerSlotTable& contexts) {
  SlotTableGuard guard(contexts);
  for (int i = 0, n = contexts.getSlotCount(); i < n; ++i) {
    auto* rep = static_cast<ImageContextRep*>(contexts.at(i));
    if (!rep) continue;
    if (auto* context = dynamic_cast<ImageContextImp*>(rep)) context->detach();
    contexts.removeAt(i);
  }
}

// ---- construction and destruction ---------------------------------------------------

ThreadSafeContextImp::ThreadSafeContextImp(TiledImage& image, const Size& size,
                                           const Offset& origin, int accessMode, int capacity)
    : ImageContextImp(image, size, origin), tiledImage_(&image) {
  dataType_ = image.getDataModel()->getDataType();
  // Mode 1 is the only one that allows writing.
  writable_ = accessMode == 1;
  cache_.setUp(image, capacity);
  outsideValue_ = image.getClearColor();
}

ThreadSafeContextImp::ThreadSafeContextImp(StaticImage& image, const Size& size,
                                           const Offset& origin)
    : ImageContextImp(image, size, origin) {
  dataType_ = image.getDataModel()->getDataType();
  isStatic_ = true;
  writable_ = true;
  staticBuffer_ = image.getBuffer();
  staticStride_ = image.getRowStride();
  // The extent of the whole buffer in bytes, widened before multiplying; accessUnit and bitByte
  // test their offsets against it.
  staticBytes_ = static_cast<std::int64_t>(image.getRowStride()) * image.getSize().height;
  outsideValue_ = image.getClearColor();
}

ThreadSafeContextImp::~ThreadSafeContextImp() {
  ImageImp* image = nullptr;
  {
    // The mutex is given back before the image is called. detachAll guards the context table while
    // detach waits for this mutex, so calling the image with it held would risk taking the two in
    // the opposite order.
    std::lock_guard<std::mutex> lock(mutex_);
    image = detached_ ? nullptr : image_;
  }
  // Out of the image's list first: no flush of the image reaches this
  // context afterwards.
  if (image && contextId_ >= 0) {
    // An exception leaving a destructor would end the program. The library's exceptions are caught
    // by pointer, so the caught object is deleted here.
    try {
      image->removeContext(contextId_);
    } catch (OXELException* e) {
      delete e;
    } catch (...) {
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  delete copier_;
  copier_ = nullptr;
  // A tile still acquired is dropped without being written; only commitTile writes it.
  if (acquiredEntry_ && tiledImage_) tiledImage_->unlockTileRead(acquiredEntry_);
  acquiredEntry_ = nullptr;
  delete acquiredTile_;
  acquiredTile_ = nullptr;
  if (!detached_ && !isStatic_) cache_.close();
}

void ThreadSafeContextImp::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second detach does nothing, so the read lock is not given back twice.
  if (detached_) return;
  // The tile table goes with the image: its lock is given back now. The
  // acquired buffer stays until the context goes, as the caller may hold it.
  if (acquiredEntry_ && tiledImage_) tiledImage_->unlockTileRead(acquiredEntry_);
  acquiredEntry_ = nullptr;
  cache_.detach();
  detached_ = true;
  image_ = nullptr;
  tiledImage_ = nullptr;
  staticBuffer_ = nullptr;
}

void ThreadSafeContextImp::checkAttached() const {
  if (detached_) fail(3);
}

// Made on first use and kept until the context goes. A data type for which there is no copier
// raises code 2.
PixelCopier& ThreadSafeContextImp::copier() {
  if (!copier_) {
    copier_ = createPixelCopier(dataType_, false, nullptr);
    if (!copier_) fail(2);
  }
  return *copier_;
}

// ---- strictness ---------------------------------------------------------------------

PixelType ThreadSafeContextImp::getPixelType() {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  return pixelType_;
}

void ThreadSafeContextImp::setStrictBounds(bool strict) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  nonStrict_ = !strict;
  // This happens for strict and non-strict alike, and also drops the clear color taken at
  // construction. Call setOutsideValue after setStrictBounds, not before.
  outsideValue_.clear();
}

void ThreadSafeContextImp::setOutsideValue(PixelValue value) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  outsideValue_ = value;
}

// ---- single units -------------------------------------------------------------------

void ThreadSafeContextImp::accessUnit(int bits, int x, int y, std::uint8_t* bytes, bool write) {
  // x counts units of this width, not pixels, so the byte offset is x * n. Callers have already
  // checked x and y against the view, and 1-bit units go through bitByte instead.
  const int n = bits / 8;
  const std::int64_t byte = static_cast<std::int64_t>(x) * n;
  if (isStatic_) {
    const std::int64_t at = static_cast<std::int64_t>(y) * staticStride_ + byte;
    // A view that rounds up can reach beyond the pixels. Five 8-bit pixels make two 32-bit units,
    // the second on bytes 4 to 7, which on the last line of an unpadded buffer lies past the end.
    if (at < 0 || at + n > staticBytes_) fail(2);
    if (write)
      std::memcpy(staticBuffer_ + at, bytes, static_cast<std::size_t>(n));
    else
      std::memcpy(bytes, staticBuffer_ + at, static_cast<std::size_t>(n));
    return;
  }
  const int rowBytes = cache_.getTileRowBytes();
  const int tileHeight = cache_.getTileHeight();
  if (rowBytes <= 0 || tileHeight <= 0) fail(2);
  // A wide unit over narrow tiles may run past the last tile column.
  if ((byte + n - 1) / rowBytes >= cache_.getTilesAcross()) fail(2);
  const int tileRow = y / tileHeight;
  const std::int64_t line = static_cast<std::int64_t>(y - tileRow * tileHeight) * rowBytes;
  // A unit may straddle tile columns and is then moved in parts. With 8 bytes per tile line, a
  // 16-byte unit at x = 1 starts at byte 16 and takes 8 bytes from column 2 and 8 from column 3.
  for (int done = 0; done < n;) {
    const std::int64_t at = byte + done;
    const int column = static_cast<int>(at / rowBytes);
    const int inTile = static_cast<int>(at - static_cast<std::int64_t>(column) * rowBytes);
    const int k = std::min(n - done, rowBytes - inTile);
    // The tile is looked up anew for each part, so nothing here relies on an earlier tile staying
    // in the cache.
    CachedTile& tile = cache_.tileAt(tileRow, column);
    std::uint8_t* p = tile.pixels + line + inTile;
    if (write) {
      std::memcpy(p, bytes + done, static_cast<std::size_t>(k));
      tile.modified = true;
    } else {
      std::memcpy(bytes + done, p, static_cast<std::size_t>(k));
    }
    done += k;
  }
}

void ThreadSafeContextImp::readUnit(int bits, int x, int y, std::uint8_t* bytes) {
  checkAttached();
  if (!contains(getView(bits), x, y)) {
    if (!nonStrict_) fail(2);
    // Outside the view a non-strict read gives the leading bytes of the outside value, as many as
    // the unit has.
    std::memcpy(bytes, outsideValue_.value, static_cast<std::size_t>(bits / 8));
    return;
  }
  accessUnit(bits, x, y, bytes, false);
}

// Unlike a read, a write outside the view fails even when bounds are not strict. Bounds are tested
// before permission, so a read-only context reports code 2 for such a write, not code 1.
void ThreadSafeContextImp::writeUnit(int bits, int x, int y, const std::uint8_t* bytes) {
  checkAttached();
  if (!contains(getView(bits), x, y)) fail(2);
  if (!writable_) fail(1);
  // accessUnit takes one mutable buffer for both directions, so the caller's const bytes are
  // copied first; 16 bytes hold the widest unit.
  std::uint8_t copy[16];
  std::memcpy(copy, bytes, static_cast<std::size_t>(bits / 8));
  accessUnit(bits, x, y, copy, true);
}

// Finds the byte that holds bit x of line y. The tile pointer is set only for a tiled image; over
// a static buffer it keeps the caller's null, which writeBit relies on.
std::uint8_t* ThreadSafeContextImp::bitByte(int x, int y, CachedTile** tile) {
  const std::int64_t byte = x / 8;
  if (isStatic_) {
    const std::int64_t at = static_cast<std::int64_t>(y) * staticStride_ + byte;
    if (at < 0 || at >= staticBytes_) fail(2);
    return staticBuffer_ + at;
  }
  const int rowBytes = cache_.getTileRowBytes();
  const int tileHeight = cache_.getTileHeight();
  if (rowBytes <= 0 || tileHeight <= 0) fail(2);
  const int column = static_cast<int>(byte / rowBytes);
  if (column >= cache_.getTilesAcross()) fail(2);
  const int tileRow = y / tileHeight;
  CachedTile& t = cache_.tileAt(tileRow, column);
  *tile = &t;
  return t.pixels + static_cast<std::int64_t>(y - tileRow * tileHeight) * rowBytes +
         (byte - static_cast<std::int64_t>(column) * rowBytes);
}

int ThreadSafeContextImp::readBit(int x, int y) {
  checkAttached();
  if (!contains(getView(1), x, y)) {
    if (!nonStrict_) fail(2);
    return outsideValue_.value[0];  // the whole first byte
  }
  CachedTile* tile = nullptr;
  // The leftmost pixel is the highest bit. For x = 10 the byte is 1 and the shift is 7 - 2 = 5,
  // which picks the bit 0x20.
  return *bitByte(x, y, &tile) >> (7 - x % 8) & 1;
}

void ThreadSafeContextImp::writeBit(int x, int y, int bit) {
  checkAttached();
  if (!contains(getView(1), x, y)) fail(2);
  if (!writable_) fail(1);
  CachedTile* tile = nullptr;
  std::uint8_t* p = bitByte(x, y, &tile);
  // The same bit order as in readBit: x = 10 gives 0x80 >> 2 = 0x20. Only the lowest bit of the
  // argument counts, so 2 clears the pixel, and the other seven pixels of the byte stay as they
  // are.
  const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
  *p = static_cast<std::uint8_t>((bit & 1) ? *p | mask : *p & ~mask);
  if (tile) tile->modified = true;
}

int ThreadSafeContextImp::getPixel1(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  return readBit(x, y);
}

std::uint8_t ThreadSafeContextImp::getPixel8(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[1];
  readUnit(8, x, y, b);
  return b[0];
}

std::uint16_t ThreadSafeContextImp::getPixel16(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[2];
  readUnit(16, x, y, b);
  // Units are little-endian in memory on every host: the bytes 0x34, 0x12 read as 0x1234. The put
  // methods store them the same way.
  return LittleEndian::loadU16(b);
}

std::uint32_t ThreadSafeContextImp::getPixel32(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[4];
  readUnit(32, x, y, b);
  return LittleEndian::loadU32(b);
}

std::uint64_t ThreadSafeContextImp::getPixel64(int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[8];
  readUnit(64, x, y, b);
  return LittleEndian::loadU64(b);
}

void ThreadSafeContextImp::getPixel128(std::uint8_t* out, int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read into a local buffer first, so the caller's memory is untouched when the read fails.
  std::uint8_t b[16];
  readUnit(128, x, y, b);
  std::memcpy(out, b, sizeof b);
}

void ThreadSafeContextImp::putPixel1(int x, int y, int bit) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeBit(x, y, bit);
}

void ThreadSafeContextImp::putPixel8(int x, int y, std::uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeUnit(8, x, y, &value);
}

void ThreadSafeContextImp::putPixel16(int x, int y, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[2];
  LittleEndian::storeU16(b, value);
  writeUnit(16, x, y, b);
}

void ThreadSafeContextImp::putPixel32(int x, int y, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[4];
  LittleEndian::storeU32(b, value);
  writeUnit(32, x, y, b);
}

void ThreadSafeContextImp::putPixel64(int x, int y, std::uint64_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t b[8];
  LittleEndian::storeU64(b, value);
  writeUnit(64, x, y, b);
}

void ThreadSafeContextImp::putPixel128(int x, int y, const std::uint8_t* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  writeUnit(128, x, y, value);
}

void ThreadSafeContextImp::getPixel(PixelValue& out, int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  PixelValue value(pixelType_);
  // A pixel type without a size reads nothing and gives a value that carries only its tag. The
  // attached check is then made here, since readBit and readUnit, which otherwise make it, are not
  // called.
  const int bits = bitsOfPixelType(pixelType_);
  if (bits == 1)
    value.value[0] = static_cast<std::uint8_t>(readBit(x, y));
  else if (bits > 1)
    readUnit(bits, x, y, value.value);
  else
    checkAttached();
  out = value;
}

void ThreadSafeContextImp::putPixel(int x, int y, PixelValue value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The width comes from the context's pixel type and the tag of the value is not looked at. For a
  // type without a size nothing is written and no error is raised.
  const int bits = bitsOfPixelType(pixelType_);
  if (bits == 1)
    writeBit(x, y, value.value[0]);
  else if (bits > 1)
    writeUnit(bits, x, y, value.value);
  else
    checkAttached();
}

void ThreadSafeContextImp::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  if (!isStatic_) cache_.flush();
}

// ---- rows ---------------------------------------------------------------------------

bool ThreadSafeContextImp::spanInside(int row, int column, int count) const {
  // Expects a count of at least 1. The last column is computed in 64 bits, so a large count cannot
  // wrap around and pass as inside.
  return row >= region_.min.y && row <= region_.max.y && column >= region_.min.x &&
         static_cast<std::int64_t>(column) + count - 1 <= region_.max.x;
}

// Splits a span into runs that lie together in memory and calls f with the line's start, the pixel
// offset in that line, the index within the span and the run length. With tiles 64 wide, column 60
// and count 10 give offset 60, index 0, length 4 and then offset 0, index 4, length 6. The span
// must already be known to lie inside the region.
template <class F>
void ThreadSafeContextImp::forEachStretch(int row, int column, int count, bool write, F&& f) {
  if (isStatic_) {
    // A static image has no tile borders, so the whole span is one run.
    f(staticBuffer_ + static_cast<std::int64_t>(row) * staticStride_, column, 0, count);
    return;
  }
  const int tileWidth = cache_.getTileWidth();
  const int tileHeight = cache_.getTileHeight();
  if (tileWidth <= 0 || tileHeight <= 0) fail(2);
  const int tileRow = row / tileHeight;
  const std::int64_t line =
      static_cast<std::int64_t>(row - tileRow * tileHeight) * cache_.getTileRowBytes();
  for (int done = 0; done < count;) {
    const int x = column + done;
    const int tileColumn = x / tileWidth;
    const int offset = x - tileColumn * tileWidth;
    const int n = std::min(count - done, tileWidth - offset);  // never past the span
    CachedTile& tile = cache_.tileAt(tileRow, tileColumn);
    // Marked before f runs, so a run that fails halfway still counts as changed.
    if (write) tile.modified = true;
    f(tile.pixels + line, offset, done, n);
    done += n;
  }
}

void ThreadSafeContextImp::readRow(int row, int column, int count, void* destination) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  if (count < 0) fail(2);
  if (count == 0) return;
  PixelCopier& pixels = copier();
  if (!spanInside(row, column, count)) {
    if (!nonStrict_) fail(2);
    // A span that is only partly outside is filled as a whole, its inside pixels included.
    // writeRow differs: it clips the span and writes the inside part.
    pixels.fill(destination, 0, outsideValue_, count);
    return;
  }
  forEachStretch(row, column, count, false,
                 [&](std::uint8_t* line, int offset, int index, int n) {
                   pixels.copy(destination, index, line, offset, n);
                 });
}

void ThreadSafeContextImp::writeRow(int row, int column, int count, const void* source) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  if (!writable_) fail(1);
  if (count < 0) fail(2);
  if (count == 0) return;
  PixelCopier& pixels = copier();
  int first = column, n = count;
  if (!spanInside(row, column, count)) {
    if (!nonStrict_) fail(2);
    if (row < region_.min.y || row > region_.max.y) return;
    // Clips the span to the region. With columns 0 to 99, a column of -3 and a count of 10 give lo
    // = 0 and hi = 6, so 7 pixels are written and the first 3 of the source are skipped.
    const std::int64_t lo = std::max<std::int64_t>(column, region_.min.x);
    const std::int64_t hi =
        std::min<std::int64_t>(static_cast<std::int64_t>(column) + count - 1, region_.max.x);
    if (lo > hi) return;
    first = static_cast<int>(lo);
    n = static_cast<int>(hi - lo + 1);
  }
  const int skip = first - column;  // source pixel i goes to column + i
  forEachStretch(row, first, n, true, [&](std::uint8_t* line, int offset, int index, int k) {
    pixels.copy(line, offset, source, skip + index, k);
  });
}

void ThreadSafeContextImp::fillRow(int row, int column, int count, PixelValue value) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  if (!writable_) fail(1);
  // Filling is strict whatever setStrictBounds chose: a span that leaves the region raises and
  // nothing is filled. A count of 0 passes at any position.
  if (count < 0 || (count > 0 && !spanInside(row, column, count))) fail(2);
  if (count == 0) return;
  PixelCopier& pixels = copier();
  forEachStretch(row, column, count, true, [&](std::uint8_t* line, int offset, int, int k) {
    pixels.fill(line, offset, value, k);
  });
}

// ---- whole tiles --------------------------------------------------------------------

void ThreadSafeContextImp::tileIndexesChecked(int tileRow, int tileColumn) const {
  // A static image counts as a single tile, so only row 0 and column 0 are accepted.
  const int down = isStatic_ ? 1 : cache_.getTilesDown();
  const int across = isStatic_ ? 1 : cache_.getTilesAcross();
  if (tileRow < 0 || tileColumn < 0 || tileRow >= down || tileColumn >= across) fail(2);
}

// For a tiled image the caller gets a private copy of the tile, while the tile itself stays
// read-locked until it is released or committed. For a static image it gets the image's own
// buffer, and there is nothing to release.
bool ThreadSafeContextImp::acquireTile(int tileRow, int tileColumn, void** pixels) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  tileIndexesChecked(tileRow, tileColumn);
  if (isStatic_) {
    *pixels = staticBuffer_;
    return true;
  }
  // One tile at a time: a second acquire before a release or commit raises code 0.
  if (acquiredTile_) fail(0);
  PixelCopier& fill = copier();
  // Allocated before the tile is locked, so a failed allocation leaves no lock behind.
  std::unique_ptr<DataBuffer> buffer(new DataBuffer(tiledImage_->getTileBytes()));
  // The copy below is read from the image, so this context's pending changes have to get there
  // first. It comes before the read lock, because writing back this same tile would need the lock
  // out of the way.
  if (writable_) cache_.flush();
  TileEntry* entry = tiledImage_->lockTileForRead(Offset{tileColumn, tileRow});
  try {
    // When the entry has no pixels to give, the whole tile is filled with the outside value, which
    // is the clear color unless it was changed.
    if (!entry->readInto(*buffer))
      fill.fill(buffer->getData(), 0, outsideValue_, cache_.getTileWidth() * cache_.getTileHeight());
  } catch (...) {
    tiledImage_->unlockTileRead(entry);
    throw;
  }
  acquiredEntry_ = entry;
  acquiredTile_ = buffer.release();
  acquiredRow_ = tileRow;
  acquiredColumn_ = tileColumn;
  // Tells the cache which tile is locked, so that its own changed copy of that tile waits for
  // releaseHeld.
  cache_.setHeld(tileRow, tileColumn);
  *pixels = acquiredTile_->getData();
  return true;
}

void ThreadSafeContextImp::releaseTile() {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  // Also the way out for a static image, which never sets acquiredTile_. Changes made in the
  // acquired buffer are thrown away here; commitTile is what keeps them.
  if (!acquiredTile_) return;
  tiledImage_->unlockTileRead(acquiredEntry_);
  acquiredEntry_ = nullptr;
  delete acquiredTile_;
  acquiredTile_ = nullptr;
  acquiredRow_ = acquiredColumn_ = -1;
  // The copy of the tile changed while it was held goes back now that the
  // read lock is given back.
  cache_.releaseHeld();
}

bool ThreadSafeContextImp::commitTile() {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  // With nothing acquired this succeeds before the permission check, so it does not raise even in
  // a read-only context.
  if (!acquiredTile_) return true;
  if (!writable_) fail(1);
  const Offset tile{acquiredColumn_, acquiredRow_};
  // The read lock must go before the writes below, which are to the same tile. The tile's position
  // was saved above so that the handler can lock it again if they fail.
  tiledImage_->unlockTileRead(acquiredEntry_);
  acquiredEntry_ = nullptr;
  try {
    // The copy changed while the tile was held goes back first; the
    // committed tile is written last. This context's own reactor then marks
    // its copy of the tile stale.
    cache_.releaseHeld();
    tiledImage_->writeTileAt(tile, acquiredTile_->getData());
  } catch (...) {
    // Still acquired, as before the call.
    acquiredEntry_ = tiledImage_->lockTileForRead(tile);
    cache_.setHeld(tile.y, tile.x);
    throw;
  }
  // Reached only after the write succeeded; until then the buffer is kept so that the caller's
  // pointer stays valid and the commit can be tried again.
  delete acquiredTile_;
  acquiredTile_ = nullptr;
  acquiredRow_ = acquiredColumn_ = -1;
  return true;
}

bool ThreadSafeContextImp::isTileAllocated(int tileRow, int tileColumn) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkAttached();
  tileIndexesChecked(tileRow, tileColumn);
  // A static image has its buffer from the start, so its one tile counts as allocated.
  if (isStatic_) return true;
  TileEntry* entry = tiledImage_->lockTileForRead(Offset{tileColumn, tileRow});
  // This asks the image's own entry and does not flush first, so a change still waiting in this
  // context's cache may not show yet.
  const bool blank = entry->isBlank();
  tiledImage_->unlockTileRead(entry);
  return !blank;
}

}  // namespace Oxel
