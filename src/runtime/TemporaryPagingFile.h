#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/FileSpecifier.h"

namespace Oxel {
class RunTimeInterface;
class MutexLock;
class FileIOTicket;
}  // namespace Oxel

// A byte range of a paging file.
struct PagingExtent {
  std::int64_t offset = 0;
  std::int64_t size = 0;
  bool operator==(const PagingExtent&) const = default;
};

// One paging file of the page volume: a scratch file that vanishes when it is
// closed, carved into extents by a first-fit allocator whose free list is kept
// in offset order and coalesced. Used extents are named by reusable slots.
class TemporaryPagingFile {
 public:
  // Why a file offers no extents.
  enum class Failure { None, BadName, NoSpace, CannotCreate };

  // Creates the file only when the path's volume has at least maxBytes free;
  // otherwise (or when it cannot be created) the file holds the id -1 and its
  // free list stays empty.
  TemporaryPagingFile(Oxel::RunTimeInterface* runTime, const Oxel::FileSpecifier& path,
                      std::int64_t maxBytes);
  ~TemporaryPagingFile();
  TemporaryPagingFile(const TemporaryPagingFile&) = delete;
  TemporaryPagingFile& operator=(const TemporaryPagingFile&) = delete;

  // First fit: the slot of a new used extent of `bytes` bytes, or false.
  bool allocateExtent(std::int64_t bytes, int& slot);
  // Returns the slot's extent to the free list; an empty or unknown slot is ignored.
  void freeExtent(int slot);

  // One request at `offset` inside the slot's extent; null when the slot is not
  // in use or the range leaves the extent.
  Oxel::FileIOTicket* readExtent(int slot, void* buffer, std::uint32_t bytes,
                                 std::int64_t offset);
  Oxel::FileIOTicket* writeExtent(int slot, const void* buffer, std::uint32_t bytes,
                                  std::int64_t offset);

  int getFileId() const { return fileId_; }
  std::int64_t getMaxBytes() const { return maxBytes_; }
  Failure getFailure() const { return failure_; }

  // Snapshots for inspection.
  std::vector<PagingExtent> getFreeExtents() const;
  int getUsedCount() const;

 private:
  bool fileOffset(int slot, std::uint32_t bytes, std::int64_t offset, std::int64_t& at) const;

  Oxel::RunTimeInterface* runTime_;
  Oxel::MutexLock* lock_ = nullptr;
  std::vector<PagingExtent> freeList_;           // increasing offsets, none touching
  std::vector<std::unique_ptr<PagingExtent>> slots_;  // used extents; null = free slot
  std::int32_t freeHint_ = 0;
  std::int32_t freeCount_ = 0;
  std::int32_t usedCount_ = 0;
  int fileId_ = -1;
  std::int64_t maxBytes_ = 0;
  Failure failure_ = Failure::None;
};
