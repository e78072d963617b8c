#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <string>

#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Platform {

MappedFile::MappedFile() = default;

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(std::u16string_view path) {
  close();
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  const int fd = openRegularFile(utf16ToUtf8(path), O_RDONLY | O_NOCTTY, 0);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<const std::uint8_t*>(map);
      size_ = static_cast<std::size_t>(info.st_size);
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
