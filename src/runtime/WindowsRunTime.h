/*
 * Declares the run-time layer as one object behind the abstract interface, so callers reach
 * memory, locks, files and text conversion through virtual calls. File and ticket operations go to
 * the FileServices member, and the allocator getters lend out pointers that stay valid only as
 * long as this object does. Whatever uses those allocators must therefore finish before the object
 * is destroyed.
 */
#pragma once

#include <memory>

#include "oxel/RunTimeInterface.h"

// Forward declarations are enough for the unique_ptr members, provided that the constructor and
// destructor stay in the .cpp file, where the types are complete.
class DefaultMemoryAllocator;
class DefaultLargeMemoryAllocator;
class DefaultFixedBlockHeapCreator;
class FileServices;

// The run-time layer over the platform (POSIX here). It owns the three
// default allocators and the file services; locks, events and tile heaps it
// makes belong to their callers.
class WindowsRunTime : public Oxel::RunTimeInterface {
 public:
  WindowsRunTime();
  ~WindowsRunTime() override;

  double hypot(double x, double y) override;
  Oxel::ReadManyWriteOneLock* createReadWriteLock() override;
  Oxel::MutexLock* createMutex() override;
  Oxel::Event* createEvent() override;
  bool getPhysicalMemory(std::uint32_t& totalKiB, std::uint32_t& availableKiB) override;
  // Null for bad arguments or lack of memory. Deleting the heap releases its live blocks, so one
  // whose blocks are still in use should go to retireTileHeap instead.
  Oxel::TileHeap* createTileHeap(int blockKiB, int blockCount) override;
  std::int64_t getFreeDiskSpace(const Oxel::StringBuffer& path) override;
  int openFileForRead(const Oxel::FileSpecifier& file) override;
  int createFileForWrite(const Oxel::FileSpecifier& file) override;
  int createTemporaryFile(const Oxel::FileSpecifier& file) override;
  std::int64_t setFileSize(int fileId, std::int64_t size) override;
  void closeFile(int fileId) override;
  Oxel::FileIOTicket* readAsync(void* buffer, std::uint32_t bytes, std::int64_t offset,
                                int fileId) override;
  Oxel::FileIOTicket* writeAsync(const void* buffer, std::uint32_t bytes, std::int64_t offset,
                                 int fileId) override;
  void releaseTicket(Oxel::FileIOTicket* ticket) override;
  // For a wanted encoding it does not handle, target is left untouched, not emptied.
  void convertString(const Oxel::StringBuffer& source, Oxel::StringBuffer& target,
                     StringEncoding wanted) override;
  void toWideString(const Oxel::StringBuffer& source, Oxel::StringBuffer& target) override;
  int getMultiByteLength(const unsigned char* text) override;
  void reportAssertion(const void* expression, const void* file, int line) override;
  void reserved20(void* argument) override;
  int reserved21(void* first, void* second) override;
  int reserved22(void* argument) override;
  void reserved23(void* a, void* b, void* c, void* d) override;
  bool isLoggingEnabled() override;
  Oxel::MemoryAllocatorInterface* getDefaultAllocator() override;
  Oxel::MemoryAllocatorInterface* getLargeAllocator() override;
  Oxel::FixedBlockHeapCreatorInterface* getFixedBlockHeapCreator() override;

  virtual void reserved28(void* argument);

  // The object that serves the file and ticket operations.
  FileServices& fileServices() { return *fileServices_; }

 private:
  // Declared first and so constructed first; the destructor also resets it first, while the
  // allocators still exist.
  std::unique_ptr<FileServices> fileServices_;
  std::unique_ptr<DefaultFixedBlockHeapCreator> fixedBlockHeapCreator_;
  std::unique_ptr<DefaultLargeMemoryAllocator> largeAllocator_;
  std::unique_ptr<DefaultMemoryAllocator> defaultAllocator_;
};
