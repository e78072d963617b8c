/*
 * Abstract layer between the library and the platform, covering locks, memory, files, text
 * conversion and diagnostics. The open and create calls yield an int file id, which sizing,
 * transfers and closing then take. Transfers yield tickets that go back through releaseTicket.
 */
#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"

namespace Oxel {

class ReadManyWriteOneLock;
class MutexLock;
class Event;
class TileHeap;
class FileIOTicket;
class MemoryAllocatorInterface;
class FixedBlockHeapCreatorInterface;

// The library's only road to the operating system.
class OXEL_API RunTimeInterface {
 public:
  virtual ~RunTimeInterface();

  virtual double hypot(double x, double y) = 0;
  virtual ReadManyWriteOneLock* createReadWriteLock() = 0;
  virtual MutexLock* createMutex() = 0;
  virtual Event* createEvent() = 0;
  // Counting in KiB lets 32 bits reach just under 4 TiB (2^32 * 1 KiB).
  virtual bool getPhysicalMemory(std::uint32_t& totalKiB, std::uint32_t& availableKiB) = 0;
  virtual TileHeap* createTileHeap(int blockKiB, int blockCount) = 0;
  virtual std::int64_t getFreeDiskSpace(const StringBuffer& path) = 0;
  virtual int openFileForRead(const FileSpecifier& file) = 0;
  virtual int createFileForWrite(const FileSpecifier& file) = 0;
  virtual int createTemporaryFile(const FileSpecifier& file) = 0;
  virtual std::int64_t setFileSize(int fileId, std::int64_t size) = 0;
  virtual void closeFile(int fileId) = 0;
  // The result is a ticket, not a byte count, so the buffer must stay valid until the transfer
  // ends. Each call carries its own 64-bit offset.
  virtual FileIOTicket* readAsync(void* buffer, std::uint32_t bytes, std::int64_t offset,
                                  int fileId) = 0;
  virtual FileIOTicket* writeAsync(const void* buffer, std::uint32_t bytes, std::int64_t offset,
                                   int fileId) = 0;
  virtual void releaseTicket(FileIOTicket* ticket) = 0;
  virtual void convertString(const StringBuffer& source, StringBuffer& target,
                             StringEncoding wanted) = 0;
  virtual void toWideString(const StringBuffer& source, StringBuffer& target) = 0;
  virtual int getMultiByteLength(const unsigned char* text) = 0;
  virtual void reportAssertion(const void* expression, const void* file, int line) = 0;
  // Holds position 20, counting the destructor as 0 and hypot as 1. Virtual calls go by position,
  // so removing or reordering a method breaks callers that are not rebuilt.
  virtual void reserved20(void* argument) = 0;
  virtual int reserved21(void* first, void* second) = 0;
  virtual int reserved22(void* argument) = 0;
  virtual void reserved23(void* a, void* b, void* c, void* d) = 0;
  virtual bool isLoggingEnabled() = 0;
  // Passing null to setMemoryAllocator brings the run-time layer's default back into use.
  virtual MemoryAllocatorInterface* getDefaultAllocator() = 0;
  virtual MemoryAllocatorInterface* getLargeAllocator() = 0;
  virtual FixedBlockHeapCreatorInterface* getFixedBlockHeapCreator() = 0;
};

}  // namespace Oxel

// Entry points of the run-time component.
OXEL_API Oxel::RunTimeInterface* createRunTime();
OXEL_API void destroyRunTime(Oxel::RunTimeInterface* runTime);
