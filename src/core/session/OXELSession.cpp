/*
 * Builds the library's one session and holds what its parts share: run time, lock, job manager
 * with its paging file, image and allocator tables, codecs and settings. create publishes the
 * object and then calls build, which sets up services in dependency order, since later steps use
 * the run time and lock made by earlier ones. The image and allocator tables have their own
 * guards; the session lock covers the replaceable allocators and the paging systems made on
 * demand. The destructor takes things down so that the run time goes last.
 */
#include "oxel/OXELSession.h"

#include <atomic>
#include <mutex>
#include <new>

#include "core/base/MutexLockHeld.h"
#include "core/base/PointerSlotTable.h"
#include "core/base/SessionServices.h"
#include "core/session/SessionHooks.h"
#include "oxel/ComponentVersionRecord.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/PagingFileProvider.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/RunTimeInterface.h"
#include "runtime/JobManager.h"
#include "runtime/SlotTableGuard.h"
#include "runtime/TemporaryFilePagingSystemInterface.h"
#include "runtime/TemporaryPagingAndJobManager.h"
#include "runtime/blit/CpuFlags.h"

namespace Oxel {
namespace {

constexpr char kLibraryVersionRecord[] = ", , , ,6,0,3,0,103,8,Oxel,GRANITEHARVESTS";

// Atomic because getInstance reads it without a lock: the release store in create pairs with that
// acquire load.
std::atomic<OXELSession*> sessionInstance{nullptr};

// Serialises building the session; recursive, so that code run while it is
// built may ask for it again.
std::recursive_mutex& creationMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// FileIOException code for a paging-system failure code.
int temporaryFileErrorCode(int pagingCode) {
  switch (pagingCode) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 9;
    default:
      return 10;
  }
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------

OXELSession* OXELSession::create(const FileSpecifier& pagingFile, int sizeLow, int sizeHigh) {
  // Held until build returns, so a second thread calling create waits and then gets the finished
  // session. An existing session is returned as it is and the arguments are ignored.
  std::lock_guard<std::recursive_mutex> held(creationMutex());
  if (OXELSession* session = sessionInstance.load(std::memory_order_acquire)) return session;
  // Each half passes through uint32 so that a negative low half cannot spread its sign into the
  // high bits: sizeHigh 0 with sizeLow -1 gives 4294967295, and sizeHigh 1 with sizeLow 0 gives
  // 4294967296.
  const auto size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(sizeHigh)) << 32) |
      static_cast<std::uint32_t>(sizeLow));
  auto* session = new OXELSession();
  // Published at once: objects made while the session is built reach it.
  sessionInstance.store(session, std::memory_order_release);
  try {
    session->build(pagingFile, size);
  } catch (...) {
    // Withdrawn before the delete, so getInstance stops handing the object out while it is
    // destroyed.
    sessionInstance.store(nullptr, std::memory_order_release);
    delete session;
    throw;
  }
  return session;
}

OXELSession* OXELSession::getInstance() { return sessionInstance.load(std::memory_order_acquire); }

void OXELSession::destroyForTesting() {
  std::lock_guard<std::recursive_mutex> held(creationMutex());
  OXELSession* session = sessionInstance.exchange(nullptr, std::memory_order_acq_rel);
  delete session;
}

// The tables start without locks, since the run time that makes them does not exist yet; build
// adds them with ensureLock.
OXELSession::OXELSession()
    : images_(new PointerSlotTable(PointerSlotTable::kNoLimit)),
      allocators_(new PointerSlotTable(PointerSlotTable::kNoLimit)) {}

void OXELSession::build(const FileSpecifier& pagingFile, std::int64_t pagingFileSize) {
  runTime_ = createRunTime();
  if (!runTime_) throw std::bad_alloc();
  lock_ = runTime_->createMutex();
  // The run time's own objects are kept apart from the current ones so that the setters can return
  // to them when given null.
  defaultHeapCreator_ = heapCreator_ = runTime_->getFixedBlockHeapCreator();
  defaultLargeAllocator_ = largeAllocator_ = runTime_->getLargeAllocator();
  defaultAllocator_ = allocator_ = runTime_->getDefaultAllocator();
  installSessionServices(runTime_, lock_);
  installCurrentAllocator(allocator_);
  // The tables' locks come from the session's run time.
  allocators_->ensureLock();
  images_->ensureLock();

  jobManager_ = createPagingAndJobManager(runTime_);
  // An automatic tile heap, so that jobs can run before any budget is set.
  jobManager_->createTileHeap(0);

  setUpPagingFile(pagingFile, pagingFileSize);

  initCpuFlags();
}

void OXELSession::setUpPagingFile(const FileSpecifier& pagingFile, std::int64_t pagingFileSize) {
  try {
    pageVolume_ = addDefaultPagingFile(jobManager_, pagingFile);
    if (pagingFileSize > 0) {
      if (auto* volume = dynamic_cast<TemporaryFilePagingSystemInterface*>(pageVolume_))
        volume->setPagingFileSize(0, pagingFileSize);
    }
  } catch (TemporaryFilePagingSystemException* e) {
    // The exception arrives as a pointer and is owned here: its code is read before the delete,
    // and the FileIOException is raised after it.
    const int code = temporaryFileErrorCode(exceptionCode(*e));
    delete e;
    raise<FileIOException>("Unable to create temporary file", code);
  }
}

// Also runs from the handler in create when build failed halfway. The delay-load system goes
// before the job manager, since it was built on that page volume. Registered allocators belong to
// the session and are deleted with it.
OXELSession::~OXELSession() {
  destroyDelayLoadPageSystem(delayLoadPageSystem_);
  destroyDirectReadPagingSystem(directReadPagingSystem_);
  delete relatedFileResolver_;
  for (int i = 0, n = allocators_->getSlotCount(); i < n; ++i)
    delete static_cast<MemoryAllocatorInterface*>(allocators_->at(i));
  // The job manager is also the page volume.
  pageVolume_ = nullptr;
  delete jobManager_;
  // Frees the array alone; the codecs in it stay with whoever registered them.
  delete[] codecs_;
  // The tables' locks were made by the run time: freed while it still exists.
  delete images_;
  delete allocators_;
  // The installed references to the allocator, run time and lock are cleared before the lock and
  // run time are destroyed.
  installCurrentAllocator(nullptr);
  installSessionServices(nullptr, nullptr);
  delete lock_;
  if (runTime_) destroyRunTime(runTime_);
}

// ---- page volume and paging systems -------------------------------------------------

PagingSystemInterface* OXELSession::getPageVolume() {
  if (!pageVolume_) raise<SystemException>("Invalid Page Volume", 2);
  return pageVolume_;
}

DelayLoadPageSystem* OXELSession::getDelayLoadPageSystem() {
  MutexLockHeld held(lock_);
  // Made on first demand under the lock, so two callers cannot build two. With no page volume
  // getPageVolume raises and the field stays null.
  if (!delayLoadPageSystem_) delayLoadPageSystem_ = makeDelayLoadPageSystem(getPageVolume());
  return delayLoadPageSystem_;
}

DirectReadPagingSystem* OXELSession::getDirectReadPagingSystem() {
  MutexLockHeld held(lock_);
  if (!directReadPagingSystem_) directReadPagingSystem_ = makeDirectReadPagingSystem();
  return directReadPagingSystem_;
}

bool OXELSession::addPagingFile(const FileSpecifier& path, int maximumBytes) {
  if (maximumBytes < 0) return false;
  auto* volume = dynamic_cast<TemporaryFilePagingSystemInterface*>(pageVolume_);
  if (!volume) return false;
  int index = -1;
  if (!volume->addPagingFile(path, static_cast<std::int64_t>(maximumBytes), index)) return false;
  // A file that could not be created stays in the volume without offering
  // room; the caller is told it was not added.
  if (auto* store = dynamic_cast<TemporaryPagingAndJobManager*>(pageVolume_)) {
    const TemporaryPagingFile* file = store->getPagingFile(index);
    return file && file->getFailure() == TemporaryPagingFile::Failure::None;
  }
  return true;
}

// The caller keeps ownership: the destructor does not delete the provider. The previous one is
// returned so that it can be restored.
PagingFileProvider* OXELSession::setPagingFileProvider(PagingFileProvider* provider) {
  PagingFileProvider* previous = pagingFileProvider_;
  pagingFileProvider_ = provider;
  if (auto* volume = dynamic_cast<TemporaryFilePagingSystemInterface*>(pageVolume_))
    volume->setPagingFileProvider(provider);
  return previous;
}

int OXELSession::setMemoryBudget(int kib) {
  // A budget of 0 makes the same request as build does for the automatic heap; without a job
  // manager nothing is set and the result is 0.
  return jobManager_ ? jobManager_->createTileHeap(kib) : 0;
}

int OXELSession::getMemoryBudget() { return jobManager_ ? jobManager_->getMemoryBudget() : 0; }

// ---- XML image descriptions -------------------------------------------------------

int OXELSession::getComponentCount(const FileSpecifier& description) {
  return countDescriptionComponents(description);
}

bool OXELSession::getComponentFile(const FileSpecifier& description, int index,
                                   FileSpecifier& path, int* frame) {
  return findDescriptionComponentFile(description, index, path, frame);
}

// ---- images -----------------------------------------------------------------------

int OXELSession::registerImage(ImageImp* image) {
  SlotTableGuard guard(*images_);
  return images_->add(image);
}

void OXELSession::unregisterImage(ImageImp* image) {
  SlotTableGuard guard(*images_);
  images_->remove(image);
}

int OXELSession::getImageCount() {
  SlotTableGuard guard(*images_);
  return images_->getCount();
}

int OXELSession::getImageSlotCount() {
  SlotTableGuard guard(*images_);
  return images_->getSlotCount();
}

// The index is a slot number, so a loop runs to getImageSlotCount and not to getImageCount. Each
// call locks for itself, so the table may change between two calls.
ImageImp* OXELSession::getImage(int index) {
  SlotTableGuard guard(*images_);
  return static_cast<ImageImp*>(images_->at(index));
}

void OXELSession::detachFromFile(Image& image) {
  // Session lock first, then the table guard: code that needs both must take them in this order,
  // or two threads could wait for each other.
  MutexLockHeld held(lock_);
  SlotTableGuard guard(*images_);
  detachTiledImagesFromFile(image, *images_);
}

// ---- plain settings ---------------------------------------------------------------

RelatedFileResolver* OXELSession::setRelatedFileResolver(RelatedFileResolver* resolver) {
  // The session owns the current resolver and its destructor deletes it; the previous one goes
  // back to the caller and is no longer deleted here.
  RelatedFileResolver* previous = relatedFileResolver_;
  relatedFileResolver_ = resolver;
  return previous;
}

ProgressCallback* OXELSession::setProgressCallback(ProgressCallback* callback) {
  ProgressCallback* previous = progressCallback_;
  progressCallback_ = callback;
  return previous;
}

void OXELSession::setPagingMode(int mode) {
  // The table stays locked, so no image is registered between test and change.
  SlotTableGuard guard(*images_);
  // Tested before the range, so with images registered even an invalid mode raises; without images
  // a mode outside 0 to 2 is ignored.
  if (images_->getCount() > 0)
    raiseAsRoot<OXELSettingsException>("Must be called before loading any images", 0);
  if (mode >= 0 && mode <= 2) pagingMode_ = mode;
}

int OXELSession::getPagingMode() { return pagingMode_; }

void OXELSession::disableDirectRead(bool disable) { directReadDisabled_ = disable; }

bool OXELSession::isDirectReadEnabled() { return !directReadDisabled_; }

void OXELSession::setDescriptorRetention(int mode) {
  if (mode >= 0 && mode <= 2) descriptorRetention_ = mode;
}

int OXELSession::getDescriptorRetention() { return descriptorRetention_; }

int OXELSession::getVersion(int& apiMajor, int& apiMinor, int& major, int& minor, int& build) {
  const ComponentVersion v = ComponentVersionRecord(kLibraryVersionRecord).parseFromFirstDigit();
  apiMajor = v.apiMajor;
  apiMinor = v.apiMinor;
  major = v.major;
  minor = v.minor;
  build = v.build;
  return v.build;
}

// ---- allocators -------------------------------------------------------------------

MemoryAllocatorInterface* OXELSession::setMemoryAllocator(MemoryAllocatorInterface* allocator) {
  MutexLockHeld held(lock_);
  MemoryAllocatorInterface* previous = allocator_;
  // Null brings back the run time's allocator. The lock keeps allocator_ and the installed current
  // allocator in step.
  allocator_ = allocator ? allocator : defaultAllocator_;
  installCurrentAllocator(allocator_);
  return previous;
}

MemoryAllocatorInterface* OXELSession::setLargeMemoryAllocator(
    MemoryAllocatorInterface* allocator) {
  MutexLockHeld held(lock_);
  MemoryAllocatorInterface* previous = largeAllocator_;
  largeAllocator_ = allocator ? allocator : defaultLargeAllocator_;
  return previous;
}

FixedBlockHeapCreatorInterface* OXELSession::setFixedBlockHeapCreator(
    FixedBlockHeapCreatorInterface* creator) {
  MutexLockHeld held(lock_);
  FixedBlockHeapCreatorInterface* previous = heapCreator_;
  heapCreator_ = creator ? creator : defaultHeapCreator_;
  return previous;
}

void OXELSession::createFixedBlockAllocator(int blockSize, FixedBlockAllocatorInterface** slot) {
  if (!slot || blockSize <= 0) return;
  MutexLockHeld held(lock_);
  // The slot is tested under the lock, so threads sharing one slot get a single heap. A filled
  // slot is left alone, so the call can be repeated.
  if (!*slot && heapCreator_)
    *slot = heapCreator_->createHeap(static_cast<std::uint32_t>(blockSize), 50, 0);
}

void OXELSession::registerAllocator(MemoryAllocatorInterface* allocator) {
  if (!allocator) return;
  SlotTableGuard guard(*allocators_);
  // Entered once, so that it is destroyed once.
  for (int i = 0, n = allocators_->getSlotCount(); i < n; ++i)
    if (allocators_->at(i) == allocator) return;
  allocators_->add(allocator);
}

void* OXELSession::allocate(int bytes) {
  // Refused before the cast, which would turn -1 into the largest size_t.
  if (bytes < 0) return nullptr;
  return trackedAllocate(static_cast<std::size_t>(bytes));
}

void OXELSession::deallocate(void* block) { trackedFree(block); }

}  // namespace Oxel
