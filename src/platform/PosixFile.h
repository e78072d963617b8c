#pragma once

// File primitives over POSIX descriptors: opening by UTF-8 name, sizing and
// positioned transfers that retry interruptions and partial transfers.
// Every descriptor is opened close-on-exec.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

// ::open retrying interruptions; the flags are used as given, so that any
// kind of file can be opened.
int openRetrying(const char* path, int flags, mode_t mode);

// Writes every byte at the current position, retrying interruptions and
// partial writes; false on any failure.
bool writeAll(int fd, const void* data, std::size_t bytes);

// Opens the name with the flags and close-on-exec, retrying interruptions, and
// keeps the descriptor only for a regular file. The open itself is
// non-blocking, so that a FIFO or device cannot make it wait; the regular file
// then transfers as usual. -1 on failure or for anything else; `opened`, when
// given, receives the file's status.
int openRegularFile(const std::string& path, int flags, mode_t mode,
                    struct stat* opened = nullptr);

// An existing regular file for reading (random access advised); -1 on failure
// or for anything else (a directory, a FIFO, a device).
int openFileForReading(const std::string& path);

// A new file for reading and writing; fails (-1) when the name exists.
int createNewFile(const std::string& path);

// A scratch file for reading and writing: created owner-only when missing,
// never through a symbolic link, refused (-1) unless it is a regular file,
// truncated, and unlinked at once so that it vanishes when closed.
int createScratchFile(const std::string& path);

// Sets the size of the file and returns its size afterwards (-1 when the
// size cannot be read).
std::int64_t setFileSize(int fd, std::int64_t size);

void closeFile(int fd);

// Outcome of a positioned transfer: the bytes moved and, when it stopped
// early, the errno value (0 for the end of the file).
struct TransferResult {
  std::uint64_t bytes = 0;
  int error = 0;
};

// Reads or writes the whole range, retrying EINTR and continuing after partial
// transfers, at most 0x7FFFF000 bytes per system call. A read stops at the end
// of the file (error 0, bytes short).
TransferResult readAt(int fd, void* buffer, std::uint64_t bytes, std::int64_t offset);
TransferResult writeAt(int fd, const void* buffer, std::uint64_t bytes, std::int64_t offset);

// The system calls behind readAt and writeAt; tests replace them to inject
// failures. Null restores the system's pread and pwrite.
using PreadFunction = ssize_t (*)(int fd, void* buffer, std::size_t bytes, off_t offset);
using PwriteFunction = ssize_t (*)(int fd, const void* buffer, std::size_t bytes, off_t offset);
void setTransferFunctions(PreadFunction readFunction, PwriteFunction writeFunction);

// The temporary folder: TMPDIR when it is set and not empty, else "/tmp".
std::string temporaryFolder();

// Creates an empty file with a unique name "<folder>/<prefix>XXXXXX" (owner
// only) and returns its name; empty on failure.
std::string createUniqueTemporaryFile(const std::string& folder, const std::string& prefix);

}  // namespace Platform
