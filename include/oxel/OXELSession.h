#pragma once

#include <cstdint>

#include "oxel/CodecTypes.h"
#include "oxel/Export.h"
#include "oxel/OXELSettingsInterfaceEx.h"

class PagingFileProvider;
class PointerSlotTable;
class ProgressCallback;
class RelatedFileResolver;

namespace Oxel {

class DelayLoadPageSystem;
class DirectReadPagingSystem;
class FileSpecifier;
class FixedBlockAllocatorInterface;
class FixedBlockHeapCreatorInterface;
class ImageFormatCodec;
class ImageImp;
class JobManager;
class MemoryAllocatorInterface;
class MutexLock;
class PagingSystemInterface;
class RunTimeInterface;

// The library's process-wide session. It owns the run-time layer, the
// allocators behind HeapOperators, the page volume on the temporary paging
// file, the job manager, the paging systems, the codec registry with the
// identification procedure, the registry of live images and the host's
// callbacks. It is made once by create and lives until the process ends.
class OXEL_API OXELSession : public OXELSettingsInterfaceEx {
 public:
  // Returns the session, building it on the first call over the paging file
  // (size given as the low and high halves of a signed 64-bit byte count; 0
  // or less: automatic). Later calls ignore their arguments. When the paging
  // file cannot be set up, throws FileIOException "Unable to create temporary
  // file" and leaves no session behind, so that a later call tries again.
  static OXELSession* create(const FileSpecifier& pagingFile, int sizeLow, int sizeHigh);
  // The session; null before create.
  static OXELSession* getInstance();
  // Destroys the session, for tests that need a fresh one. Everything made
  // through the session's allocators must have been freed before.
  static void destroyForTesting();

  // Asks the registered codecs to identify the file, in three passes: the
  // codecs without a weak signature in registration order, taking the first
  // answer other than 2; then the weak-signature codecs, taking the first that
  // answers 0; then those, taking the first that answers 1. Otherwise no codec
  // is chosen and the answer is the last codec's (2 for anything but a path,
  // or without codecs). *out is always set: the chosen codec or null.
  IdentifyResult findCodec(const FileSpecifier& file, ImageFormatCodec** out);

  // XML image descriptions: the number of components, and the file and frame
  // of one of them.
  int getComponentCount(const FileSpecifier& description);
  bool getComponentFile(const FileSpecifier& description, int index, FileSpecifier& path,
                        int* frame);

  // The page volume; SystemException "Invalid Page Volume", code 2, when
  // there is none.
  PagingSystemInterface* getPageVolume();
  // The paging systems, made on first request and kept.
  DelayLoadPageSystem* getDelayLoadPageSystem();
  DirectReadPagingSystem* getDirectReadPagingSystem();

  // The table of live image implementations. registerImage answers the
  // image's registration id (its slot), -1 when it cannot be entered;
  // getImage indexes slots, empty ones (null) included.
  int registerImage(ImageImp* image);
  void unregisterImage(ImageImp* image);
  int getImageCount();
  int getImageSlotCount();
  ImageImp* getImage(int index);

  // Fills the slot, while it is null, with a new fixed-block allocator of the
  // current heap creator; under the session lock, so it is made only once.
  void createFixedBlockAllocator(int blockSize, FixedBlockAllocatorInterface** slot);
  // Adds an allocator to those destroyed with the session.
  void registerAllocator(MemoryAllocatorInterface* allocator);

  // Blocks of the current allocator (the malloc allocator while no session
  // exists). A block goes back to the allocator that made it. Null for a
  // negative size or when the allocator refuses.
  static void* allocate(int bytes);
  static void deallocate(void* block);

  RunTimeInterface* getRunTime() const { return runTime_; }
  JobManager* getJobManager() const { return jobManager_; }
  RelatedFileResolver* getRelatedFileResolver() const { return relatedFileResolver_; }
  PagingFileProvider* getPagingFileProvider() const { return pagingFileProvider_; }
  ProgressCallback* getProgressCallback() const { return progressCallback_; }
  MemoryAllocatorInterface* getMemoryAllocator() const { return allocator_; }
  MemoryAllocatorInterface* getLargeMemoryAllocator() const { return largeAllocator_; }
  FixedBlockHeapCreatorInterface* getFixedBlockHeapCreator() const { return heapCreator_; }

  // OXELSettingsInterface
  bool addPagingFile(const FileSpecifier& path, int maximumBytes) override;
  int setMemoryBudget(int kib) override;
  int getMemoryBudget() override;
  bool isApiVersionSupported(FormatCodecApiVersionInterface& version) override;
  bool registerCodec(ImageFormatCodec* codec) override;
  int getNumCodecs() override;
  ImageFormatCodec* getCodec(int index) override;
  RelatedFileResolver* setRelatedFileResolver(RelatedFileResolver* resolver) override;
  PagingFileProvider* setPagingFileProvider(PagingFileProvider* provider) override;
  ProgressCallback* setProgressCallback(ProgressCallback* callback) override;
  void setPagingMode(int mode) override;
  int getPagingMode() override;
  void disableDirectRead(bool disable) override;
  bool isDirectReadEnabled() override;
  void setDescriptorRetention(int mode) override;
  int getDescriptorRetention() override;
  void detachFromFile(Image& image) override;
  int getVersion(int& apiMajor, int& apiMinor, int& major, int& minor, int& build) override;

  // OXELSettingsInterfaceEx
  MemoryAllocatorInterface* setMemoryAllocator(MemoryAllocatorInterface* allocator) override;
  MemoryAllocatorInterface* setLargeMemoryAllocator(MemoryAllocatorInterface* allocator) override;
  FixedBlockHeapCreatorInterface* setFixedBlockHeapCreator(
      FixedBlockHeapCreatorInterface* creator) override;

  OXELSession(const OXELSession&) = delete;
  OXELSession& operator=(const OXELSession&) = delete;

 private:
  OXELSession();
  ~OXELSession() override;
  void build(const FileSpecifier& pagingFile, std::int64_t pagingFileSize);
  void setUpPagingFile(const FileSpecifier& pagingFile, std::int64_t pagingFileSize);
  // The registered codecs, copied under the session lock.
  int copyCodecs(ImageFormatCodec** buffer, int capacity);

  PagingSystemInterface* pageVolume_ = nullptr;
  DelayLoadPageSystem* delayLoadPageSystem_ = nullptr;
  DirectReadPagingSystem* directReadPagingSystem_ = nullptr;
  ImageFormatCodec** codecs_ = nullptr;
  int codecCount_ = 0;
  int codecCapacity_ = 0;
  RelatedFileResolver* relatedFileResolver_ = nullptr;
  PagingFileProvider* pagingFileProvider_ = nullptr;
  ProgressCallback* progressCallback_ = nullptr;
  RunTimeInterface* runTime_ = nullptr;
  JobManager* jobManager_ = nullptr;
  PointerSlotTable* images_ = nullptr;
  PointerSlotTable* allocators_ = nullptr;
  std::int32_t descriptorRetention_ = 1;
  std::int32_t pagingMode_ = 0;
  MutexLock* lock_ = nullptr;
  FixedBlockHeapCreatorInterface* heapCreator_ = nullptr;
  MemoryAllocatorInterface* largeAllocator_ = nullptr;
  MemoryAllocatorInterface* allocator_ = nullptr;
  FixedBlockHeapCreatorInterface* defaultHeapCreator_ = nullptr;
  MemoryAllocatorInterface* defaultLargeAllocator_ = nullptr;
  MemoryAllocatorInterface* defaultAllocator_ = nullptr;
  bool directReadDisabled_ = false;
};

}  // namespace Oxel
