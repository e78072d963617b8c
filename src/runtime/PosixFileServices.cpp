/*
 * Turns file specifiers into descriptors held under ids, and carries out reads and writes on those
 * ids at once. The three opening calls share open(), which converts the name, opens the file by
 * mode and registers it. Both request calls share transfer(), which claims a ticket, looks up the
 * id, does the transfer and records the outcome in the ticket. A caller hands the ticket back
 * through releaseTicket and the id through closeFile.
 */
#include "runtime/PosixFileServices.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/base/StringBufferText.h"
#include "oxel/RunTimeInterface.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

// These errors report a shortage that may pass, so the same request can succeed later; other
// errors are final.
bool isTransient(int error) { return error == ENOMEM || error == EAGAIN || error == ENOBUFS; }

}  // namespace

PosixFileServices::PosixFileServices(Oxel::RunTimeInterface& runTime) : runTime_(runTime) {}

PosixFileServices::~PosixFileServices() {
  for (OpenFileEntry* entry : openFiles_.clear()) {
    Platform::closeFile(entry->fd);
    delete entry;
  }
}

// The specifier's name as UTF-8 (through UTF-16, so any encoding tag works);
// false for a specifier that is not a path or has an empty name.
bool PosixFileServices::fileName(const Oxel::FileSpecifier& file, std::string& utf8) {
  if (file.getKind() != FileSpecifierPath || file.getName().isEmpty()) return false;
  Oxel::StringBuffer wide;
  // The conversion's result is judged by its tag: anything but the two UTF-16 tags is treated as a
  // failed conversion.
  runTime_.toWideString(file.getName(), wide);
  const StringEncoding tag = wide.getEncoding();
  if (tag != StringEncodingUtf16 && tag != StringEncodingUtf16Raw) return false;
  utf8 = Platform::utf16ToUtf8(Oxel::wideText(wide));
  return !utf8.empty();
}

int PosixFileServices::open(const Oxel::FileSpecifier& file, OpenMode mode) {
  std::string name;
  if (!fileName(file, name)) return -1;
  auto* entry = new (std::nothrow) OpenFileEntry();
  if (!entry) return -1;
  switch (mode) {
    case OpenMode::Read:
      entry->fd = Platform::openFileForReading(name);
      break;
    case OpenMode::CreateNew:
      entry->fd = Platform::createNewFile(name);
      break;
    case OpenMode::Scratch:
      entry->fd = Platform::createScratchFile(name);
      // Only this mode sets the flag, so transfer() refuses requests on files opened by the other
      // two with status 4.
      entry->asyncAllowed = true;
      break;
  }
  if (entry->fd < 0) {
    delete entry;
    return -1;
  }
  // Copied first because a failing add() deletes the entry, and the descriptor must still be
  // closed afterwards.
  const int fd = entry->fd;
  entry->path.copyFrom(file.getName());
  const int id = openFiles_.add(entry);  // deletes the entry when it fails
  if (id == -1) Platform::closeFile(fd);
  return id;
}

int PosixFileServices::openFileForRead(const Oxel::FileSpecifier& file) {
  return open(file, OpenMode::Read);
}

int PosixFileServices::createFileForWrite(const Oxel::FileSpecifier& file) {
  return open(file, OpenMode::CreateNew);
}

int PosixFileServices::createTemporaryFile(const Oxel::FileSpecifier& file) {
  return open(file, OpenMode::Scratch);
}

std::int64_t PosixFileServices::setFileSize(int fileId, std::int64_t size) {
  int fd = -1;
  bool async = false;
  if (!openFiles_.find(fileId, fd, async)) return 0;  // unknown id: nothing changes
  return Platform::setFileSize(fd, size);
}

void PosixFileServices::closeFile(int fileId) {
  // Removing the entry first means that of two calls with the same id only one gets it, so the
  // descriptor is closed once. An unknown id is ignored.
  OpenFileEntry* entry = openFiles_.remove(fileId);
  if (!entry) return;
  Platform::closeFile(entry->fd);  // a scratch file's name is already gone
  entry->fd = -1;
  delete entry;
}

Oxel::FileIOTicket* PosixFileServices::readAsync(void* buffer, std::uint32_t bytes,
                                                 std::int64_t offset, int fileId) {
  return transfer(buffer, bytes, offset, fileId, false);
}

Oxel::FileIOTicket* PosixFileServices::writeAsync(const void* buffer, std::uint32_t bytes,
                                                  std::int64_t offset, int fileId) {
  return transfer(const_cast<void*>(buffer), bytes, offset, fileId, true);
}

Oxel::FileIOTicket* PosixFileServices::transfer(void* buffer, std::uint32_t bytes,
                                                std::int64_t offset, int fileId, bool writing) {
  // The ticket is claimed before the checks so that a refusal has somewhere to put its status;
  // null means only that no ticket could be had.
  WinFileIOTicket* ticket = tickets_.claim(buffer, offset);
  if (!ticket) return nullptr;
  int fd = -1;
  bool async = false;
  if (!openFiles_.find(fileId, fd, async)) {
    ticket->refuse(1);
    return ticket;
  }
  // Tested after the id, so an unknown id reports 1 even when the buffer or offset is also bad.
  if (!async || !buffer || offset < 0) {
    ticket->refuse(4);
    return ticket;
  }
  for (int attempt = 0;; ++attempt) {
    const Platform::TransferResult r = writing ? Platform::writeAt(fd, buffer, bytes, offset)
                                               : Platform::readAt(fd, buffer, bytes, offset);
    if (r.error == 0) {
      // A read of zero bytes is excluded here: it asks for nothing, so it completes instead of
      // reporting the end of the file.
      if (!writing && r.bytes == 0 && bytes > 0) {
        ticket->refuse(2);  // nothing there: end of file
        return ticket;
      }
      // A read of 4096 bytes that finds 1000 has the last 3096 zeroed, while the ticket still
      // records 1000.
      if (r.bytes < bytes)  // a read that met the end of the file
        std::memset(static_cast<unsigned char*>(buffer) + r.bytes, 0, bytes - r.bytes);
      ticket->complete(r.bytes, 0);
      return ticket;
    }
    // Up to 50 pauses of 100 ms allow 51 attempts, so a lasting shortage can hold the calling
    // thread for about 5 seconds before the request is refused.
    if (isTransient(r.error) && attempt < kTransientRetries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMilliseconds));
      continue;
    }
    // Status 3 is kept for writes; the quota and file size limits count as a full disk.
    const bool full = r.error == ENOSPC || r.error == EDQUOT || r.error == EFBIG;
    ticket->refuse(writing && full ? 3 : 4);
    return ticket;
  }
}

void PosixFileServices::releaseTicket(Oxel::FileIOTicket* ticket) { tickets_.release(ticket); }
