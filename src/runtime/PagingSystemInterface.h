#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

// Handles of the page stores: a page set (one per image) and a page in it.
// The invalid handle has -1 in both 32-bit halves.
using PageSetHandle = std::int64_t;
using PageHandle = std::int64_t;

// A store of tile pages, gathered in page sets.
class OXEL_API PagingSystemInterface {
 public:
  virtual ~PagingSystemInterface();

  virtual bool isInPageVolume(const PageSetHandle& set) = 0;
  virtual std::int64_t getInvalidHandle() = 0;
  virtual bool isInvalidHandle(const std::int64_t& handle) = 0;
  virtual PageSetHandle createPageSet(int tileRows, int tilesAcross, int pageBytes) = 0;
  virtual PageHandle acquirePage(const PageSetHandle& set, int tileRow, int tileColumn) = 0;
  virtual void releasePage(const PageSetHandle& set, const PageHandle& page) = 0;
  virtual void readPage(const PageSetHandle& set, const PageHandle& page, void* buffer) = 0;
  // Pages one after another into the buffer.
  virtual void readPages(const PageSetHandle& set, int count, const PageHandle* pages,
                         void* buffer) = 0;
  virtual void writePage(const PageSetHandle& set, const PageHandle& page,
                         const void* buffer) = 0;
  // Note the order: pages before count.
  virtual void writePages(const PageSetHandle& set, const PageHandle* pages, int count,
                          const void* buffer) = 0;
};

}  // namespace Oxel
