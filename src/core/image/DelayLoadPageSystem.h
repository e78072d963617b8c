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

class FileReadDescriptor;
class ReadImageFileFrameInterface;
class TemporaryPagingAndJobManager;

// One tile of a delay-loaded page set.
struct DelayLoadPageEntry {
  PageHandle volumePage = -1;  // while held, with storeInVolume
  std::uint8_t held = 0;
  std::uint8_t loaded = 0;  // read from the file and, with storeInVolume, in the volume
};

// The tiles of one image file, read from the file on first touch.
struct DelayLoadPageSet {
  std::unique_ptr<FileReadDescriptor> descriptor;  // a copy of the image's
  ReadImageFileFrameInterface* frame = nullptr;    // the copy's open frame
  PagingSystemInterface* volume = nullptr;
  PageSetHandle volumeSet = -1;  // only with storeInVolume
  std::int32_t tilesDown = 0;
  std::int32_t tilesAcross = 0;
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  std::int64_t pageBytes = 0;
  std::int32_t lineBytes = 0;  // one tile line of the data type, padded to 8 bytes
  std::int32_t pageCount = 0;
  std::unique_ptr<DelayLoadPageEntry[]> entries;
  bool storeInVolume = false;
  // Loading drives the descriptor's codec frame: one thread at a time. Flags
  // change under the same lock.
  std::mutex lock;
  std::int32_t heldCount = 0;  // entries held
  Size imageSize;
  DataType dataType = DataType8Bit;

  DelayLoadPageSet();
  ~DelayLoadPageSet();
};

// A paging system whose page sets read their tiles from the image file through
// the codec's sub-region row iterator the first time they are needed and,
// with storeInVolume, keep them in the page volume afterwards. Set handles
// are the sets' addresses (checked against the live sets), page handles the
// index tileRow * tilesAcross + tileColumn. A set deletes itself, and its
// descriptor copy, when its last held page is released.
//
// Reads and writes to the volume never take part in the jobs' read-ahead or
// write-behind, except a writePages handed on whole: a request of the caller
// is served in pieces, and a piece must not exchange the caller's buffer.
class DelayLoadPageSystem : public PagingSystemInterface {
 public:
  explicit DelayLoadPageSystem(PagingSystemInterface* volume);
  ~DelayLoadPageSystem() override;  // deletes the sets still alive
  DelayLoadPageSystem(const DelayLoadPageSystem&) = delete;
  DelayLoadPageSystem& operator=(const DelayLoadPageSystem&) = delete;

  // A new set over a copy of the descriptor; the invalid handle when the
  // sizes, tile size or data type cannot make one, memory is short or the
  // volume cannot make the volume set. The copy's own errors pass through.
  PageSetHandle createFilePageSet(const FileReadDescriptor& descriptor, TileSizeCode tileSize,
                                  const Size& imageSize, DataType dataType, bool storeInVolume);
  // The set's volume set (the invalid handle without storeInVolume).
  void getVolumePageSet(const PageSetHandle& set, PageSetHandle& out);
  // Loads the page into the buffer when it is not loaded yet (storing it in
  // the volume when held, with storeInVolume), answers its volume page (the
  // invalid handle when there is none), whose reference goes to the caller,
  // and clears its flags; deletes the set when no page remains held.
  void movePageToVolume(const PageSetHandle& set, const PageHandle& page, void* buffer,
                        PageHandle& volumePage);

  bool isInPageVolume(const PageSetHandle& set) override;
  std::int64_t getInvalidHandle() override;
  bool isInvalidHandle(const std::int64_t& handle) override;
  // File page sets only: the invalid handle.
  PageSetHandle createPageSet(int tileRows, int tilesAcross, int pageBytes) override;
  PageHandle acquirePage(const PageSetHandle& set, int tileRow, int tileColumn) override;
  void releasePage(const PageSetHandle& set, const PageHandle& page) override;
  void readPage(const PageSetHandle& set, const PageHandle& page, void* buffer) override;
  void readPages(const PageSetHandle& set, int count, const PageHandle* pages,
                 void* buffer) override;
  // Without storeInVolume nothing is written.
  void writePage(const PageSetHandle& set, const PageHandle& page, const void* buffer) override;
  void writePages(const PageSetHandle& set, const PageHandle* pages, int count,
                  const void* buffer) override;

  // Sets alive, for inspection.
  int getSetCount();

 private:
  void readFromVolume(DelayLoadPageSet& set, int count, const PageHandle* pages, void* buffer);
  void writeToVolume(DelayLoadPageSet& set, const PageHandle* pages, int count,
                     const void* buffer);

  PagingSystemInterface* volume_;
  TemporaryPagingAndJobManager* pageVolume_;  // the volume, when it is the page volume
  LiveFileSets<DelayLoadPageSet> sets_;
};

// Loads a run of `count` tiles of one tile row, from tile column `column`, out
// of the frame into `count` pages at `buffer` (pages of tileSide lines of
// lineBytes bytes). Pixels outside the image are 0.
void loadTilesFromFrame(ReadImageFileFrameInterface& frame, int tileSide, int lineBytes,
                        int tileRow, int column, int count, void* buffer);

}  // namespace Oxel
