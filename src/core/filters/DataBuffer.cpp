/*
 * Owns one heap block and its size, an empty buffer being a null pointer with size 0. Pointers
 * from getData end when resize or assign replaces the block.
 */
#include "oxel/DataBuffer.h"

#include <cstring>
#include <new>

#include "core/base/SessionServices.h"

namespace Oxel {

namespace {

std::uint8_t* allocateBytes(int bytes) {
  void* block = trackedAllocate(static_cast<std::size_t>(bytes));
  if (!block) throw std::bad_alloc();
  // Zeroed, so that the padding past a row's last pixel never carries old
  // heap bytes into a caller's buffer.
  std::memset(block, 0, static_cast<std::size_t>(bytes));
  return static_cast<std::uint8_t*>(block);
}

}  // namespace

DataBuffer::DataBuffer() = default;

DataBuffer::DataBuffer(int bytes) { resize(bytes); }

DataBuffer::~DataBuffer() { trackedFree(data_); }

int DataBuffer::getSize() const { return size_; }
std::uint8_t* DataBuffer::getData() { return data_; }
const std::uint8_t* DataBuffer::getData() const { return data_; }

// Contents are not kept. The fields are reset before allocating, so a failed allocation leaves an
// empty buffer.
void DataBuffer::resize(int bytes) {
  trackedFree(data_);
  data_ = nullptr;
  size_ = 0;
  if (bytes <= 0) return;
  data_ = allocateBytes(bytes);
  size_ = bytes;
}

void DataBuffer::assign(const DataBuffer& other) {
  // Equal pointers mean self-assignment or two empty buffers.
  if (data_ == other.data_) return;
  std::uint8_t* copy = nullptr;
  if (other.size_ > 0) {
    copy = allocateBytes(other.size_);
    std::memcpy(copy, other.data_, static_cast<std::size_t>(other.size_));
  }
  // Freed only after the copy exists, so a throw above changes nothing.
  trackedFree(data_);
  data_ = copy;
  size_ = copy ? other.size_ : 0;
}

}  // namespace Oxel
