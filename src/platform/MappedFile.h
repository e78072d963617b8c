#pragma once

// A regular file mapped read-only into memory as a whole, by a UTF-16 name.
// An empty file cannot be mapped.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Platform {

class MappedFile {
 public:
  MappedFile();
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file is not a regular file, cannot be opened, is empty or
  // cannot be mapped.
  bool open(std::u16string_view path);
  void close();
  bool isOpen() const { return data_ != nullptr; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace Platform
