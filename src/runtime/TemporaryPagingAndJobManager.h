#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/PointerSlotTable.h"
#include "runtime/JobManager.h"
#include "runtime/Light_Mutex.h"
#include "runtime/TemporaryFilePagingSystemInterface.h"
#include "runtime/TemporaryPageSet.h"
#include "runtime/TemporaryPagingFile.h"

namespace Oxel {

class RunTimeInterface;
class TileHeap;
class Event;

// Codes of the Oxel::FileIOException errors of the page volume.
enum PageVolumeErrorCode : int {
  PageVolumeWriteFailed = 11,  // "Paging file write failed"
  PageVolumeReadFailed = 12,   // "Paging file read failed"
  PageVolumeNoSpace = 13,      // "No space in paging files"
  PageVolumeNotStored = 14,    // "Page not stored in paging files"
  PageVolumeInvalidPage = 15,  // "Invalid page handle"
};

// The page volume and the job manager in one object. As page volume it stores
// raw tile pages in temporary paging files: pages are gathered in page sets,
// one per image; a set is stored band by band, a band (one tile row) lying
// contiguous in one extent of one paging file. Nothing but the pages is
// written; the layout lives only in memory.
//
// Failed reads and writes are reported by Oxel::FileIOException (thrown by
// pointer) once every ticket of the call has been released.
class TemporaryPagingAndJobManager : public TemporaryFilePagingSystemInterface, public JobManager {
 public:
  explicit TemporaryPagingAndJobManager(RunTimeInterface* runTime);
  ~TemporaryPagingAndJobManager() override;
  TemporaryPagingAndJobManager(const TemporaryPagingAndJobManager&) = delete;
  TemporaryPagingAndJobManager& operator=(const TemporaryPagingAndJobManager&) = delete;

  // Page volume.
  bool isInPageVolume(const PageSetHandle& set) override;
  std::int64_t getInvalidHandle() override;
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
  bool addPagingFile(const FileSpecifier& path, std::int64_t maxBytes, int& index) override;
  bool setPagingFileSize(int index, std::int64_t bytes) override;
  PagingFileProvider* setPagingFileProvider(PagingFileProvider* provider) override;

  // Job manager.
  int createTileHeap(int budgetKiB) override;
  int getMemoryBudget() override;
  void registerJob(Job* job) override;
  void unregisterJob(Job* job) override;
  void acquireGrant(Job* job) override;
  void releaseGrant(Job* job) override;

  // The paging files, in the order they were added (for inspection).
  int getPagingFileCount();
  TemporaryPagingFile* getPagingFile(int index);
  // Rows of the set table, free ones included.
  int getSetCapacity();

  // Page handles of the volume: the tile row in the low half, the column in
  // the high half.
  static PageHandle makePageHandle(int tileRow, int tileColumn);
  static int pageRow(const PageHandle& page);
  static int pageColumn(const PageHandle& page);

 private:
  struct Run;
  struct RunPlace;
  class Batch;

  TemporaryPageSet* findSet(const PageSetHandle& set);
  std::int64_t pageBytesOf(const PageSetHandle& set);
  TemporaryPageSet& rowOfRun(const PageSetHandle& set, const Run& run);
  RunPlace placeOf(const TemporaryPageSet& row, const Run& run);
  RunPlace placeStoredRun(const PageSetHandle& set, const Run& run);
  RunPlace storeRun(const PageSetHandle& set, const Run& run);
  void freeRow(TemporaryPageSet& row);
  static Run cutRun(const PageHandle* pages, int count, int first);

  // Read-ahead and write-behind of the job manager (job side not built yet:
  // nothing is served from, or turned into, a job's spare buffer).
  bool serveFromReadAhead(const PageSetHandle& set, const Run& run, void* buffer);
  void startReadAhead(const PageSetHandle& set, const Run& run, void* buffer);
  bool startWriteBehind(const PageSetHandle& set, const Run& run, const void* buffer);

  // Page store.
  std::atomic<PagingFileProvider*> provider_{nullptr};
  RunTimeInterface* runTime_;
  std::vector<std::unique_ptr<TemporaryPagingFile>> pagingFiles_;  // grows by 5
  std::int32_t pagingFileCapacity_ = 5;
  std::vector<TemporaryPageSet> sets_;  // grows by 64 rows
  std::int32_t setCount_ = 0;           // rows in use

  // Job manager.
  TileHeap* heap_ = nullptr;
  std::int32_t budgetBlocks_ = 0;
  std::int32_t jobCount_ = 0;
  std::int32_t currentEvent_ = 0;
  PointerSlotTable jobTable_;
  Light_Mutex memoryLock_;
  Event* firstEvent_ = nullptr;
  Event* secondEvent_ = nullptr;

  Light_Mutex setLock_;  // the set table, the bands and the paging-file array
};

}  // namespace Oxel

// Entry points of the paging component.

// A new page volume and job manager over the run-time layer (null: the
// current one), returned as its job-manager part.
Oxel::JobManager* createPagingAndJobManager(Oxel::RunTimeInterface* runTime = nullptr);

// Adds the default paging file at the path (automatic size) to the volume
// behind the job manager and returns the volume; null when the job manager is
// not a page volume. Throws Oxel::TemporaryFilePagingSystemException (by
// pointer) when the file cannot be set up: code 0 when it cannot be created,
// 1 when its volume lacks free space, 2 when the path is unusable.
Oxel::PagingSystemInterface* addDefaultPagingFile(Oxel::JobManager* jobManager,
                                                  const Oxel::FileSpecifier& path);
