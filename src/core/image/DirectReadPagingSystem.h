#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "core/image/FilePageGeometry.h"
#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "runtime/PagingSystemInterface.h"

namespace Oxel {

class DirectTileReadInterface;
class FileReadDescriptor;

// The tiles of one tiled image file, read from it on every request.
struct DirectReadPageSet {
  DirectTileReadInterface* frame = nullptr;        // the copy's open frame
  std::unique_ptr<FileReadDescriptor> descriptor;  // a copy of the image's
  TileSizeCode tileSize = TileSize64;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t tilesDown = 0;
  std::int32_t tilesAcross = 0;
  std::int64_t pageBytes = 0;
  std::int32_t pageCount = 0;
  std::unique_ptr<std::uint8_t[]> held;
  std::mutex lock;  // one readTile at a time through the frame; the flags
  std::int32_t heldCount = 0;

  DirectReadPageSet();
  ~DirectReadPageSet();
};

// A paging system that reads every tile from the image file through the
// frame's DirectTileReadInterface and stores nothing. Set handles are the
// sets' addresses (checked against the live sets), page handles the index
// tileRow * tilesAcross + tileColumn. A set deletes itself, and its
// descriptor copy, when its last held page is released.
class DirectReadPagingSystem : public PagingSystemInterface {
 public:
  DirectReadPagingSystem();
  ~DirectReadPagingSystem() override;  // deletes the sets still alive
  DirectReadPagingSystem(const DirectReadPagingSystem&) = delete;
  DirectReadPagingSystem& operator=(const DirectReadPagingSystem&) = delete;

  // A new set over a copy of the descriptor; the invalid handle when the
  // frame reads no tiles directly, its tiles are not of that size, or the
  // sizes or data type cannot make one. The copy's own errors pass through.
  PageSetHandle createFilePageSet(const FileReadDescriptor& descriptor, TileSizeCode tileSize,
                                  const Size& imageSize, DataType dataType);

  bool isInPageVolume(const PageSetHandle& set) override;  // false
  std::int64_t getInvalidHandle() override;                // -1
  bool isInvalidHandle(const std::int64_t& handle) override;
  PageSetHandle createPageSet(int tileRows, int tilesAcross, int pageBytes) override;
  PageHandle acquirePage(const PageSetHandle& set, int tileRow, int tileColumn) override;
  void releasePage(const PageSetHandle& set, const PageHandle& page) override;
  void readPage(const PageSetHandle& set, const PageHandle& page, void* buffer) override;
  void readPages(const PageSetHandle& set, int count, const PageHandle* pages,
                 void* buffer) override;
  void writePage(const PageSetHandle& set, const PageHandle& page, const void* buffer) override;
  void writePages(const PageSetHandle& set, const PageHandle* pages, int count,
                  const void* buffer) override;

  int getSetCount();

 private:
  LiveFileSets<DirectReadPageSet> sets_;
};

}  // namespace Oxel
