/*
 * Opens the file through BinaryFile, takes over its descriptor and maps the whole content, with
 * data_ and size_ set together or not at all.
 */
#include "platform/MappedFile.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/BinaryFile.h"
#include "platform/PosixFile.h"

namespace Platform {

MappedFile::MappedFile() = default;

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(std::u16string_view path) {
  close();
  BinaryFile file;
  if (!file.openForReading(path)) return false;
  const std::int64_t bytes = file.size();
  const int fd = file.release();
  // Skips both an empty file, which mmap rejects, and the -1 of an unknown size; open() then
  // answers false.
  if (bytes > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<const std::uint8_t*>(map);
      size_ = static_cast<std::size_t>(bytes);
    }
  }
  closeFile(fd);  // the mapping stays valid without the descriptor
  return data_ != nullptr;
}

void MappedFile::close() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace Platform
