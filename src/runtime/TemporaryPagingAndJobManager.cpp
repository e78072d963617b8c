/*
 * Keeps the tile pages of page sets in paging files and deals out memory blocks to jobs. A band,
 * one tile row of a set, gets an extent when it is first written and loses it when its last held
 * page is released. Requests are cut into runs, located under setLock_, issued outside it and
 * settled as a batch. A request that is one run from a job's own buffer may exchange that buffer
 * with a spare, so the job must take the address from its grant again. The job table's lock is
 * taken before the others.
 */
#include "runtime/TemporaryPagingAndJobManager.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "core/base/SessionServices.h"
#include "oxel/Exceptions.h"
#include "oxel/FileIOTicket.h"
#include "oxel/Locks.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/PagingFileProvider.h"
#include "oxel/RunTimeInterface.h"
#include "runtime/Job.h"
#include "runtime/SlotTableGuard.h"
#include "runtime/WinHeap.h"

namespace Oxel {
namespace {

// Growing the table by this many rows may move it, so a row pointer holds good only while setLock_
// is held.
constexpr std::int32_t kSetTableGrowth = 64;
constexpr std::int32_t kPagingFileGrowth = 5;
// Also the length of Batch's fixed array, so issue() must settle as soon as this count is reached.
constexpr int kBatchRequests = 100;
// Largest single request; longer runs are split.
constexpr std::int64_t kMaxRequestBytes = 0x7FFFF000;

[[noreturn]] void fail(const char* message, int code) { raise<FileIOException>(message, code); }

}  // namespace

// Consecutive request entries of one tile row with columns increasing by 1.
struct TemporaryPagingAndJobManager::Run {
  int first = 0;  // index of the run's first entry in the request
  int count = 0;
  int row = 0;
  int column = 0;
};

// Where a stored run lies.
struct TemporaryPagingAndJobManager::RunPlace {
  // Stays usable after setLock_ is let go: files are only appended, and the vector moves their
  // owning pointers, not the files themselves.
  TemporaryPagingFile* file = nullptr;
  int slot = -1;
  std::int64_t offset = 0;  // inside the band's extent
  std::int64_t bytes = 0;
};

// Requests in flight of one call, waited for and released together. Whatever
// happens, every ticket is released exactly once; a failure is thrown only
// after all of them were.
class TemporaryPagingAndJobManager::Batch {
 public:
  Batch(RunTimeInterface* runTime, bool reading) : runTime_(runTime), reading_(reading) {}
  // When an exception leaves the caller, requests may still be moving data to or from its buffer,
  // so they are waited for here. The result is dropped, as a destructor must not throw.
  ~Batch() { settle(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Issues the place's requests; after every 100, all are settled.
  void issue(const RunPlace& place, unsigned char* buffer) {
    // A place of 3,000,000,000 bytes goes out as 2,147,479,552 bytes at the place's offset and
    // 852,520,448 bytes right after them.
    for (std::int64_t done = 0; done < place.bytes;) {
      const std::int64_t bytes = std::min(place.bytes - done, kMaxRequestBytes);
      const auto n = static_cast<std::uint32_t>(bytes);
      // The index stays below 100: reaching 100 calls finish(), and settling sets the count back
      // to 0 even when finish() then throws.
      Pending& p = pending_[count_++];
      p.buffer = buffer + done;
      p.bytes = n;
      // A request that could not be issued leaves a null ticket, which settle() counts as a
      // failure; the loop goes on with the rest.
      p.ticket = reading_ ? place.file->readExtent(place.slot, p.buffer, n, place.offset + done)
                          : place.file->writeExtent(place.slot, p.buffer, n, place.offset + done);
      done += bytes;
      if (count_ == kBatchRequests) finish();
    }
  }

  // Settles what is pending and throws when a request failed.
  void finish() {
    if (settle())
      reading_ ? fail("Paging file read failed", PageVolumeReadFailed)
               : fail("Paging file write failed", PageVolumeWriteFailed);
  }

 private:
  struct Pending {
    FileIOTicket* ticket = nullptr;
    unsigned char* buffer = nullptr;
    std::uint32_t bytes = 0;
  };

  // Waits for and releases every pending ticket; true when one failed. A read
  // past the end of the file lies in a stored extent that was never written:
  // its bytes are zeros.
  bool settle() {
    // A failure does not end the loop, because the later tickets still have to be waited for and
    // released.
    bool failed = false;
    for (int i = 0; i < count_; ++i) {
      Pending& p = pending_[i];
      if (!p.ticket) {
        failed = true;
        continue;
      }
      const bool done = p.ticket->wait(-1);
      // The status is read before the release, after which the ticket must not be touched.
      const std::int32_t status = p.ticket->getStatus();
      runTime_->releaseTicket(p.ticket);
      p.ticket = nullptr;
      if (done) continue;
      if (reading_ && status == 2)
        std::memset(p.buffer, 0, p.bytes);
      else
        failed = true;
    }
    // With the count at 0 a second call does nothing, so the destructor may follow finish().
    count_ = 0;
    return failed;
  }

  RunTimeInterface* runTime_;
  bool reading_;
  int count_ = 0;
  // A fixed array needs no allocation between issuing a request and recording its ticket, so no
  // ticket can be lost to a failed allocation.
  Pending pending_[kBatchRequests];
};

// A null runTime selects the current run-time layer. The table gets its lock here, before another
// thread can reach it.
TemporaryPagingAndJobManager::TemporaryPagingAndJobManager(RunTimeInterface* runTime)
    : runTime_(runTime ? runTime : &currentRunTime()), jobTable_(PointerSlotTable::kNoLimit) {
  pagingFiles_.reserve(static_cast<std::size_t>(pagingFileCapacity_));
  jobTable_.ensureLock();
}

TemporaryPagingAndJobManager::~TemporaryPagingAndJobManager() {
  pagingFiles_.clear();  // closing a paging file deletes it
  for (int i = 0; i < jobTable_.getSlotCount(); ++i) {
    auto* record = static_cast<JobRecord*>(jobTable_.at(i));
    if (!record) continue;
    // A job still registered must be alive at this point, since its record holds a plain pointer
    // to it. Id -1 tells it that it no longer has a record.
    record->job->setJobId(-1);
    freeSpare(*record);
    freeBuffer(record->buffer, record->bufferHeap);
    delete record;
  }
  sets_.clear();
  if (heap_) retireTileHeap(heap_);  // goes once its last block is freed
}

// ---- handles ----------------------------------------------------------------

PageHandle TemporaryPagingAndJobManager::makePageHandle(int tileRow, int tileColumn) {
  // The column takes the upper 32 bits and the row the lower: row 3, column 2 gives 2 * 4294967296
  // + 3 = 8589934595. Going through uint32_t keeps a negative row from spreading its sign bits
  // into the column half.
  return static_cast<PageHandle>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(tileColumn))
                                  << 32) |
                                 static_cast<std::uint32_t>(tileRow));
}

int TemporaryPagingAndJobManager::pageRow(const PageHandle& page) {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(page)));
}

int TemporaryPagingAndJobManager::pageColumn(const PageHandle& page) {
  // The shift is done on the unsigned value, so no sign bits come in from above; the last cast
  // turns 0xFFFFFFFF back into -1.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(page) >> 32));
}

bool TemporaryPagingAndJobManager::isInPageVolume(const PageSetHandle& set) {
  // Tests the handle's value alone; whether the set still exists is for findSet to answer.
  return !isInvalidHandle(set);
}

// With all 64 bits set, both halves read as -1, which is what isInvalidHandle tests. The value
// serves for sets and pages alike.
std::int64_t TemporaryPagingAndJobManager::getInvalidHandle() { return -1; }

bool TemporaryPagingAndJobManager::isInvalidHandle(const std::int64_t& handle) {
  return pageRow(handle) == -1 && pageColumn(handle) == -1;
}

// ---- set table ----------------------------------------------------------------

TemporaryPageSet* TemporaryPagingAndJobManager::findSet(const PageSetHandle& set) {
  // The caller holds setLock_ and must drop the pointer before letting go, since createPageSet may
  // move the table. Negative handles are refused before the value is used as an index.
  if (set < 0 || set >= static_cast<PageSetHandle>(sets_.size())) return nullptr;
  TemporaryPageSet& row = sets_[static_cast<std::size_t>(set)];
  return row.bandCount < 0 ? nullptr : &row;
}

// The set's page size; a FileIOException when there is no such set.
std::int64_t TemporaryPagingAndJobManager::pageBytesOf(const PageSetHandle& set) {
  // The size is copied out under the lock, so the caller needs no row pointer afterwards.
  std::lock_guard<Light_Mutex> held(setLock_);
  const TemporaryPageSet* row = findSet(set);
  if (!row) fail("Invalid page handle", PageVolumeInvalidPage);
  return row->pageBytes;
}

PageSetHandle TemporaryPagingAndJobManager::createPageSet(int tileRows, int tilesAcross,
                                                          int pageBytes) {
  // Bad dimensions give the invalid handle, not an exception.
  if (tileRows <= 0 || tilesAcross <= 0 || pageBytes <= 0) return getInvalidHandle();
  // Tiles are numbered by a 32-bit index (a band's firstTile).
  if (static_cast<std::int64_t>(tileRows) * tilesAcross > 0x7FFFFFFF) return getInvalidHandle();
  // The bands are allocated before the lock is taken, and without throwing, so that a lack of
  // memory here also ends in the invalid handle.
  std::unique_ptr<TemporaryPageBand[]> bands(new (std::nothrow)
                                                 TemporaryPageBand[static_cast<std::size_t>(tileRows)]);
  if (!bands) return getInvalidHandle();
  for (int b = 0; b < tileRows; ++b) {
    // With 8 tiles across, band 3 starts at tile 24. The check on the product above keeps this
    // multiplication inside 32 bits.
    bands[static_cast<std::size_t>(b)].firstTile = b * tilesAcross;
    bands[static_cast<std::size_t>(b)].tileCount = tilesAcross;
  }
  std::lock_guard<Light_Mutex> held(setLock_);
  // The first free row is taken, so the handle of a freed set can come back for a new one. If no
  // row is free, index equals the old size and names the first of the added rows.
  std::size_t index = 0;
  while (index < sets_.size() && sets_[index].bandCount != -1) ++index;
  if (index == sets_.size()) sets_.resize(sets_.size() + kSetTableGrowth);
  TemporaryPageSet& row = sets_[index];
  row.bandCount = tileRows;
  row.tilesPerBand = tilesAcross;
  row.pageBytes = pageBytes;
  row.bands = std::move(bands);
  // A new set has no pages held. It stays until a first page has been acquired and the count has
  // fallen back to 0.
  row.refCount = 0;
  ++setCount_;
  return static_cast<PageSetHandle>(index);
}

int TemporaryPagingAndJobManager::getSetCapacity() {
  std::lock_guard<Light_Mutex> held(setLock_);
  return static_cast<int>(sets_.size());
}

// Acquiring only counts; no space in a paging file is taken before the first write. Acquiring the
// same page twice needs two releases.
PageHandle TemporaryPagingAndJobManager::acquirePage(const PageSetHandle& set, int tileRow,
                                                     int tileColumn) {
  std::lock_guard<Light_Mutex> held(setLock_);
  TemporaryPageSet* row = findSet(set);
  if (!row || tileRow < 0 || tileRow >= row->bandCount || tileColumn < 0 ||
      tileColumn >= row->tilesPerBand)
    return getInvalidHandle();
  // Both counts move together, so the set's count remains the sum of its bands' counts.
  ++row->bands[static_cast<std::size_t>(tileRow)].refCount;
  ++row->refCount;
  return makePageHandle(tileRow, tileColumn);
}

// The caller holds setLock_ and passes a row in use, as setCount_ is lowered unconditionally. The
// row stays in the table, so the handles of other sets keep their meaning; references to its bands
// end here.
void TemporaryPagingAndJobManager::freeRow(TemporaryPageSet& row) {
  for (int b = 0; b < row.bandCount; ++b) {
    TemporaryPageBand& band = row.bands[static_cast<std::size_t>(b)];
    if (band.stored)
      pagingFiles_[static_cast<std::size_t>(band.pagingFileIndex)]->freeExtent(band.extentSlot);
  }
  row.bands.reset();
  row.bandCount = -1;
  row.refCount = 0;
  --setCount_;
}

// Holding pages (0,0), (0,1) and (1,0) gives band counts 2 and 1 and a set count of 3. Releasing
// (1,0) frees band 1's extent; releasing the other two frees band 0's extent and then the set.
void TemporaryPagingAndJobManager::releasePage(const PageSetHandle& set, const PageHandle& page) {
  std::lock_guard<Light_Mutex> held(setLock_);
  TemporaryPageSet* row = findSet(set);
  const int r = pageRow(page);
  // Counts are kept per band, so only the row half of the handle matters here.
  if (!row || r < 0 || r >= row->bandCount) return;
  TemporaryPageBand& band = row->bands[static_cast<std::size_t>(r)];
  if (band.refCount <= 0) return;  // more releases than acquires
  --band.refCount;
  --row->refCount;
  // The band's contents go with its extent: reading it afterwards fails as not stored until it is
  // written again.
  if (band.refCount == 0 && band.stored) {
    pagingFiles_[static_cast<std::size_t>(band.pagingFileIndex)]->freeExtent(band.extentSlot);
    band.extentSlot = -1;
    band.stored = 0;
  }
  // This must come last, since freeRow destroys the band that the reference above names.
  if (row->refCount == 0) freeRow(*row);
}

// ---- storing ------------------------------------------------------------------

TemporaryPagingAndJobManager::Run TemporaryPagingAndJobManager::cutRun(const PageHandle* pages,
                                                                       int count, int first) {
  // Needs first < count. For pages (2,4), (2,5), (2,7) a cut at 0 gives column 4 with count 2, and
  // a cut at 2 gives column 7 with count 1. Callers advance by the run's count, which is at least
  // 1, so their loops end.
  Run run;
  run.first = first;
  run.row = pageRow(pages[first]);
  run.column = pageColumn(pages[first]);
  run.count = 1;
  // The expected column is computed in 64 bits, so a column near the top of the int range cannot
  // overflow.
  while (first + run.count < count && pageRow(pages[first + run.count]) == run.row &&
         static_cast<std::int64_t>(pageColumn(pages[first + run.count])) ==
             static_cast<std::int64_t>(run.column) + run.count)
    ++run.count;
  return run;
}

// Where a run of a stored band lies; the caller holds the set lock.
TemporaryPagingAndJobManager::RunPlace TemporaryPagingAndJobManager::placeOf(
    const TemporaryPageSet& row, const Run& run) {
  const TemporaryPageBand& band = row.bands[static_cast<std::size_t>(run.row)];
  RunPlace place;
  place.file = pagingFiles_[static_cast<std::size_t>(band.pagingFileIndex)].get();
  place.slot = band.extentSlot;
  const std::int64_t pageBytes = row.pageBytes;
  // The offset counts from the start of the band's extent. With 8 tiles per band, 65536-byte
  // pages, row 3 and column 2 it is (24 + 2 - 24) * 65536 = 131072.
  place.offset =
      (static_cast<std::int64_t>(run.row) * row.tilesPerBand + run.column - band.firstTile) *
      pageBytes;
  place.bytes = static_cast<std::int64_t>(run.count) * pageBytes;
  return place;
}

// Under the set lock: the run's set row, or a FileIOException when the run is
// not in the set.
TemporaryPageSet& TemporaryPagingAndJobManager::rowOfRun(const PageSetHandle& set,
                                                         const Run& run) {
  TemporaryPageSet* row = findSet(set);
  // Comparing with tilesPerBand - count avoids the sum column + count, which could overflow. With
  // 8 tiles, column 6 and count 3 are refused because 6 > 5.
  if (!row || run.row < 0 || run.row >= row->bandCount || run.column < 0 || run.count <= 0 ||
      run.column > row->tilesPerBand - run.count)
    fail("Invalid page handle", PageVolumeInvalidPage);
  return *row;
}

// Where a run lies; a FileIOException when its band is not stored.
TemporaryPagingAndJobManager::RunPlace TemporaryPagingAndJobManager::placeStoredRun(
    const PageSetHandle& set, const Run& run) {
  // The place is returned by value, so the disk request can be issued after the lock is gone.
  std::lock_guard<Light_Mutex> held(setLock_);
  const TemporaryPageSet& row = rowOfRun(set, run);
  if (!row.bands[static_cast<std::size_t>(run.row)].stored)
    fail("Page not stored in paging files", PageVolumeNotStored);
  return placeOf(row, run);
}

// Stores the run's band when it is not stored yet (in the first paging file
// with room) and answers where the run lies. A band none of whose pages is
// acquired takes the run's pages as acquired. When no file has room the
// provider is asked once, never under the set lock.
TemporaryPagingAndJobManager::RunPlace TemporaryPagingAndJobManager::storeRun(
    const PageSetHandle& set, const Run& run) {
  // At most two rounds: one with the files at hand and one after the provider has supplied a file.
  // Each round looks the set up again, since it may have gone, or its band may have been stored,
  // while the lock was free.
  for (bool providerAsked = false;; providerAsked = true) {
    std::int64_t needed = 0;
    {
      std::lock_guard<Light_Mutex> held(setLock_);
      TemporaryPageSet& row = rowOfRun(set, run);
      TemporaryPageBand& band = row.bands[static_cast<std::size_t>(run.row)];
      // Space is reserved for the whole band even when the run is one page: 8 pages of 65536 bytes
      // need 524288.
      needed = static_cast<std::int64_t>(row.pageBytes) * row.tilesPerBand;
      // A band already stored skips the search and keeps its extent, so rewriting a page goes to
      // the same place.
      for (std::size_t i = 0; !band.stored && i < pagingFiles_.size(); ++i) {
        int slot = -1;
        if (pagingFiles_[i]->allocateExtent(needed, slot)) {
          band.pagingFileIndex = static_cast<std::int32_t>(i);
          band.extentSlot = slot;
          band.firstTile = row.tilesPerBand * run.row;
          band.tileCount = row.tilesPerBand;
          band.stored = 1;
        }
      }
      if (band.stored) {
        // A band written while none of its pages is held is held by the
        // writer, a page for each page of the run, so that the releases that
        // follow free it.
        if (band.refCount == 0) {
          // Writing 4 pages of a band that nobody holds sets its count to 4, and four releases
          // then free the extent. A band already held keeps its count.
          band.refCount = run.count;
          row.refCount += run.count;
        }
        return placeOf(row, run);
      }
    }
    // The lock is free again here. addPagingFile takes setLock_ itself, and the provider is
    // outside code that may call back into this object.
    PagingFileProvider* provider = provider_.load();
    if (providerAsked || !provider) break;
    FileSpecifier path;
    std::int64_t maxBytes = 0;
    // Only an answer of 1 means that path and maxBytes were filled in.
    if (provider->provideFile(needed, path, maxBytes) != 1) break;
    int index = 0;
    // The index is not needed: the next round searches the files again and comes to the new one
    // last.
    addPagingFile(path, maxBytes, index);
  }
  fail("No space in paging files", PageVolumeNoSpace);
}

// ---- reading and writing ----------------------------------------------------------

void TemporaryPagingAndJobManager::readPage(const PageSetHandle& set, const PageHandle& page,
                                            void* buffer) {
  // A null buffer is reported with the same error as a bad page.
  if (!buffer) fail("Invalid page handle", PageVolumeInvalidPage);
  // A single page is a run of one. This path takes no job table lock and does not look for a job's
  // buffer.
  const Run run{0, 1, pageRow(page), pageColumn(page)};
  const RunPlace place = placeStoredRun(set, run);
  Batch batch(runTime_, true);
  batch.issue(place, static_cast<unsigned char*>(buffer));
  batch.finish();
}

void TemporaryPagingAndJobManager::writePage(const PageSetHandle& set, const PageHandle& page,
                                             const void* buffer) {
  if (!buffer) fail("Invalid page handle", PageVolumeInvalidPage);
  const Run run{0, 1, pageRow(page), pageColumn(page)};
  // Storing comes before the batch exists, so when no space is found the exception leaves with no
  // request issued.
  const RunPlace place = storeRun(set, run);
  Batch batch(runTime_, false);
  // Batch keeps one non-const pointer type for both directions; a writing batch does not change
  // the buffer itself.
  batch.issue(place, static_cast<unsigned char*>(const_cast<void*>(buffer)));
  batch.finish();
}

void TemporaryPagingAndJobManager::readPages(const PageSetHandle& set, int count,
                                             const PageHandle* pages, void* buffer) {
  // The last argument lets the read be served from a job's read-ahead. The "Alone" variants pass
  // false and leave job buffers as they are.
  readRuns(set, count, pages, buffer, true);
}

void TemporaryPagingAndJobManager::writePages(const PageSetHandle& set, const PageHandle* pages,
                                              int count, const void* buffer) {
  writeRuns(set, pages, count, buffer, true);
}

void TemporaryPagingAndJobManager::readPagesAlone(const PageSetHandle& set, int count,
                                                  const PageHandle* pages, void* buffer) {
  readRuns(set, count, pages, buffer, false);
}

void TemporaryPagingAndJobManager::writePagesAlone(const PageSetHandle& set,
                                                   const PageHandle* pages, int count,
                                                   const void* buffer) {
  writeRuns(set, pages, count, buffer, false);
}

void TemporaryPagingAndJobManager::readRuns(const PageSetHandle& set, int count,
                                            const PageHandle* pages, void* buffer,
                                            bool withJobs) {
  if (count <= 0 || !pages || !buffer) return;
  // Held until the data has arrived, so no other thread can change or delete the job records or
  // exchange their buffers meanwhile.
  SlotTableGuard guard(jobTable_);
  const std::int64_t pageBytes = pageBytesOf(set);
  auto* out = static_cast<unsigned char*>(buffer);
  const Run whole = cutRun(pages, count, 0);
  // Jobs come in only when the first run covers the whole request, that is, neighbouring pages of
  // one band in rising order.
  const bool jobRun = withJobs && whole.count == count;
  // When this succeeds the data is in the job's newly granted buffer, not in the block passed in,
  // which has become the spare.
  if (jobRun && serveFromReadAhead(set, whole, buffer)) return;
  Batch batch(runTime_, true);
  for (int i = 0; i < count;) {
    const Run run = cutRun(pages, count, i);
    // An unstored band stops the read: what was issued is settled (the batch
    // does so as the exception leaves) and the rest of the buffer is untouched.
    const RunPlace place = placeStoredRun(set, run);
    // Buffer positions follow the order of the request, not the columns: a run starting at entry 5
    // lands 5 pages into the buffer.
    batch.issue(place, out + static_cast<std::int64_t>(run.first) * pageBytes);
    i += run.count;
  }
  // Started before finish() waits, so that the disk can work on the next band while this one is
  // still coming in.
  if (jobRun) startReadAhead(set, whole, buffer);
  batch.finish();
}

void TemporaryPagingAndJobManager::writeRuns(const PageSetHandle& set, const PageHandle* pages,
                                             int count, const void* buffer, bool withJobs) {
  if (count <= 0 || !pages || !buffer) return;
  SlotTableGuard guard(jobTable_);
  const std::int64_t pageBytes = pageBytesOf(set);
  auto* in = static_cast<unsigned char*>(const_cast<void*>(buffer));
  const Run whole = cutRun(pages, count, 0);
  // On success the passed block belongs to the pending write, and the job continues in the block
  // of its new grant. On false the block is unchanged and is written below.
  if (withJobs && whole.count == count && startWriteBehind(set, whole, buffer)) return;
  Batch batch(runTime_, false);
  for (int i = 0; i < count;) {
    const Run run = cutRun(pages, count, i);
    // Bands are stored run by run, so a failure for lack of space can leave earlier runs of the
    // same request already written.
    const RunPlace place = storeRun(set, run);
    batch.issue(place, in + static_cast<std::int64_t>(run.first) * pageBytes);
    i += run.count;
  }
  batch.finish();
}

// ---- read-ahead and write-behind ---------------------------------------------------

namespace {

// Whether band lies on the job's side of limit.
bool withinLimit(int band, int limit, int direction) {
  // A backward job steps below band 0 at its end, hence the first test. With direction -1 and
  // limit 2, band 3 is inside and band 1 is not.
  if (band < 0) return false;
  return direction > 0 ? band <= limit : band >= limit;
}

}  // namespace

// The caller holds the job table's lock. State 2 means a block was granted; the address must be
// the block's start, so a pointer into its middle finds no job and is handled as an ordinary
// request.
JobRecord* TemporaryPagingAndJobManager::jobWithBuffer(const void* buffer) {
  const int slots = jobTable_.getSlotCount();
  for (int i = 0; i < slots; ++i) {
    auto* record = static_cast<JobRecord*>(jobTable_.at(i));
    if (record && record->state == 2 && record->buffer == buffer) return record;
  }
  return nullptr;
}

// pagingFile is written only when the answer is true, so callers give it a starting value.
bool TemporaryPagingAndJobManager::storedBand(const PageSetHandle& set, int band,
                                              int* pagingFile) {
  std::lock_guard<Light_Mutex> held(setLock_);
  const TemporaryPageSet* row = findSet(set);
  if (!row || band < 0 || band >= row->bandCount) return false;
  const TemporaryPageBand& b = row->bands[static_cast<std::size_t>(band)];
  if (!b.stored) return false;
  *pagingFile = b.pagingFileIndex;
  return true;
}

// Gives null where placeStoredRun would throw, because a read-ahead may be given up without harm
// to the caller.
FileIOTicket* TemporaryPagingAndJobManager::issueRead(const PageSetHandle& set, const Run& run,
                                                      void* buffer) {
  RunPlace place;
  {
    std::lock_guard<Light_Mutex> held(setLock_);
    const TemporaryPageSet* row = findSet(set);
    if (!row || run.row < 0 || run.row >= row->bandCount || run.column < 0 ||
        run.column > row->tilesPerBand - run.count ||
        !row->bands[static_cast<std::size_t>(run.row)].stored)
      return nullptr;
    place = placeOf(*row, run);
  }
  // A job's spare keeps a single ticket, so a run that would need splitting is not read ahead.
  if (place.bytes > kMaxRequestBytes) return nullptr;
  return place.file->readExtent(place.slot, buffer, static_cast<std::uint32_t>(place.bytes),
                                place.offset);
}

// The ticket is cleared through the reference, which makes a repeated call harmless. False means
// either that the request failed or that there was no ticket; callers that only want the disk to
// be done with a block ignore it.
bool TemporaryPagingAndJobManager::settleTicket(FileIOTicket*& ticket, void* buffer,
                                                std::int64_t bytes, bool reading) {
  if (!ticket) return false;
  const bool done = ticket->wait(-1);
  const std::int32_t status = ticket->getStatus();
  runTime_->releaseTicket(ticket);
  ticket = nullptr;
  if (done) return true;
  if (reading && status == 2 && buffer) {
    std::memset(buffer, 0, static_cast<std::size_t>(bytes));
    return true;
  }
  return false;
}

void TemporaryPagingAndJobManager::freeSpare(JobRecord& record) {
  // The wait must come before the block is freed, or the disk could still write into memory that
  // already belongs to someone else. Without a ticket or a block both steps do nothing.
  settleTicket(record.spare.ticket, nullptr, 0, false);
  freeBuffer(record.spareBuffer, record.spareHeap);
  record.spareUnits = 0;
  record.spareWriting = false;
}

// Drops a pending read-ahead; it may start again when at least two bands
// remain after `band`.
void TemporaryPagingAndJobManager::cancelReadAhead(JobRecord& record, int band) {
  // A limit of 0 or more is the last band of a running read-ahead, -1 means one may start and -2
  // that none will. With direction 1 and limit 9, cancelling at band 5 gives -1 because 7 is
  // inside; at band 8 it gives -2 because 10 is not.
  const int oldLimit = record.readAheadLimit;
  freeSpare(record);
  record.spare.band = band + record.direction;
  record.readAheadLimit =
      withinLimit(band + 2 * record.direction, oldLimit, record.direction) ? -1 : -2;
}

namespace {

void exchangeBuffers(JobRecord& record) {
  std::swap(record.buffer, record.spareBuffer);
  // The heap goes with its block: after createTileHeap the two blocks may come from different
  // heaps, and a block must be freed to its own.
  std::swap(record.bufferHeap, record.spareHeap);
  std::swap(record.units, record.spareUnits);
}

}  // namespace

// A request for exactly the run the spare buffer was filled with is served by
// handing the job the spare buffer; the next band is then read into the other.
bool TemporaryPagingAndJobManager::serveFromReadAhead(const PageSetHandle& set, const Run& run,
                                                      void* buffer) {
  JobRecord* record = jobWithBuffer(buffer);
  if (!record) return false;
  if (record->spareBuffer && record->readAheadLimit >= 0 && !record->spareWriting) {
    int file = -1;
    const JobBufferState& spare = record->spare;
    // storedBand runs first because it fills in file. Comparing the file catches a band that was
    // freed and stored in another file after the read was issued. A job whose buffer came from a
    // write-behind does not match.
    const bool matches = storedBand(set, run.row, &file) && spare.band == run.row &&
                         spare.firstColumn == run.column && spare.units == run.count &&
                         spare.pageSet == set && spare.pagingFileIndex == file &&
                         record->buffer != record->writeBehindBuffer;
    if (!matches) {
      cancelReadAhead(*record, run.row);
      return false;
    }
    const std::int64_t bytes = static_cast<std::int64_t>(run.count) * pageBytesOf(set);
    // This may wait for the disk. A null ticket from issueRead also arrives here as false.
    if (!settleTicket(record->spare.ticket, record->spareBuffer, bytes, true)) {
      // A failed read-ahead is dropped; the band is read normally.
      cancelReadAhead(*record, run.row);
      return false;
    }
    exchangeBuffers(*record);
    // Taken after the ticket was settled, so current gets a null ticket with the band's
    // description.
    record->current = record->spare;
    record->job->setGrant(record->current.units, record->buffer);
    // After band 4 of a forward job the spare moves on to band 5. Run, column and set stay as they
    // were, so only a request of the same shape will match next time.
    const int next = (record->spare.band += record->direction);
    int nextFile = -1;
    if (withinLimit(next, record->readAheadLimit, record->direction) &&
        storedBand(set, next, &nextFile)) {
      record->spare.pagingFileIndex = nextFile;
      // A read that cannot be issued leaves a null ticket: serving it fails
      // and the band is then read normally.
      record->spare.ticket = issueRead(set, Run{0, run.count, next, run.column},
                                       record->spareBuffer);
    } else {
      // The last band has been served. The spare block is kept for now and given back by the next
      // read that comes through here.
      record->readAheadLimit = -2;
    }
    return true;
  }
  // A spare with no read-ahead running is left from a finished one or from a write-behind;
  // freeSpare waits for its request before the block goes.
  if (record->spareBuffer && record->readAheadLimit < 0) {
    freeSpare(*record);
    record->readAheadLimit = -2;
  }
  return false;
}

// After the job's read of a whole band was issued: the next band is read into
// a spare buffer, when the job may read ahead and memory allows.
void TemporaryPagingAndJobManager::startReadAhead(const PageSetHandle& set, const Run& run,
                                                  void* buffer) {
  JobRecord* record = jobWithBuffer(buffer);
  // An existing spare is left alone, as it may still have a request in flight.
  if (!record || record->spareBuffer || record->readAheadLimit != -1) return;
  bool started = false;
  // Only a run that fills the whole grant, of two units or more, counts as a band-by-band reader.
  if (run.count == record->current.units && run.count >= 2) {
    // The first band read fixes the end: 10 bands from row 0 forward give limit 9, and from row 9
    // backward give limit 0.
    record->readAheadLimit = run.row + record->direction * (record->bands - 1);
    const int next = run.row + record->direction;
    int file = -1;
    if (withinLimit(next, record->readAheadLimit, record->direction) &&
        storedBand(set, next, &file)) {
      // The spare later becomes the job's own block, so it is sized for the job's full wish, not
      // just for this run.
      const int units = std::max(record->wantedUnits, run.count);
      TileHeap* from = nullptr;
      // Not forced: reading ahead may use free memory but does not go beyond the budget.
      if (void* spare = allocateUnits(*record, units, false, &from)) {
        record->spareBuffer = spare;
        record->spareHeap = from;
        record->spareUnits = units;
        record->spareWriting = false;
        record->spare = record->current;
        record->spare.band = next;
        record->spare.pageSet = set;
        record->spare.pagingFileIndex = file;
        record->spare.firstColumn = run.column;
        record->spare.units = run.count;
        record->spare.ticket = issueRead(set, Run{0, run.count, next, run.column}, spare);
        started = true;
      }
    }
  }
  if (!started) {
    record->spare.ticket = nullptr;
    // Final for this record: the code sets -1 only at registration and when cancelling a limit of
    // 0 or more.
    record->readAheadLimit = -2;
  }
}

// A whole band written from a job's buffer goes out from the spare buffer,
// while the job goes on in a fresh block.
bool TemporaryPagingAndJobManager::startWriteBehind(const PageSetHandle& set, const Run& run,
                                                    const void* buffer) {
  JobRecord* record = jobWithBuffer(buffer);
  if (!record) return false;
  // There is one spare, so the previous write must be over before its block can be filled again.
  if (record->spareWriting) settleTicket(record->spare.ticket, nullptr, 0, false);
  // A pending read-ahead would share the spare: it is cancelled first.
  if (record->spareBuffer && record->readAheadLimit >= 0 && !record->spareWriting)
    cancelReadAhead(*record, run.row);
  // With a grant of 8 units, a run of 5 takes the ordinary path and the job keeps its block.
  if (run.count < record->current.units) return false;
  // After the exchange the job works in the spare, which therefore must not be smaller than its
  // present block.
  if (record->spareBuffer && record->spareUnits < record->units) freeSpare(*record);
  if (!record->spareBuffer) {
    const int units = std::max(record->wantedUnits, record->units);
    TileHeap* from = nullptr;
    void* spare = allocateUnits(*record, units, false, &from);
    // With no room in the budget the band is written the ordinary way, and the caller waits for
    // it.
    if (!spare) return false;
    record->spareBuffer = spare;
    record->spareHeap = from;
    record->spareUnits = units;
  }
  settleTicket(record->spare.ticket, nullptr, 0, false);  // a settled read's leftover
  // storeRun can throw, so it comes before the exchange, while the job still has its own block.
  const RunPlace place = storeRun(set, run);
  if (place.bytes > kMaxRequestBytes) return false;
  exchangeBuffers(*record);
  // Marks the job's new block as one handed over by a write, which serveFromReadAhead checks
  // before it exchanges buffers.
  record->writeBehindBuffer = record->buffer;
  record->spare.band = run.row;
  record->spare.firstColumn = run.column;
  record->spare.units = run.count;
  record->spare.pageSet = set;
  int file = 0;
  storedBand(set, run.row, &file);
  record->spare.pagingFileIndex = file;
  // The filled block is now the spare: copying is not needed, only the
  // request's source changes.
  FileIOTicket* ticket = place.file->writeExtent(
      place.slot, record->spareBuffer, static_cast<std::uint32_t>(place.bytes), place.offset);
  // The status is looked at without waiting, to catch a request that failed as it was issued.
  // Exchanging a second time puts both blocks back where they were.
  if (!ticket || ticket->getStatus() != 0) {
    // The job keeps its own block.
    exchangeBuffers(*record);
    record->writeBehindBuffer = record->buffer;
    if (!ticket) return false;  // written normally
    runTime_->releaseTicket(ticket);
    fail("Paging file write failed", PageVolumeWriteFailed);
  }
  record->spare.ticket = ticket;
  record->spareWriting = true;
  // From here the disk reads the old block, so the job must fill only the one named in this grant.
  record->job->setGrant(record->current.units, record->buffer);
  return true;
}

// ---- paging files ---------------------------------------------------------------

bool TemporaryPagingAndJobManager::addPagingFile(const FileSpecifier& path, std::int64_t maxBytes,
                                                 int& index) {
  // writeRuns already holds this lock when storeRun comes here, so the table's lock must let the
  // same thread take it again.
  SlotTableGuard guard(jobTable_);
  if (maxBytes == 0 && path.getKind() == FileSpecifierPath) {
    const std::int64_t free = runTime_->getFreeDiskSpace(path.getName());
    // The cast drops the fraction of the subtracted quarter: 1000000 free bytes give 750000, and
    // 10 give 10 - 2 = 8.
    maxBytes = free + static_cast<std::int64_t>(static_cast<double>(free) * -0.25);
  }
  // The file is made before setLock_ is taken, so page calls need not wait for the disk. The
  // return value does not tell whether creation worked; getFailure of the file does, as
  // addDefaultPagingFile shows.
  auto file = std::make_unique<TemporaryPagingFile>(runTime_, path, maxBytes);
  std::lock_guard<Light_Mutex> held(setLock_);
  if (pagingFiles_.size() == static_cast<std::size_t>(pagingFileCapacity_)) {
    pagingFileCapacity_ += kPagingFileGrowth;
    pagingFiles_.reserve(static_cast<std::size_t>(pagingFileCapacity_));
  }
  // Files are not removed before the destructor, so an index, and the pagingFileIndex in a band,
  // stays valid.
  index = static_cast<int>(pagingFiles_.size());
  pagingFiles_.push_back(std::move(file));
  return true;
}

// Changing the size is not supported: the answer is false and nothing happens.
bool TemporaryPagingAndJobManager::setPagingFileSize(int, std::int64_t) { return false; }

PagingFileProvider* TemporaryPagingAndJobManager::setPagingFileProvider(
    PagingFileProvider* provider) {
  // Ownership stays with the caller; neither the old nor the new provider is deleted here.
  return provider_.exchange(provider);
}

int TemporaryPagingAndJobManager::getPagingFileCount() {
  std::lock_guard<Light_Mutex> held(setLock_);
  return static_cast<int>(pagingFiles_.size());
}

TemporaryPagingFile* TemporaryPagingAndJobManager::getPagingFile(int index) {
  std::lock_guard<Light_Mutex> held(setLock_);
  if (index < 0 || static_cast<std::size_t>(index) >= pagingFiles_.size()) return nullptr;
  // The pointer may be used after the lock is gone and ends with this object.
  return pagingFiles_[static_cast<std::size_t>(index)].get();
}

// ---- job manager ------------------------------------------------------------------

namespace {

// The job table's guard, which a job waiting for memory gives up meanwhile.
class TableHold {
 public:
  explicit TableHold(PointerSlotTable& table) : table_(table) { lock(); }
  ~TableHold() {
    // The flag prevents a second unlock when an exception leaves while the lock is given up.
    if (held_) table_.unlock();
  }
  TableHold(const TableHold&) = delete;
  TableHold& operator=(const TableHold&) = delete;
  void lock() {
    table_.lock();
    held_ = true;
  }
  void unlock() {
    held_ = false;
    table_.unlock();
  }

 private:
  PointerSlotTable& table_;
  bool held_ = false;
};

// The sizes tried, in turn, for a first grant when the whole band does not fit.
int shrunkRequest(int wanted, std::int64_t fit) {
  const int h = wanted;
  // For 100 wanted units the steps are 50, 34, 25, 13 and 11. A fit of 40 gives 34, the first step
  // strictly below it; a fit of 11 is below no step's reach and gives 11 itself.
  const int ladder[] = {(h + 1) / 2, h / 3 + 1, (h + 3) / 4, (h + 7) / 8, (h + 9) / 10};
  for (int ask : ladder)
    if (ask < fit) return ask;
  return static_cast<int>(std::min<std::int64_t>(fit, h));
}

}  // namespace

int TemporaryPagingAndJobManager::createTileHeap(int budgetKiB) {
  SlotTableGuard guard(jobTable_);
  // Blocks are counted in units of 16 KiB and the division drops the rest: a budget of 1000 KiB
  // asks for 62 blocks.
  TileHeap* heap = runTime_->createTileHeap(16, budgetKiB / 16);
  // When no heap can be made the old one stays in use with its budget.
  if (!heap) return budgetBlocks_;
  // Jobs may still hold blocks of the previous heap: it is retired, not
  // deleted, and lives until its last block is freed.
  if (heap_) retireTileHeap(heap_);
  heap_ = heap;
  budgetBlocks_ = heap_->getBudgetBlocks();
  return budgetBlocks_;
}

int TemporaryPagingAndJobManager::getMemoryBudget() {
  SlotTableGuard guard(jobTable_);
  return budgetBlocks_ * 16;
}

TileHeap* TemporaryPagingAndJobManager::getTileHeap() {
  SlotTableGuard guard(jobTable_);
  return heap_;
}

int TemporaryPagingAndJobManager::getJobCount() {
  SlotTableGuard guard(jobTable_);
  return jobCount_;
}

const JobRecord* TemporaryPagingAndJobManager::findJobRecord(int id) {
  SlotTableGuard guard(jobTable_);
  // The record is deleted when its job is unregistered, so the pointer must not be kept beyond
  // that.
  return static_cast<const JobRecord*>(jobTable_.at(id));
}

void TemporaryPagingAndJobManager::ensureTileHeap() {
  // Called under the job table's lock. It makes a heap only when createTileHeap has not set one;
  // the budget is then read back from the heap.
  if (heap_) return;
  heap_ = runTime_->createTileHeap(16, 0);
  if (heap_) budgetBlocks_ = heap_->getBudgetBlocks();
}

JobRecord* TemporaryPagingAndJobManager::findRecord(Job* job) {
  if (!job) return nullptr;
  auto* record = static_cast<JobRecord*>(jobTable_.at(job->getJobId()));
  // The job pointer is compared as well, because an id alone could name a slot that now holds
  // another job's record.
  return record && record->job == job ? record : nullptr;
}

void TemporaryPagingAndJobManager::memoryFreed() {
  {
    std::lock_guard<std::mutex> held(waitMutex_);
    // Changed under the mutex, so a waiter cannot test the old value and then miss the
    // notification.
    ++generation_;
  }
  memoryFreed_.notify_all();
}

std::int64_t TemporaryPagingAndJobManager::unitsAvailable(const JobRecord& record) {
  if (!heap_) return 0;
  // The result is rounded down to whole units: 10 free blocks of 16384 bytes hold 32 units of 5000
  // bytes. registerJob keeps unitBytes at 1 or more, so the division is defined.
  return static_cast<std::int64_t>(heap_->getAvailableBlocks()) * heap_->getBlockBytes() /
         record.unitBytes;
}

void* TemporaryPagingAndJobManager::allocateUnits(const JobRecord& record, std::int64_t units,
                                                  bool force, TileHeap** from) {
  if (!heap_ || units <= 0) return nullptr;
  const std::int64_t blockBytes = heap_->getBlockBytes();
  if (blockBytes <= 0) return nullptr;
  // Rounded up to whole blocks: with 16384-byte blocks and 5000-byte units, 3 units take 1 block
  // and 4 units take 2.
  const std::int64_t blocks = (units * record.unitBytes + blockBytes - 1) / blockBytes;
  if (blocks > INT_MAX) return nullptr;
  void* block = force ? heap_->forceAllocate(static_cast<int>(blocks))
                      : heap_->allocateBlocks(static_cast<int>(blocks));
  // The heap is reported with the block because heap_ may be replaced before the block is freed.
  // On failure from is left unchanged.
  if (block) *from = heap_;
  return block;
}

void TemporaryPagingAndJobManager::freeBuffer(void*& buffer, TileHeap*& from) {
  if (!buffer) return;
  // The block goes back to the heap it came from, which may be a retired one. Both references are
  // then cleared, so freeing twice does nothing.
  if (from) from->free(&buffer);
  buffer = nullptr;
  from = nullptr;
  memoryFreed();
}

void TemporaryPagingAndJobManager::grant(JobRecord& record, void* buffer, TileHeap* from,
                                         int units) {
  // A previous block must have been freed by now, since its address is overwritten here.
  record.buffer = buffer;
  record.bufferHeap = from;
  record.units = record.current.units = units;
  record.current.ticket = nullptr;
  record.writeBehindBuffer = nullptr;
  record.state = 2;
  record.job->setGrant(units, buffer);
}

bool TemporaryPagingAndJobManager::onlyOwnJobsBesides(const JobRecord& record) {
  const int slots = jobTable_.getSlotCount();
  for (int i = 0; i < slots; ++i) {
    auto* other = static_cast<JobRecord*>(jobTable_.at(i));
    // The owner is the thread that registered the job or last asked for its grant.
    if (other && other != &record && other->owner != record.owner) return false;
  }
  return true;
}

// One round of a first grant: the whole band, else the largest step of the
// ladder that fits, else (mayForce) the minimum beyond the budget.
bool TemporaryPagingAndJobManager::tryGrantFirst(JobRecord& record, bool mayForce) {
  const int wanted = std::max(record.wantedUnits, 1);
  // The forced minimum is 2 units, or 1 for a job that wants no more than that.
  const int minimum = std::min(2, wanted);
  TileHeap* from = nullptr;
  if (void* b = allocateUnits(record, wanted, false, &from)) {
    grant(record, b, from, wanted);
    return true;
  }
  // Held over both the measuring and the allocation, so that two threads using this lock do not
  // count the same free blocks.
  std::lock_guard<Light_Mutex> memory(memoryLock_);
  const std::int64_t fit = unitsAvailable(record);
  if (fit >= 1) {
    const int ask = shrunkRequest(wanted, fit);
    if (void* b = allocateUnits(record, ask, false, &from)) {
      grant(record, b, from, ask);
      return true;
    }
  }
  if (mayForce) {
    if (void* b = allocateUnits(record, minimum, true, &from)) {
      grant(record, b, from, minimum);
      return true;
    }
  }
  return false;
}

void TemporaryPagingAndJobManager::registerJob(Job* job) {
  if (!job) return;
  SlotTableGuard guard(jobTable_);
  // Registering a job a second time changes nothing.
  if (findRecord(job)) return;
  Size extent;
  job->getExtent(extent);
  auto record = std::make_unique<JobRecord>();
  record->job = job;
  // The extent's width is the number of bands and its height the units wanted per band.
  record->bands = extent.width;
  record->wantedUnits = extent.height;
  record->direction = job->isBackward() ? -1 : 1;
  // Registered but without memory; acquireGrant brings the block and state 2.
  record->state = 1;
  // With one or two bands there is too little left to read ahead.
  record->readAheadLimit = record->bands > 2 ? -1 : -2;
  record->unitBytes = std::max(job->getUnitBytes(), 1);
  record->owner = std::this_thread::get_id();
  // The table stores a plain pointer. The unique_ptr lets go only after a slot was found, so a
  // full table does not leak the record.
  const int id = jobTable_.add(record.get());
  if (id < 0) throw std::bad_alloc();
  record.release();
  job->setJobId(id);
  ++jobCount_;
}

void TemporaryPagingAndJobManager::unregisterJob(Job* job) {
  SlotTableGuard guard(jobTable_);
  JobRecord* record = findRecord(job);
  if (!record) return;
  jobTable_.removeAt(job->getJobId());
  --jobCount_;
  // The requests must be over before the blocks they use are freed below.
  settleTicket(record->current.ticket, nullptr, 0, false);
  settleTicket(record->spare.ticket, nullptr, 0, false);
  record->state = 0;
  freeBuffer(record->buffer, record->bufferHeap);
  freeSpare(*record);
  delete record;
  job->setJobId(-1);
  // Signalled even when no block was freed: the job count has fallen, and a waiting thread may now
  // be allowed to force its minimum.
  memoryFreed();
}

void TemporaryPagingAndJobManager::acquireGrant(Job* job) {
  TableHold hold(jobTable_);
  JobRecord* record = findRecord(job);
  if (!record) return;
  record->owner = std::this_thread::get_id();
  ensureTileHeap();
  if (record->state == 2 && record->buffer) {
    const std::int64_t available = unitsAvailable(*record);
    const int current = record->units;
    const int wanted = record->wantedUnits;
    // A block is exchanged only if at least its own size is free besides. With 4 units held and 16
    // wanted, 3 free units change nothing, while 6 lead to a target of 10.
    if (available <= 0 || current >= wanted || available < current) {
      job->setGrant(current, record->buffer);
      return;
    }
    // Growing: the old block goes, a larger one comes.
    std::lock_guard<Light_Mutex> memory(memoryLock_);
    const int target = static_cast<int>(std::min<std::int64_t>(current + available, wanted));
    // Freed first so that its space counts towards the larger block. The old contents are lost, so
    // a job must not expect its data to survive this call.
    freeBuffer(record->buffer, record->bufferHeap);
    TileHeap* from = nullptr;
    // If the larger size fails, the old size is tried again before a single unit is forced.
    for (int units : {target, current}) {
      if (void* b = allocateUnits(*record, units, false, &from)) {
        grant(*record, b, from, units);
        return;
      }
    }
    if (void* b = allocateUnits(*record, 1, true, &from)) {
      grant(*record, b, from, 1);
      return;
    }
    // Nothing could be had, so the job now holds no block and goes through the first-grant loop
    // like a new one.
    record->units = record->current.units = 0;
    record->writeBehindBuffer = nullptr;
  }
  for (;;) {
    // The minimum is forced for few jobs, and for a thread whose own jobs are
    // the only ones: no other thread could free memory for it.
    const bool alone = onlyOwnJobsBesides(*record);
    if (tryGrantFirst(*record, jobCount_ <= 2 || alone)) return;
    // Even the forced minimum failed and no other thread has memory to give back, so waiting would
    // not help.
    if (alone) throw std::bad_alloc();
    std::uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> held(waitMutex_);
      // Read while the table is still locked. Jobs free their blocks under that lock, so a block
      // freed after the failed try changes the number and ends the wait.
      seen = generation_;
    }
    // Other threads need the table's lock to release their grants; keeping it here would make the
    // wait pointless.
    hold.unlock();
    bool freed = false;
    {
      std::unique_lock<std::mutex> held(waitMutex_);
      // The test covers wake-ups without cause and a release that came before the wait began.
      freed = memoryFreed_.wait_for(held, std::chrono::milliseconds(grantWaitLimit_),
                                    [&] { return generation_ != seen; });
    }
    hold.lock();
    // While the lock was free the job may have been unregistered and its record deleted, so the
    // old pointer must not be used. In that case the call returns without a grant.
    record = findRecord(job);
    if (!record) return;
    if (!freed) {
      // Nothing was freed in time: the minimum beyond the budget is the last
      // way out.
      if (tryGrantFirst(*record, true)) return;
      throw std::bad_alloc();
    }
  }
}

void TemporaryPagingAndJobManager::releaseGrant(Job* job) {
  SlotTableGuard guard(jobTable_);
  JobRecord* record = findRecord(job);
  if (!record || !record->buffer) return;
  // With more than 4 units free, or fewer than 3 jobs, the job keeps its block, and its next
  // acquireGrant finds it without a new allocation.
  if (unitsAvailable(*record) > 4 || jobCount_ < 3) {
    if (record->bufferHeap) record->bufferHeap->unlockBlock(record->buffer);
    return;
  }
  // The mark is an address; left in place, it could match a later block at the same address.
  if (record->writeBehindBuffer == record->buffer) record->writeBehindBuffer = nullptr;
  freeBuffer(record->buffer, record->bufferHeap);
  record->units = record->current.units = 0;
}

}  // namespace Oxel

Oxel::JobManager* createPagingAndJobManager(Oxel::RunTimeInterface* runTime) {
  // The caller owns the returned object. A null runTime is allowed and selects the current layer.
  return new Oxel::TemporaryPagingAndJobManager(runTime);
}

Oxel::PagingSystemInterface* addDefaultPagingFile(Oxel::JobManager* jobManager,
                                                  const Oxel::FileSpecifier& path) {
  // Gives null for a null pointer and for a job manager of another class, and the function then
  // answers null.
  auto* volume = dynamic_cast<Oxel::TemporaryPagingAndJobManager*>(jobManager);
  if (!volume) return nullptr;
  int index = -1;
  volume->addPagingFile(path, 0, index);
  const TemporaryPagingFile* file = volume->getPagingFile(index);
  // A missing file counts as one that could not be created. Cases that raise have no break, so
  // they rely on raise not returning.
  switch (file ? file->getFailure() : TemporaryPagingFile::Failure::CannotCreate) {
    case TemporaryPagingFile::Failure::None:
      // This is the object passed in, seen through its paging interface, so it must not be deleted
      // a second time.
      return volume;
    case TemporaryPagingFile::Failure::NoSpace:
      Oxel::raise<Oxel::TemporaryFilePagingSystemException>(
          "Not enough disk space for the paging file", 1);
    case TemporaryPagingFile::Failure::BadName:
      Oxel::raise<Oxel::TemporaryFilePagingSystemException>("Invalid paging file name", 2);
    case TemporaryPagingFile::Failure::CannotCreate:
      break;
  }
  Oxel::raise<Oxel::TemporaryFilePagingSystemException>("Unable to create the paging file", 0);
}
