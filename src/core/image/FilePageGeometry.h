#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "runtime/PagingSystemInterface.h"

namespace Oxel {

class FileReadDescriptor;
class ReadImageFileFrameInterface;

// How an image of some size is cut into square tiles of one data type.
struct FilePageGeometry {
  std::int32_t side = 0;
  std::int32_t lineBytes = 0;  // one tile line, padded to 8 bytes
  std::int64_t pageBytes = 0;
  std::int32_t tilesDown = 0;
  std::int32_t tilesAcross = 0;
  std::int32_t pageCount = 0;
};

// False when the tile size code, the data type or the size make no tiles, or
// when a page or the page count leaves the int range.
bool computeFilePageGeometry(TileSizeCode tileSize, const Size& imageSize, DataType dataType,
                             FilePageGeometry& out);

// A copy of the descriptor with the copy's open frame.
std::unique_ptr<FileReadDescriptor> copyDescriptor(const FileReadDescriptor& descriptor,
                                                   ReadImageFileFrameInterface** frame);

// The page index of a tile; -1 outside the grid.
std::int64_t pageIndexOf(const FilePageGeometry& g, int tileRow, int tileColumn);

// Fails with the page volume's Oxel::FileIOException for a bad set or page.
[[noreturn]] void failInvalidPage();

// The live page sets of a file paging system, whose handles are their
// addresses: a handle is used only while its set is alive. Sets still alive
// go with the registry.
template <class Set>
class LiveFileSets {
 public:
  LiveFileSets() = default;
  ~LiveFileSets() {
    for (Set* set : sets_) delete set;
  }
  LiveFileSets(const LiveFileSets&) = delete;
  LiveFileSets& operator=(const LiveFileSets&) = delete;

  PageSetHandle adopt(std::unique_ptr<Set> set) {
    std::lock_guard<std::mutex> held(lock_);
    sets_.insert(set.get());
    return static_cast<PageSetHandle>(reinterpret_cast<std::intptr_t>(set.release()));
  }
  // The set, or null for a handle of no live set.
  Set* lookUp(const PageSetHandle& handle) {
    auto* set = reinterpret_cast<Set*>(static_cast<std::intptr_t>(handle));
    std::lock_guard<std::mutex> held(lock_);
    return sets_.count(set) ? set : nullptr;
  }
  // The set; the page volume's FileIOException for a handle of no live set.
  Set& find(const PageSetHandle& handle) {
    Set* set = lookUp(handle);
    if (!set) failInvalidPage();
    return *set;
  }
  void destroy(Set* set) {
    {
      std::lock_guard<std::mutex> held(lock_);
      sets_.erase(set);
    }
    delete set;
  }
  int count() {
    std::lock_guard<std::mutex> held(lock_);
    return static_cast<int>(sets_.size());
  }
  template <class F>
  void forEach(F f) {
    std::lock_guard<std::mutex> held(lock_);
    for (Set* set : sets_) f(*set);
  }

 private:
  std::mutex lock_;
  std::unordered_set<Set*> sets_;
};

}  // namespace Oxel
