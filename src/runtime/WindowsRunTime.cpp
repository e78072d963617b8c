/*
 * Serves the run-time interface by creating locks, events and tile heaps, passing file and ticket
 * calls on to the file services, and converting text between UTF-8 and UTF-16. Creation calls
 * report lack of memory as null instead of letting bad_alloc out. The conversions meet in
 * convertString, which toWideString uses for sources not yet in UTF-16 and getFreeDiskSpace
 * reaches through it. createRunTime and destroyRunTime bracket the life of the whole object,
 * including its allocators.
 */
#include "runtime/WindowsRunTime.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/base/StringBufferText.h"
#include "platform/Utf16.h"
#include "runtime/DefaultFixedBlockHeapCreator.h"
#include "runtime/DefaultLargeMemoryAllocator.h"
#include "runtime/DefaultMemoryAllocator.h"
#include "runtime/DiskSpace.h"
#include "runtime/FileServices.h"
#include "runtime/Light_Mutex.h"
#include "runtime/MemoryStatus.h"
#include "runtime/WinEvent.h"
#include "runtime/WinHeap.h"
#include "runtime/WinReadWriteLock.h"

namespace {

using Oxel::narrowText;
using Oxel::wideText;

void setNarrow(Oxel::StringBuffer& target, const std::string& text, StringEncoding tag) {
  // The terminator is counted in the length: "abc" passes 4 bytes.
  target.setBytes(static_cast<int>(text.size() + 1), text.c_str(), tag);
}

void setWide(Oxel::StringBuffer& target, const std::u16string& text) {
  // The length is in bytes and includes the two-byte terminator, so two UTF-16 units pass 6 bytes.
  target.setBytes(static_cast<int>(2 * text.size() + 2), text.c_str(), StringEncodingUtf16);
}

}  // namespace

// Members are made in declaration order (file services, then the fixed-block
// heap creator, the large and the default allocator) and, should one throw,
// the ones already made are destroyed again in reverse.
WindowsRunTime::WindowsRunTime()
    : fileServices_(createFileServices(*this)),
      fixedBlockHeapCreator_(std::make_unique<DefaultFixedBlockHeapCreator>()),
      largeAllocator_(std::make_unique<DefaultLargeMemoryAllocator>()),
      defaultAllocator_(std::make_unique<DefaultMemoryAllocator>()) {}

WindowsRunTime::~WindowsRunTime() {
  // Open files are closed before the allocators go.
  fileServices_.reset();
  // Reset by hand in declaration order; the implicit destruction of members would run the other
  // way and take the file services last.
  fixedBlockHeapCreator_.reset();
  largeAllocator_.reset();
  defaultAllocator_.reset();
}

double WindowsRunTime::hypot(double x, double y) { return std::hypot(x, y); }

Oxel::ReadManyWriteOneLock* WindowsRunTime::createReadWriteLock() {
  // The nothrow form turns a failed allocation into a null result, which callers must test for.
  // The same holds for createMutex and createEvent.
  return new (std::nothrow) WinReadWriteLock();
}

Oxel::MutexLock* WindowsRunTime::createMutex() { return new (std::nothrow) Light_Mutex(); }

Oxel::Event* WindowsRunTime::createEvent() { return new (std::nothrow) WinEvent(); }

// The largest accepted block is 2097151 KiB, or 2147482624 bytes; one KiB more would make
// getBlockBytes overflow. A blockCount of 0 is accepted and leaves the choice of budget to
// WinHeap.
Oxel::TileHeap* WindowsRunTime::createTileHeap(int blockKiB, int blockCount) {
  // The block size in bytes must fit the interface's int.
  if (blockKiB <= 0 || blockKiB > 0x7FFFFFFF / 1024 || blockCount < 0) return nullptr;
  try {
    return new WinHeap(blockKiB, blockCount);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::int64_t WindowsRunTime::getFreeDiskSpace(const Oxel::StringBuffer& path) {
  Oxel::StringBuffer wide;
  toWideString(path, wide);
  std::string utf8;
  // Both tags are accepted because convertString assigns a raw UTF-16 source unchanged, tag
  // included. With another tag the path handed on is an empty string.
  if (wide.getEncoding() == StringEncodingUtf16 || wide.getEncoding() == StringEncodingUtf16Raw)
    utf8 = Platform::utf16ToUtf8(wideText(wide));
  return DiskSpace::available(utf8);
}

int WindowsRunTime::openFileForRead(const Oxel::FileSpecifier& file) {
  return fileServices_->openFileForRead(file);
}

int WindowsRunTime::createFileForWrite(const Oxel::FileSpecifier& file) {
  return fileServices_->createFileForWrite(file);
}

int WindowsRunTime::createTemporaryFile(const Oxel::FileSpecifier& file) {
  return fileServices_->createTemporaryFile(file);
}

std::int64_t WindowsRunTime::setFileSize(int fileId, std::int64_t size) {
  return fileServices_->setFileSize(fileId, size);
}

void WindowsRunTime::closeFile(int fileId) { fileServices_->closeFile(fileId); }

Oxel::FileIOTicket* WindowsRunTime::readAsync(void* buffer, std::uint32_t bytes,
                                              std::int64_t offset, int fileId) {
  return fileServices_->readAsync(buffer, bytes, offset, fileId);
}

Oxel::FileIOTicket* WindowsRunTime::writeAsync(const void* buffer, std::uint32_t bytes,
                                               std::int64_t offset, int fileId) {
  return fileServices_->writeAsync(buffer, bytes, offset, fileId);
}

void WindowsRunTime::releaseTicket(Oxel::FileIOTicket* ticket) {
  fileServices_->releaseTicket(ticket);
}

Oxel::MemoryAllocatorInterface* WindowsRunTime::getLargeAllocator() {
  return largeAllocator_.get();
}

Oxel::FixedBlockHeapCreatorInterface* WindowsRunTime::getFixedBlockHeapCreator() {
  return fixedBlockHeapCreator_.get();
}

bool WindowsRunTime::getPhysicalMemory(std::uint32_t& totalKiB, std::uint32_t& availableKiB) {
  // Both figures come from one reading, so total and available belong to the same moment.
  const MemoryStatus status = MemoryStatus::read();
  totalKiB = MemoryStatus::toKiB32(status.totalPhysical);
  availableKiB = MemoryStatus::toKiB32(status.availablePhysical);
  return true;
}

void WindowsRunTime::convertString(const Oxel::StringBuffer& source, Oxel::StringBuffer& target,
                                   StringEncoding wanted) {
  // The source's own tag decides whether there is anything to convert; wanted alone does not. An
  // empty source is assigned as it is, and so may keep a tag other than the wanted one.
  const StringEncoding from = source.getEncoding();
  switch (wanted) {
    case StringEncoding8Bit:
    case StringEncodingMultiByte:
    case StringEncodingUtf8:
      if (!source.isEmpty() && from == StringEncodingUtf16) {
        // 8-bit and multibyte texts are UTF-8 here; the result keeps the
        // multibyte tag for both.
        setNarrow(target, Platform::utf16ToUtf8(wideText(source)),
                  wanted == StringEncodingUtf8 ? StringEncodingUtf8 : StringEncodingMultiByte);
      } else {
        // Reached also by 8-bit, multibyte and UTF-8 sources, which are not retagged: a UTF-8 text
        // wanted as multibyte stays tagged UTF-8.
        target = source;
      }
      return;
    case StringEncodingUtf16:
      // The three narrow encodings share one path, since their bytes are all read as UTF-8.
      if (!source.isEmpty() && (from == StringEncodingUtf8 || from == StringEncoding8Bit ||
                                from == StringEncodingMultiByte)) {
        setWide(target, Platform::utf8ToUtf16(narrowText(source)));
      } else {
        target = source;
      }
      return;
    default:  // 3 (never converted) and unknown values leave the target alone
      // A caller that passes a fresh buffer gets it back as it was, so success has to be judged
      // from the target's encoding.
      return;
  }
}

void WindowsRunTime::toWideString(const Oxel::StringBuffer& source, Oxel::StringBuffer& target) {
  if (source.getEncoding() == StringEncodingUtf16)
    target = source;
  else
    convertString(source, target, StringEncodingUtf16);
}

int WindowsRunTime::getMultiByteLength(const unsigned char* text) {
  if (!text) return 0;
  // Counts bytes, not characters, and includes the terminator: "abc" gives 4 and an empty text 1,
  // while null gives 0.
  return static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)) + 1);
}

void WindowsRunTime::reportAssertion(const void* expression, const void* file, int line) {
  std::fprintf(stderr, "assertion failed: %s (%s:%d)\n",
               expression ? static_cast<const char*>(expression) : "?",
               file ? static_cast<const char*>(file) : "?", line);
  // Control does not come back to the caller; the message goes out first because abort ends the
  // process.
  std::abort();
}

// The reserved entries have no effect, and those with a result return 0.
void WindowsRunTime::reserved20(void*) {}
int WindowsRunTime::reserved21(void*, void*) { return 0; }
int WindowsRunTime::reserved22(void*) { return 0; }
void WindowsRunTime::reserved23(void*, void*, void*, void*) {}
void WindowsRunTime::reserved28(void*) {}

bool WindowsRunTime::isLoggingEnabled() {
  const char* value = std::getenv("OXELLOGGING");
  if (!value) return false;
  // The value must fit a buffer of 256 UTF-16 units, terminator included.
  if (Platform::utf16UnitsForUtf8(value) >= 256) return false;
  // The match is exact: "1" turns logging on, while "01", "true" or "1 " leave it off.
  return std::strcmp(value, "1") == 0;
}

Oxel::MemoryAllocatorInterface* WindowsRunTime::getDefaultAllocator() {
  return defaultAllocator_.get();
}

Oxel::RunTimeInterface* createRunTime() {
  // A nothrow new would not be enough here, because the make_unique calls in the constructor can
  // throw bad_alloc as well. Other exceptions still reach the caller.
  try {
    return new WindowsRunTime();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Deleting through the interface works because its destructor is virtual; a null pointer does
// nothing.
void destroyRunTime(Oxel::RunTimeInterface* runTime) { delete runTime; }
