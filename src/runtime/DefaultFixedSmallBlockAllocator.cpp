/*
 * Serves small blocks from a singly linked list of pages, all under one lock. Allocation takes the
 * first page with room and appends a new page when none has any. Freeing finds the page that
 * contains the address and deletes that page once it is empty.
 */
#include "runtime/DefaultFixedSmallBlockAllocator.h"

#include <mutex>
#include <new>

#include "runtime/SmallBlockPage.h"

DefaultFixedSmallBlockAllocator::DefaultFixedSmallBlockAllocator(std::uint8_t blockSize)
    : blockSize_(blockSize) {}

DefaultFixedSmallBlockAllocator::~DefaultFixedSmallBlockAllocator() {
  while (firstPage_) {
    // The link must be read before the page that holds it is deleted.
    SmallBlockPage* next = firstPage_->next;
    delete firstPage_;
    firstPage_ = next;
  }
}

void* DefaultFixedSmallBlockAllocator::allocate(std::uint32_t bytes) {
  if (bytes > static_cast<std::uint32_t>(blockSize_)) return nullptr;
  return allocateBlock();
}

void* DefaultFixedSmallBlockAllocator::allocateBlock() {
  if (blockSize_ <= 0) return nullptr;
  std::lock_guard<WinMutexLock> guard(lock_);
  // link addresses the pointer that leads to the current page, so after a full walk it is the null
  // slot at the end where a new page is hung, even in an empty list.
  SmallBlockPage** link = &firstPage_;
  for (; *link; link = &(*link)->next) {
    if (void* block = (*link)->allocate()) return block;
  }
  auto* page = new (std::nothrow) SmallBlockPage(static_cast<std::uint8_t>(blockSize_));
  if (!page) return nullptr;
  *link = page;
  return page->allocate();
}

void DefaultFixedSmallBlockAllocator::free(void** block) {
  if (!block || !*block) return;
  std::lock_guard<WinMutexLock> guard(lock_);
  for (SmallBlockPage** link = &firstPage_; *link; link = &(*link)->next) {
    SmallBlockPage* page = *link;
    if (!page->contains(*block)) continue;
    // A rejected address never deletes a page. An emptied page is unlinked through link first,
    // which needs no special case for the head.
    if (page->free(*block) && page->usedCount() == 0) {
      *link = page->next;
      delete page;
    }
    return;
  }
}

int DefaultFixedSmallBlockAllocator::getGranularity() { return blockSize_; }
int DefaultFixedSmallBlockAllocator::getBlockSize() { return blockSize_; }

int DefaultFixedSmallBlockAllocator::pageCount() {
  std::lock_guard<WinMutexLock> guard(lock_);
  int n = 0;
  for (SmallBlockPage* p = firstPage_; p; p = p->next) ++n;
  return n;
}
