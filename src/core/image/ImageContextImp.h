#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/image/ContextTileCache.h"
#include "oxel/Geometry.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageContext.h"
#include "oxel/PixelTypes.h"

class PointerSlotTable;

namespace Oxel {

class DataBuffer;
class ImageImp;
class PixelCopier;
class StaticImage;
class TileEntry;
class TiledImage;

// What every context of an image holds: the image, its place in the image's
// context list, the model's pixel type, and the region in the image's own
// pixels and in 1-, 8-, 16-, 32-, 64- and 128-bit units (the views).
//
// Views: with P the image's storage bits and U a view's unit bits, a region
// at column x0 of width w covers x0 * P / U and w * P / U units when U <= P;
// when U > P, x0 / (U / P) rounded down and w / (U / P) rounded up, except
// that the 128-bit view of a 64-bit image takes w / 2 rounded down. Rows
// are the same in every view.
class ImageContextImp : public ImageContextRep, public HeapOperators {
 public:
  // Throws Oxel::ImageException "Image::createContext: Region Out Of Bounds",
  // code 0, when a view of the region does not fit the int range.
  ImageContextImp(ImageImp& image, const Size& size, const Offset& origin);
  ~ImageContextImp() override;

  virtual void setContextId(int id) { contextId_ = id; }
  int getContextId() const { return contextId_; }
  const Box& getRegion() const { return region_; }
  // The view of units of that many bits (1, 8, 16, 32, 64 or 128).
  const Box& getView(int bits) const;

  // The image is being destroyed: the context lets go of it, and every
  // operation but destruction throws Oxel::ImageContextException code 3.
  virtual void detach() = 0;
  // Detaches every context in the image's context list and empties it.
  static void detachAll(PointerSlotTable& contexts);

 protected:
  ImageImp* image_;
  std::int32_t contextId_ = -1;
  PixelType pixelType_;
  Box region_;
  Box views_[6];
};

// The context implementation. Over a tiled image it works on private tile
// copies in a small first-in first-out cache (single-pixel accesses near
// each other take no lock); over a static image, on the caller's buffer
// itself, addressed by its row stride in bytes. One thread uses a context at
// a time; a small mutex still guards it, because the image flushes its
// contexts from whichever thread reads or pastes.
//
// Two writable contexts that change one tile overwrite each other's changes
// when their copies go back (whole tiles: the last one written wins).
class ThreadSafeContextImp : public ImageContextImp {
 public:
  // accessMode 1 is writable; capacity is the most tile copies kept (at
  // least 1, at most the image's tile count).
  ThreadSafeContextImp(TiledImage& image, const Size& size, const Offset& origin, int accessMode,
                       int capacity);
  // Always writable, whatever the access mode.
  ThreadSafeContextImp(StaticImage& image, const Size& size, const Offset& origin);
  // Gives back an acquired tile, leaves the image's context list, then writes
  // back every modified copy. Never throws.
  ~ThreadSafeContextImp() override;

  PixelType getPixelType() override;
  void setStrictBounds(bool strict) override;
  void setOutsideValue(PixelValue value) override;
  int getPixel1(int x, int y) override;
  std::uint8_t getPixel8(int x, int y) override;
  std::uint16_t getPixel16(int x, int y) override;
  std::uint32_t getPixel32(int x, int y) override;
  std::uint64_t getPixel64(int x, int y) override;
  void getPixel128(std::uint8_t* out, int x, int y) override;
  void putPixel1(int x, int y, int bit) override;
  void putPixel8(int x, int y, std::uint8_t value) override;
  void putPixel16(int x, int y, std::uint16_t value) override;
  void putPixel32(int x, int y, std::uint32_t value) override;
  void putPixel64(int x, int y, std::uint64_t value) override;
  void putPixel128(int x, int y, const std::uint8_t* value) override;
  void flush() override;
  void getPixel(PixelValue& out, int x, int y) override;
  void putPixel(int x, int y, PixelValue value) override;
  void readRow(int row, int column, int count, void* destination) override;
  void writeRow(int row, int column, int count, const void* source) override;
  void fillRow(int row, int column, int count, PixelValue value) override;
  bool acquireTile(int tileRow, int tileColumn, void** pixels) override;
  void releaseTile() override;
  bool commitTile() override;
  bool isTileAllocated(int tileRow, int tileColumn) override;

  void detach() override;

  bool isWritable() const { return writable_; }
  int getCacheCapacity() const { return cache_.getCapacity(); }

 private:
  void checkAttached() const;
  // Reads or writes the bits / 8 bytes of unit x of row y (bits 8 to 128).
  // A unit past the tile grid or past the end of a static buffer is code 2.
  void accessUnit(int bits, int x, int y, std::uint8_t* bytes, bool write);
  // Inside the view: the unit read; outside: code 2 when strict, else the
  // outside value's leading bytes.
  void readUnit(int bits, int x, int y, std::uint8_t* bytes);
  void writeUnit(int bits, int x, int y, const std::uint8_t* bytes);
  int readBit(int x, int y);
  void writeBit(int x, int y, int bit);
  // The 1-bit unit's byte and the tile copy holding it.
  std::uint8_t* bitByte(int x, int y, CachedTile** tile);
  PixelCopier& copier();
  bool spanInside(int row, int column, int count) const;
  // Applies f(pixels of the row, first pixel in it, index in the span,
  // count) to each tile-sized stretch of a span inside the region.
  template <class F>
  void forEachStretch(int row, int column, int count, bool write, F&& f);
  void tileIndexesChecked(int tileRow, int tileColumn) const;

  ContextTileCache cache_;
  std::uint8_t* staticBuffer_ = nullptr;
  DataBuffer* acquiredTile_ = nullptr;
  std::int32_t acquiredRow_ = -1;
  std::int32_t acquiredColumn_ = -1;
  TileEntry* acquiredEntry_ = nullptr;
  TiledImage* tiledImage_ = nullptr;
  PixelCopier* copier_ = nullptr;
  PixelValue outsideValue_;
  bool isStatic_ = false;
  bool writable_ = false;
  bool nonStrict_ = false;
  bool detached_ = false;
  DataType dataType_ = DataType8Bit;
  std::int32_t staticStride_ = 0;
  std::int64_t staticBytes_ = 0;  // stride x height: the buffer's known extent
  std::mutex mutex_;
};

}  // namespace Oxel
