#pragma once

#include <cstdint>
#include <string>

#include "runtime/FileIOTicketPool.h"
#include "runtime/FileServices.h"
#include "runtime/OpenFileList.h"

namespace Oxel {
class RunTimeInterface;
}

// The run-time layer's files and asynchronous requests over POSIX descriptors.
// Files are named by ids from the open-file list. A read or write is carried
// out at once, on the issuing thread, with positioned transfers; its ticket's
// event is set before the ticket is handed back, so waiting on it never blocks.
//
// Outcomes: a transfer that completes (a read short of the end of the file has
// its tail zero-filled) leaves the ticket in flight with its event set (2, 0);
// a request that is not carried out is (0, status): 1 unknown id, 2 a read
// entirely past the end of the file, 3 disk full, 4 any other error. Transient
// shortages (ENOMEM, EAGAIN, ENOBUFS) are retried a bounded number of times.
class PosixFileServices : public FileServices {
 public:
  static constexpr int kTransientRetries = 50;
  static constexpr int kRetryPauseMilliseconds = 100;

  explicit PosixFileServices(Oxel::RunTimeInterface& runTime);
  ~PosixFileServices() override;  // closes every file still open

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

  FileIOTicketPool& getTicketPool() { return tickets_; }
  OpenFileList& getOpenFiles() { return openFiles_; }

 private:
  enum class OpenMode { Read, CreateNew, Scratch };
  int open(const Oxel::FileSpecifier& file, OpenMode mode);
  bool fileName(const Oxel::FileSpecifier& file, std::string& utf8);
  Oxel::FileIOTicket* transfer(void* buffer, std::uint32_t bytes, std::int64_t offset, int fileId,
                               bool writing);

  Oxel::RunTimeInterface& runTime_;
  FileIOTicketPool tickets_;
  OpenFileList openFiles_;
};
