/*
 * Carves one temporary file into byte extents and issues asynchronous reads and writes inside
 * them. The constructor puts a single range covering maxBytes on the free list, but only after its
 * checks pass, so a failed file has nothing to hand out. allocateExtent moves bytes from that list
 * into a slot, whose index the caller then passes to the read and write calls and finally to
 * freeExtent. The lock guards the list, the slots and the counters.
 */
#include "runtime/TemporaryPagingFile.h"

#include <iterator>

#include "core/base/MutexLockHeld.h"
#include "oxel/Locks.h"
#include "oxel/RunTimeInterface.h"

namespace {

constexpr std::int32_t kSlotLimit = 0x7FFFFFFF;

}  // namespace

TemporaryPagingFile::TemporaryPagingFile(Oxel::RunTimeInterface* runTime,
                                         const Oxel::FileSpecifier& path, std::int64_t maxBytes)
    : runTime_(runTime), maxBytes_(maxBytes) {
  lock_ = runTime_->createMutex();
  if (path.getKind() != FileSpecifierPath || path.getName().isEmpty()) {
    failure_ = Failure::BadName;
    return;
  }
  const std::int64_t free = runTime_->getFreeDiskSpace(path.getName());
  // Free space equal to maxBytes is enough; a size of zero or less also counts as NoSpace.
  if (maxBytes <= 0 || free < maxBytes) {
    failure_ = Failure::NoSpace;
    return;
  }
  if (!lock_) {  // without its lock the file cannot be shared safely
    failure_ = Failure::CannotCreate;
    return;
  }
  fileId_ = runTime_->createTemporaryFile(path);
  if (fileId_ == -1) {
    failure_ = Failure::CannotCreate;
    return;
  }
  freeList_.push_back({0, maxBytes});
}

TemporaryPagingFile::~TemporaryPagingFile() {
  if (fileId_ != -1) runTime_->closeFile(fileId_);
  delete lock_;
}

bool TemporaryPagingFile::allocateExtent(std::int64_t bytes, int& slot) {
  if (bytes <= 0) return false;
  Oxel::MutexLockHeld held(lock_);
  for (auto it = freeList_.begin(); it != freeList_.end(); ++it) {
    if (it->size < bytes) continue;
    // The extent is cut from the front of the range, which keeps the list in offset order: 30
    // bytes out of {0, 100} give {0, 30} and leave {30, 70}. An exact fit removes the entry, so no
    // empty range stays behind.
    auto used = std::make_unique<PagingExtent>(PagingExtent{it->offset, bytes});
    if (it->size == bytes) {
      freeList_.erase(it);
    } else {
      it->offset += bytes;
      it->size -= bytes;
    }
    // Reuse a freed slot (the hint first), else append.
    const auto count = static_cast<std::int32_t>(slots_.size());
    std::int32_t index = -1;
    if (freeCount_ > 0) {
      // The hint can be stale, naming a slot since refilled or, after an append, one past the
      // table; the scan then finds the free slot.
      if (freeHint_ < count && !slots_[static_cast<std::size_t>(freeHint_)]) {
        index = freeHint_;
      } else {
        for (std::int32_t i = 0; i < count; ++i)
          if (!slots_[static_cast<std::size_t>(i)]) {
            index = i;
            break;
          }
      }
    }
    if (index >= 0) {
      slots_[static_cast<std::size_t>(index)] = std::move(used);
      --freeCount_;
    } else {
      if (count >= kSlotLimit) return false;
      slots_.push_back(std::move(used));
      index = count;
      freeHint_ = count + 1;
    }
    ++usedCount_;
    slot = index;
    return true;
  }
  return false;
}

void TemporaryPagingFile::freeExtent(int slot) {
  Oxel::MutexLockHeld held(lock_);
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size() ||
      !slots_[static_cast<std::size_t>(slot)])
    return;
  // Copied by value because the reset below destroys the extent.
  const PagingExtent extent = *slots_[static_cast<std::size_t>(slot)];
  slots_[static_cast<std::size_t>(slot)].reset();
  ++freeCount_;
  freeHint_ = slot;
  --usedCount_;

  // Insert in offset order, merging with the neighbours it touches.
  auto next = freeList_.begin();
  while (next != freeList_.end() && next->offset < extent.offset) ++next;
  // With {0, 10} and {30, 10} free, releasing {10, 20} touches both (0 + 10 = 10, 10 + 20 = 30),
  // and all three become {0, 40}.
  const bool touchesNext = next != freeList_.end() && extent.offset + extent.size == next->offset;
  const bool touchesPrevious =
      next != freeList_.begin() && std::prev(next)->offset + std::prev(next)->size == extent.offset;
  if (touchesPrevious && touchesNext) {
    auto previous = std::prev(next);
    previous->size += extent.size + next->size;
    freeList_.erase(next);
  } else if (touchesPrevious) {
    std::prev(next)->size += extent.size;
  } else if (touchesNext) {
    next->offset = extent.offset;
    next->size += extent.size;
  } else {
    freeList_.insert(next, extent);
  }
}

bool TemporaryPagingFile::fileOffset(int slot, std::uint32_t bytes, std::int64_t offset,
                                     std::int64_t& at) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
  const PagingExtent* extent = slots_[static_cast<std::size_t>(slot)].get();
  // Subtracting the offset, already known to be within the extent, avoids overflow in a sum. In a
  // 100-byte extent at offset 60, 40 bytes pass and 41 fail.
  if (!extent || offset < 0 || offset > extent->size ||
      static_cast<std::int64_t>(bytes) > extent->size - offset)
    return false;
  at = extent->offset + offset;
  return true;
}

Oxel::FileIOTicket* TemporaryPagingFile::readExtent(int slot, void* buffer, std::uint32_t bytes,
                                                    std::int64_t offset) {
  std::int64_t at = 0;
  {
    // Only the lookup is locked, so the slot must stay allocated until the request completes, or
    // its range could go to another extent.
    Oxel::MutexLockHeld held(lock_);
    if (!fileOffset(slot, bytes, offset, at)) return nullptr;
  }
  return runTime_->readAsync(buffer, bytes, at, fileId_);
}

Oxel::FileIOTicket* TemporaryPagingFile::writeExtent(int slot, const void* buffer,
                                                     std::uint32_t bytes, std::int64_t offset) {
  std::int64_t at = 0;
  {
    Oxel::MutexLockHeld held(lock_);
    if (!fileOffset(slot, bytes, offset, at)) return nullptr;
  }
  return runTime_->writeAsync(buffer, bytes, at, fileId_);
}

std::vector<PagingExtent> TemporaryPagingFile::getFreeExtents() const {
  Oxel::MutexLockHeld held(lock_);
  return freeList_;
}

int TemporaryPagingFile::getUsedCount() const {
  Oxel::MutexLockHeld held(lock_);
  return usedCount_;
}
