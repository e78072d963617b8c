/*
 * Lets a test see which transfers its code asks for while the files stay real: the file calls are
 * forwarded to the files member. A read or write is recorded and counted as outstanding before it
 * is forwarded, and releaseTicket takes it off the count again. The mutex guards the request list
 * and the counters, since several threads may make requests.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/PosixFileServices.h"
#include "runtime/WindowsRunTime.h"

// The run time with its files served by a PosixFileServices of its own, a
// free-disk figure set by the test, and every asynchronous request recorded.
class RecordingRunTime : public WindowsRunTime {
 public:
  struct Request {
    bool write;
    std::uint32_t bytes;
    std::int64_t offset;
    int fileId;
  };

  std::int64_t getFreeDiskSpace(const Oxel::StringBuffer&) override { return freeDiskSpace; }
  int openFileForRead(const Oxel::FileSpecifier& f) override { return files.openFileForRead(f); }
  int createFileForWrite(const Oxel::FileSpecifier& f) override {
    return files.createFileForWrite(f);
  }
  int createTemporaryFile(const Oxel::FileSpecifier& f) override {
    std::lock_guard<std::mutex> held(mutex_);
    ++temporaryFilesCreated;
    return files.createTemporaryFile(f);
  }
  std::int64_t setFileSize(int id, std::int64_t size) override {
    return files.setFileSize(id, size);
  }
  void closeFile(int id) override { files.closeFile(id); }
  Oxel::FileIOTicket* readAsync(void* buffer, std::uint32_t bytes, std::int64_t offset,
                                int id) override {
    // Recorded before it is issued, so a request that fails is listed too.
    record({false, bytes, offset, id});
    return files.readAsync(buffer, bytes, offset, id);
  }
  Oxel::FileIOTicket* writeAsync(const void* buffer, std::uint32_t bytes, std::int64_t offset,
                                 int id) override {
    record({true, bytes, offset, id});
    return files.writeAsync(buffer, bytes, offset, id);
  }
  void releaseTicket(Oxel::FileIOTicket* ticket) override {
    {
      std::lock_guard<std::mutex> held(mutex_);
      // Goes down on every call, so each release must match one readAsync or writeAsync.
      --outstanding;
    }
    files.releaseTicket(ticket);
  }

  // Swaps the list out, so the next call answers only the requests made since this one; the
  // counters stay as they are.
  std::vector<Request> takeRequests() {
    std::lock_guard<std::mutex> held(mutex_);
    std::vector<Request> r;
    r.swap(requests_);
    return r;
  }

  // Tickets claimed and not released, in the pool and beyond it.
  int ticketsInUse() {
    return files.getTicketPool().getClaimedCount() + files.getTicketPool().getOverflowCount();
  }

  std::int64_t freeDiskSpace = std::int64_t{1} << 30;
  // These counters are public and read without the mutex, so look at them once the threads making
  // requests have finished.
  int outstanding = 0;
  int maxOutstanding = 0;
  int temporaryFilesCreated = 0;
  // Gets *this during construction: the base class is complete by then, but mutex_ and requests_,
  // declared further down, are not.
  PosixFileServices files{*this};

 private:
  void record(const Request& r) {
    std::lock_guard<std::mutex> held(mutex_);
    requests_.push_back(r);
    if (++outstanding > maxOutstanding) maxOutstanding = outstanding;
  }

  std::mutex mutex_;
  std::vector<Request> requests_;
};
