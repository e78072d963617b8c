#pragma once

#include <atomic>

#include <cstdint>
#include <memory>

#include "core/base/PointerSlotTable.h"
#include "core/image/TileTable.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"

namespace Oxel {

class ReadManyWriteOneLock;

// An image of any size held as a grid of square tiles in pages of a paging
// system: the page volume, or for images of large files the delay-load or the
// direct-read paging system. Copies share tiles until either side writes.
//
// Writes (paste, blend, oriented and column paste, the construction from
// rows) run one decomposer job; reads go through row composers, or straight
// to the file while the image is unmodified and the file is cheap to re-read.
class TiledImage : public ImageImp {
 public:
  TiledImage();
  ~TiledImage() override;  // under the image lock's write lock
  TiledImage(const TiledImage&) = delete;
  TiledImage& operator=(const TiledImage&) = delete;

  void construct(const FileReadDescriptor& file, TileSizeCode tileSize) override;
  void construct(RowProviderInterface* source, OrientationCode orientation,
                 TileSizeCode tileSize) override;
  void construct(void* buffer, int bufferBytes, int rowStride, const Size& size,
                 const DataModel& model) override;  // does nothing
  void construct(const Size& size, const DataModel& model, PixelValue clearColor,
                 TileSizeCode tileSize) override;
  void construct(const ImageRep& other) override;
  bool isSameImage(const ImageRep& other) const override;  // false
  const Size& getSize() const override;
  int getTileCount(int& tilesDown, int& tilesAcross) const override;
  void getTileSize(Size& out) const override;
  DataModel* getDataModel() override;
  FileReadDescriptor* getFileReadDescriptor() override;
  const PixelValue& getClearColor() const override;
  void setClearColor(PixelValue color) override;
  bool isConstructed() const override;
  bool isModified() const override;
  bool isStatic() const override;  // false
  void setDataModel(const DataModel& model) override;
  ImageContextRep* createContext(int accessMode, const Size& size, const Offset& origin,
                                 int tileCacheCapacity) override;
  RowProviderInterface* readOriented(const Size& size, const Offset& origin,
                                     OrientationCode orientation) override;
  RowProviderInterface* read(const Size& size, const Offset& origin) override;
  void clear() override;
  void paste(RowProviderInterface* source, const Offset& origin, bool transparent) override;
  void blend(RowProviderInterface* source, const Offset& origin, int opacity,
             bool transparent) override;
  void addReactor(ImageReactorInterface* reactor) override;
  void removeReactor(ImageReactorInterface* reactor) override;
  bool disableTileLocking(bool disable) override;

  int getRegistrationId() const override;
  void setRegistrationId(int id) override;
  void removeContext(int contextId) override;
  void pasteColumns(RowProviderInterface* source, const Offset& origin) override;

  // A blank image without per-tile locks, for the orientation filters.
  void constructTemporary(const Size& size, const DataModel& model, PixelValue clearColor,
                          TileSizeCode tileSize);
  void pasteOriented(RowProviderInterface* source, const Offset& origin,
                     OrientationCode orientation);
  // Closes the kept descriptors of every registered image built from the same
  // source and moves their tiles into the page volume.
  void detachFromFile();
  // The same over the session's image table, whose lock the caller holds.
  void detachFromFile(PointerSlotTable& images);
  void moveTilesToVolume();
  // Whether the image was detached from its file: it is then never read
  // straight from the file again.
  bool isDetachedFromFile() const { return detached_; }
  // Identifies the image first built; copies take their source's.
  std::int64_t getSourceIdentity() const { return sourceIdentity_; }
  PagingSystemInterface* getTileSource() const { return tileSource_; }

  // Tile access for composers, decomposers and contexts. Tile positions are
  // Offsets with x the tile column and y the tile row.
  void getTileIndex(Offset& out, int y, int x) const;
  int getTileBytes() const { return tileBytes_; }
  int getTileRowBytes() const { return tileRowBytes_; }
  // The content of a blank tile.
  void fillWithClearColor(void* buffer, int bytes) const;
  // Read locks follow tileLocking; write locks are taken whenever the table
  // has locks. Unlocking goes by the entry's position.
  TileEntry* lockTileForRead(const Offset& tile);
  TileEntry* lockTileForWrite(const Offset& tile);
  void unlockTileRead(TileEntry* entry);
  void unlockTileWrite(TileEntry* entry);
  // The writes set modified, go to the tile table and then tell every reactor
  // of every tile written, in order. writeTile expects the tile's write lock
  // held and answers the entry then in the slot, whose lock the caller holds.
  TileEntry* writeTile(TileEntry* entry, const void* buffer);
  void writeTileAt(const Offset& tile, const void* buffer);
  void writeTileRow(int tileRow, int firstColumn, int count, const void* buffer);
  void writeTileColumn(int tileColumn, int firstRow, int count, const void* buffer);

  // Enters a context made on this image in the contexts table (which holds
  // them as ImageContextRep); answers its context id.
  int addContext(ImageContextRep* context);

  // The tile size for automatic codes 5 and 6.
  static TileSizeCode chooseTileSize(int width, int height, const DataModel& model);

 private:
  // The source in the image's model ("TiledImage::paste", code 1).
  RowProviderInterface* convertSource(RowProviderInterface* source);
  void constructBlank(const Size& size, const DataModel& model, PixelValue clearColor,
                      TileSizeCode tileSize, bool locked);
  void setTileGeometry(TileSizeCode code);
  void tellReactors(int tileRow, int tileColumn, int count, int rowStep, int columnStep);
  void flushWritableContexts();
  void applyRetention();
  void detachIfSameSource(ImageImp* other);
  static std::int64_t newSourceIdentity();

  std::int32_t registrationId_ = -1;
  std::int64_t sourceIdentity_ = 0;
  TileTable tiles_;
  std::unique_ptr<FileReadDescriptor> descriptor_;
  std::unique_ptr<DataModel> model_;
  PixelValue clearColor_{PixelTypeData1};
  std::int32_t tileRowBytes_ = 0;
  std::int32_t tileBytes_ = 0;
  PointerSlotTable reactors_{PointerSlotTable::kNoLimit};
  PointerSlotTable contexts_{PointerSlotTable::kNoLimit};
  Size size_;
  std::int32_t tileHeight_ = 0;
  std::int32_t tileWidth_ = 0;
  ReadManyWriteOneLock* imageLock_ = nullptr;
  PagingSystemInterface* tileSource_ = nullptr;
  // Set by tile writes on any thread, read by every read of the image.
  std::atomic<bool> modified_{false};
  bool constructed_ = false;
  bool tileLocking_ = true;
  bool lockingFixed_ = false;
  bool detached_ = false;
};

}  // namespace Oxel
