#include "runtime/TemporaryPagingAndJobManager.h"

#include <algorithm>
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
#include "runtime/SlotTableGuard.h"
#include "runtime/WinHeap.h"

namespace Oxel {
namespace {

constexpr std::int32_t kSetTableGrowth = 64;
constexpr std::int32_t kPagingFileGrowth = 5;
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
  ~Batch() { settle(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Issues the place's requests; after every 100, all are settled.
  void issue(const RunPlace& place, unsigned char* buffer) {
    for (std::int64_t done = 0; done < place.bytes;) {
      const std::int64_t bytes = std::min(place.bytes - done, kMaxRequestBytes);
      const auto n = static_cast<std::uint32_t>(bytes);
      Pending& p = pending_[count_++];
      p.buffer = buffer + done;
      p.bytes = n;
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
    bool failed = false;
    for (int i = 0; i < count_; ++i) {
      Pending& p = pending_[i];
      if (!p.ticket) {
        failed = true;
        continue;
      }
      const bool done = p.ticket->wait(-1);
      const std::int32_t status = p.ticket->getStatus();
      runTime_->releaseTicket(p.ticket);
      p.ticket = nullptr;
      if (done) continue;
      if (reading_ && status == 2)
        std::memset(p.buffer, 0, p.bytes);
      else
        failed = true;
    }
    count_ = 0;
    return failed;
  }

  RunTimeInterface* runTime_;
  bool reading_;
  int count_ = 0;
  Pending pending_[kBatchRequests];
};

TemporaryPagingAndJobManager::TemporaryPagingAndJobManager(RunTimeInterface* runTime)
    : runTime_(runTime ? runTime : &currentRunTime()), jobTable_(PointerSlotTable::kNoLimit) {
  pagingFiles_.reserve(static_cast<std::size_t>(pagingFileCapacity_));
  jobTable_.ensureLock();
  firstEvent_ = runTime_->createEvent();
  secondEvent_ = runTime_->createEvent();
  if (secondEvent_) secondEvent_->set(true);
}

TemporaryPagingAndJobManager::~TemporaryPagingAndJobManager() {
  pagingFiles_.clear();  // closing a paging file deletes it
  sets_.clear();
  delete firstEvent_;
  delete secondEvent_;
  if (heap_) retireTileHeap(heap_);  // goes once its last block is freed
}

// ---- handles ----------------------------------------------------------------

PageHandle TemporaryPagingAndJobManager::makePageHandle(int tileRow, int tileColumn) {
  return static_cast<PageHandle>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(tileColumn))
                                  << 32) |
                                 static_cast<std::uint32_t>(tileRow));
}

int TemporaryPagingAndJobManager::pageRow(const PageHandle& page) {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(page)));
}

int TemporaryPagingAndJobManager::pageColumn(const PageHandle& page) {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(page) >> 32));
}

bool TemporaryPagingAndJobManager::isInPageVolume(const PageSetHandle& set) {
  return !isInvalidHandle(set);
}

std::int64_t TemporaryPagingAndJobManager::getInvalidHandle() { return -1; }

bool TemporaryPagingAndJobManager::isInvalidHandle(const std::int64_t& handle) {
  return pageRow(handle) == -1 && pageColumn(handle) == -1;
}

// ---- set table ----------------------------------------------------------------

TemporaryPageSet* TemporaryPagingAndJobManager::findSet(const PageSetHandle& set) {
  if (set < 0 || set >= static_cast<PageSetHandle>(sets_.size())) return nullptr;
  TemporaryPageSet& row = sets_[static_cast<std::size_t>(set)];
  return row.bandCount < 0 ? nullptr : &row;
}

// The set's page size; a FileIOException when there is no such set.
std::int64_t TemporaryPagingAndJobManager::pageBytesOf(const PageSetHandle& set) {
  std::lock_guard<Light_Mutex> held(setLock_);
  const TemporaryPageSet* row = findSet(set);
  if (!row) fail("Invalid page handle", PageVolumeInvalidPage);
  return row->pageBytes;
}

PageSetHandle TemporaryPagingAndJobManager::createPageSet(int tileRows, int tilesAcross,
                                                          int pageBytes) {
  if (tileRows <= 0 || tilesAcross <= 0 || pageBytes <= 0) return getInvalidHandle();
  // Tiles are numbered by a 32-bit index (a band's firstTile).
  if (static_cast<std::int64_t>(tileRows) * tilesAcross > 0x7FFFFFFF) return getInvalidHandle();
  std::unique_ptr<TemporaryPageBand[]> bands(new (std::nothrow)
                                                 TemporaryPageBand[static_cast<std::size_t>(tileRows)]);
  if (!bands) return getInvalidHandle();
  for (int b = 0; b < tileRows; ++b) {
    bands[static_cast<std::size_t>(b)].firstTile = b * tilesAcross;
    bands[static_cast<std::size_t>(b)].tileCount = tilesAcross;
  }
  std::lock_guard<Light_Mutex> held(setLock_);
  std::size_t index = 0;
  while (index < sets_.size() && sets_[index].bandCount != -1) ++index;
  if (index == sets_.size()) sets_.resize(sets_.size() + kSetTableGrowth);
  TemporaryPageSet& row = sets_[index];
  row.bandCount = tileRows;
  row.tilesPerBand = tilesAcross;
  row.pageBytes = pageBytes;
  row.bands = std::move(bands);
  row.refCount = 0;
  ++setCount_;
  return static_cast<PageSetHandle>(index);
}

int TemporaryPagingAndJobManager::getSetCapacity() {
  std::lock_guard<Light_Mutex> held(setLock_);
  return static_cast<int>(sets_.size());
}

PageHandle TemporaryPagingAndJobManager::acquirePage(const PageSetHandle& set, int tileRow,
                                                     int tileColumn) {
  std::lock_guard<Light_Mutex> held(setLock_);
  TemporaryPageSet* row = findSet(set);
  if (!row || tileRow < 0 || tileRow >= row->bandCount || tileColumn < 0 ||
      tileColumn >= row->tilesPerBand)
    return getInvalidHandle();
  ++row->bands[static_cast<std::size_t>(tileRow)].refCount;
  ++row->refCount;
  return makePageHandle(tileRow, tileColumn);
}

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

void TemporaryPagingAndJobManager::releasePage(const PageSetHandle& set, const PageHandle& page) {
  std::lock_guard<Light_Mutex> held(setLock_);
  TemporaryPageSet* row = findSet(set);
  const int r = pageRow(page);
  if (!row || r < 0 || r >= row->bandCount) return;
  TemporaryPageBand& band = row->bands[static_cast<std::size_t>(r)];
  if (band.refCount <= 0) return;  // more releases than acquires
  --band.refCount;
  --row->refCount;
  if (band.refCount == 0 && band.stored) {
    pagingFiles_[static_cast<std::size_t>(band.pagingFileIndex)]->freeExtent(band.extentSlot);
    band.extentSlot = -1;
    band.stored = 0;
  }
  if (row->refCount == 0) freeRow(*row);
}

// ---- storing ------------------------------------------------------------------

TemporaryPagingAndJobManager::Run TemporaryPagingAndJobManager::cutRun(const PageHandle* pages,
                                                                       int count, int first) {
  Run run;
  run.first = first;
  run.row = pageRow(pages[first]);
  run.column = pageColumn(pages[first]);
  run.count = 1;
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
  if (!row || run.row < 0 || run.row >= row->bandCount || run.column < 0 || run.count <= 0 ||
      run.column > row->tilesPerBand - run.count)
    fail("Invalid page handle", PageVolumeInvalidPage);
  return *row;
}

// Where a run lies; a FileIOException when its band is not stored.
TemporaryPagingAndJobManager::RunPlace TemporaryPagingAndJobManager::placeStoredRun(
    const PageSetHandle& set, const Run& run) {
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
  for (bool providerAsked = false;; providerAsked = true) {
    std::int64_t needed = 0;
    {
      std::lock_guard<Light_Mutex> held(setLock_);
      TemporaryPageSet& row = rowOfRun(set, run);
      TemporaryPageBand& band = row.bands[static_cast<std::size_t>(run.row)];
      needed = static_cast<std::int64_t>(row.pageBytes) * row.tilesPerBand;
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
          band.refCount = run.count;
          row.refCount += run.count;
        }
        return placeOf(row, run);
      }
    }
    PagingFileProvider* provider = provider_.load();
    if (providerAsked || !provider) break;
    FileSpecifier path;
    std::int64_t maxBytes = 0;
    if (provider->provideFile(needed, path, maxBytes) != 1) break;
    int index = 0;
    addPagingFile(path, maxBytes, index);
  }
  fail("No space in paging files", PageVolumeNoSpace);
}

// ---- reading and writing ----------------------------------------------------------

void TemporaryPagingAndJobManager::readPage(const PageSetHandle& set, const PageHandle& page,
                                            void* buffer) {
  if (!buffer) fail("Invalid page handle", PageVolumeInvalidPage);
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
  const RunPlace place = storeRun(set, run);
  Batch batch(runTime_, false);
  batch.issue(place, static_cast<unsigned char*>(const_cast<void*>(buffer)));
  batch.finish();
}

void TemporaryPagingAndJobManager::readPages(const PageSetHandle& set, int count,
                                             const PageHandle* pages, void* buffer) {
  if (count <= 0 || !pages || !buffer) return;
  SlotTableGuard guard(jobTable_);
  const std::int64_t pageBytes = pageBytesOf(set);
  auto* out = static_cast<unsigned char*>(buffer);
  const Run whole = cutRun(pages, count, 0);
  const bool oneRun = whole.count == count;
  if (oneRun && serveFromReadAhead(set, whole, buffer)) return;
  Batch batch(runTime_, true);
  for (int i = 0; i < count;) {
    const Run run = cutRun(pages, count, i);
    // An unstored band stops the read: what was issued is settled (the batch
    // does so as the exception leaves) and the rest of the buffer is untouched.
    const RunPlace place = placeStoredRun(set, run);
    batch.issue(place, out + static_cast<std::int64_t>(run.first) * pageBytes);
    i += run.count;
  }
  if (oneRun) startReadAhead(set, whole, buffer);
  batch.finish();
}

void TemporaryPagingAndJobManager::writePages(const PageSetHandle& set, const PageHandle* pages,
                                              int count, const void* buffer) {
  if (count <= 0 || !pages || !buffer) return;
  SlotTableGuard guard(jobTable_);
  const std::int64_t pageBytes = pageBytesOf(set);
  auto* in = static_cast<unsigned char*>(const_cast<void*>(buffer));
  const Run whole = cutRun(pages, count, 0);
  if (whole.count == count && startWriteBehind(set, whole, buffer)) return;
  Batch batch(runTime_, false);
  for (int i = 0; i < count;) {
    const Run run = cutRun(pages, count, i);
    const RunPlace place = storeRun(set, run);
    batch.issue(place, in + static_cast<std::int64_t>(run.first) * pageBytes);
    i += run.count;
  }
  batch.finish();
}

bool TemporaryPagingAndJobManager::serveFromReadAhead(const PageSetHandle&, const Run&, void*) {
  return false;
}

void TemporaryPagingAndJobManager::startReadAhead(const PageSetHandle&, const Run&, void*) {}

bool TemporaryPagingAndJobManager::startWriteBehind(const PageSetHandle&, const Run&,
                                                    const void*) {
  return false;
}

// ---- paging files ---------------------------------------------------------------

bool TemporaryPagingAndJobManager::addPagingFile(const FileSpecifier& path, std::int64_t maxBytes,
                                                 int& index) {
  SlotTableGuard guard(jobTable_);
  if (maxBytes == 0 && path.getKind() == FileSpecifierPath) {
    const std::int64_t free = runTime_->getFreeDiskSpace(path.getName());
    maxBytes = free + static_cast<std::int64_t>(static_cast<double>(free) * -0.25);
  }
  auto file = std::make_unique<TemporaryPagingFile>(runTime_, path, maxBytes);
  std::lock_guard<Light_Mutex> held(setLock_);
  if (pagingFiles_.size() == static_cast<std::size_t>(pagingFileCapacity_)) {
    pagingFileCapacity_ += kPagingFileGrowth;
    pagingFiles_.reserve(static_cast<std::size_t>(pagingFileCapacity_));
  }
  index = static_cast<int>(pagingFiles_.size());
  pagingFiles_.push_back(std::move(file));
  return true;
}

bool TemporaryPagingAndJobManager::setPagingFileSize(int, std::int64_t) { return false; }

PagingFileProvider* TemporaryPagingAndJobManager::setPagingFileProvider(
    PagingFileProvider* provider) {
  return provider_.exchange(provider);
}

int TemporaryPagingAndJobManager::getPagingFileCount() {
  std::lock_guard<Light_Mutex> held(setLock_);
  return static_cast<int>(pagingFiles_.size());
}

TemporaryPagingFile* TemporaryPagingAndJobManager::getPagingFile(int index) {
  std::lock_guard<Light_Mutex> held(setLock_);
  if (index < 0 || static_cast<std::size_t>(index) >= pagingFiles_.size()) return nullptr;
  return pagingFiles_[static_cast<std::size_t>(index)].get();
}

// ---- job manager ------------------------------------------------------------------

int TemporaryPagingAndJobManager::createTileHeap(int budgetKiB) {
  SlotTableGuard guard(jobTable_);
  TileHeap* heap = runTime_->createTileHeap(16, budgetKiB / 16);
  if (!heap) return budgetBlocks_;
  // Jobs may still hold blocks of the previous heap: it is retired, not
  // deleted, and lives until its last block is freed.
  if (heap_) retireTileHeap(heap_);
  heap_ = heap;
  budgetBlocks_ = heap_->getBudgetBlocks();
  return budgetBlocks_;
}

int TemporaryPagingAndJobManager::getMemoryBudget() { return budgetBlocks_ * 16; }

// Grants, read-ahead and write-behind belong to the job side, not built yet.
void TemporaryPagingAndJobManager::registerJob(Job*) {}
void TemporaryPagingAndJobManager::unregisterJob(Job*) {}
void TemporaryPagingAndJobManager::acquireGrant(Job*) {}
void TemporaryPagingAndJobManager::releaseGrant(Job*) {}

}  // namespace Oxel

Oxel::JobManager* createPagingAndJobManager(Oxel::RunTimeInterface* runTime) {
  return new Oxel::TemporaryPagingAndJobManager(runTime);
}

Oxel::PagingSystemInterface* addDefaultPagingFile(Oxel::JobManager* jobManager,
                                                  const Oxel::FileSpecifier& path) {
  auto* volume = dynamic_cast<Oxel::TemporaryPagingAndJobManager*>(jobManager);
  if (!volume) return nullptr;
  int index = -1;
  volume->addPagingFile(path, 0, index);
  const TemporaryPagingFile* file = volume->getPagingFile(index);
  switch (file ? file->getFailure() : TemporaryPagingFile::Failure::CannotCreate) {
    case TemporaryPagingFile::Failure::None:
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
