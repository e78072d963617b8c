#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/PointerSlotTable.h"
#include "runtime/JobManager.h"
#include "runtime/Light_Mutex.h"
#include "runtime/TemporaryFilePagingSystemInterface.h"
#include "runtime/TemporaryPageSet.h"
#include "runtime/TemporaryPagingFile.h"

namespace Oxel {

class FileIOTicket;
class RunTimeInterface;
class TileHeap;

// Codes of the Oxel::FileIOException errors of the page volume.
enum PageVolumeErrorCode : int {
  PageVolumeWriteFailed = 11,  // "Paging file write failed"
  PageVolumeReadFailed = 12,   // "Paging file read failed"
  PageVolumeNoSpace = 13,      // "No space in paging files"
  PageVolumeNotStored = 14,    // "Page not stored in paging files"
  PageVolumeInvalidPage = 15,  // "Invalid page handle"
};

class Job;

// What a job's grant buffer, or its spare buffer, holds or is about to hold.
struct JobBufferState {
  std::int32_t band = 0;         // tile row
  std::int32_t firstColumn = 0;
  std::int32_t units = 0;        // pages
  std::int32_t pagingFileIndex = 0;
  std::int64_t pageSet = -1;     // PageSetHandle
  FileIOTicket* ticket = nullptr;  // the request in flight on that buffer
};

// The job manager's record of one registered job.
struct JobRecord {
  void* buffer = nullptr;  // the job's grant block
  JobBufferState current;  // current.units: the units granted
  void* spareBuffer = nullptr;  // second block, for read-ahead and write-behind
  JobBufferState spare;
  void* writeBehindBuffer = nullptr;  // the block last handed over by a write-behind
  std::int32_t units = 0;             // pages the buffer holds
  std::int32_t bands = 0;
  std::int32_t wantedUnits = 0;       // tiles per band
  std::int32_t readAheadLimit = -2;   // -2 off, -1 may start, else the last band
  std::int32_t direction = 1;         // -1 for backward jobs
  std::int32_t state = 1;             // 1 registered, 2 granted, 0 leaving
  Job* job = nullptr;
  // Besides: the heap each block came from (a replaced heap keeps serving the
  // frees of its blocks), the pages the spare holds, whether the spare's
  // ticket is a write, the unit size and the thread that last asked.
  TileHeap* bufferHeap = nullptr;
  TileHeap* spareHeap = nullptr;
  std::int32_t spareUnits = 0;
  bool spareWriting = false;
  std::int64_t unitBytes = 1;
  std::thread::id owner;
};

// The page volume and the job manager in one object. As page volume it stores
// raw tile pages in temporary paging files: pages are gathered in page sets,
// one per image; a set is stored band by band, a band (one tile row) lying
// contiguous in one extent of one paging file. Nothing but the pages is
// written; the layout lives only in memory.
//
// Failed reads and writes are reported by Oxel::FileIOException (thrown by
// pointer) once every ticket of the call has been released.
//
// As job manager it grants jobs memory out of a tile heap under a budget and
// drives, through readPages and writePages, a read-ahead of a job's next band
// into a spare buffer and a write-behind of a finished band from one. Every
// job operation runs under the job table's guard; a job waiting for memory
// waits without it, until another job frees heap blocks.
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

  // The current tile heap (null before the first createTileHeap or grant).
  TileHeap* getTileHeap();
  // Registered jobs.
  int getJobCount();
  // The record of the job with that id, or null; for inspection while no
  // other thread uses the job.
  const JobRecord* findJobRecord(int id);
  // How long a job waits for memory before it takes the forced minimum.
  void setGrantWaitLimit(int milliseconds) { grantWaitLimit_ = milliseconds; }

  // Page calls that skip the read-ahead and write-behind of the jobs, for
  // paging systems that pass a job's buffer through in pieces.
  void readPagesAlone(const PageSetHandle& set, int count, const PageHandle* pages,
                      void* buffer);
  void writePagesAlone(const PageSetHandle& set, const PageHandle* pages, int count,
                       const void* buffer);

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

  void readRuns(const PageSetHandle& set, int count, const PageHandle* pages, void* buffer,
                bool withJobs);
  void writeRuns(const PageSetHandle& set, const PageHandle* pages, int count,
                 const void* buffer, bool withJobs);

  // Read-ahead and write-behind; the caller holds the job table's guard.
  JobRecord* jobWithBuffer(const void* buffer);
  bool serveFromReadAhead(const PageSetHandle& set, const Run& run, void* buffer);
  void startReadAhead(const PageSetHandle& set, const Run& run, void* buffer);
  bool startWriteBehind(const PageSetHandle& set, const Run& run, const void* buffer);
  // Whether the band exists in the set and is stored; its paging file when so.
  bool storedBand(const PageSetHandle& set, int band, int* pagingFile);
  // Issues one read of the run into the buffer; null when it cannot be issued.
  FileIOTicket* issueRead(const PageSetHandle& set, const Run& run, void* buffer);
  // Waits for and releases the ticket and nulls it; true when it completed
  // (a read past the end of the file reads as zeros). A null ticket fails.
  bool settleTicket(FileIOTicket*& ticket, void* buffer, std::int64_t bytes, bool reading);
  void cancelReadAhead(JobRecord& record, int band);
  void freeSpare(JobRecord& record);

  // Grants; the caller holds the job table's guard.
  JobRecord* findRecord(Job* job);
  void ensureTileHeap();
  std::int64_t unitsAvailable(const JobRecord& record);
  // A buffer of that many units from the current heap (force: beyond the
  // budget); null when it cannot be had.
  void* allocateUnits(const JobRecord& record, std::int64_t units, bool force,
                      TileHeap** from);
  void freeBuffer(void*& buffer, TileHeap*& from);
  void grant(JobRecord& record, void* buffer, TileHeap* from, int units);
  bool onlyOwnJobsBesides(const JobRecord& record);
  bool tryGrantFirst(JobRecord& record, bool mayForce);
  void memoryFreed();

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
  PointerSlotTable jobTable_;
  Light_Mutex memoryLock_;
  // Waiting for memory: the generation grows on every free of heap blocks.
  std::mutex waitMutex_;
  std::condition_variable memoryFreed_;
  std::uint64_t generation_ = 0;
  int grantWaitLimit_ = 200;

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
