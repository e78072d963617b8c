#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

// A block of bytes allocated through the session's allocator. It holds
// memory exactly when its size is above 0; an allocation that fails throws
// std::bad_alloc and leaves the buffer empty.
class OXEL_API DataBuffer {
 public:
  DataBuffer();
  explicit DataBuffer(int bytes);
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;
  virtual ~DataBuffer();

  virtual int getSize() const;
  virtual std::uint8_t* getData();
  virtual const std::uint8_t* getData() const;
  // Discards the contents; 0 or less leaves no memory.
  virtual void resize(int bytes);
  // A copy of the other's size and bytes (nothing when both share their memory).
  virtual void assign(const DataBuffer& other);

 private:
  int size_ = 0;
  std::uint8_t* data_ = nullptr;
};

}  // namespace Oxel
