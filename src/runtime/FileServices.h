#pragma once

#include <cstdint>
#include <memory>

#include "oxel/FileSpecifier.h"

namespace Oxel {
class FileIOTicket;
class RunTimeInterface;
}

// The file and asynchronous I/O services of the run-time layer: file ids,
// the open-file list and the ticket pool. WindowsRunTime forwards every file
// and ticket operation to the one object that createFileServices makes.
class FileServices {
 public:
  virtual ~FileServices();

  virtual int openFileForRead(const Oxel::FileSpecifier& file) = 0;
  virtual int createFileForWrite(const Oxel::FileSpecifier& file) = 0;
  virtual int createTemporaryFile(const Oxel::FileSpecifier& file) = 0;
  virtual std::int64_t setFileSize(int fileId, std::int64_t size) = 0;
  virtual void closeFile(int fileId) = 0;
  virtual Oxel::FileIOTicket* readAsync(void* buffer, std::uint32_t bytes, std::int64_t offset,
                                        int fileId) = 0;
  virtual Oxel::FileIOTicket* writeAsync(const void* buffer, std::uint32_t bytes,
                                         std::int64_t offset, int fileId) = 0;
  virtual void releaseTicket(Oxel::FileIOTicket* ticket) = 0;
};

// The services of this build, for the run-time layer that owns them (which
// they may use for path conversion, events and locks); throws std::bad_alloc
// when memory is short.
std::unique_ptr<FileServices> createFileServices(Oxel::RunTimeInterface& runTime);
