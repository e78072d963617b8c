/*
 * Serves equal-sized blocks from a stack of free pointers, and carves a new chunk only when that
 * stack is empty. Each chunk keeps a used flag per block, which allocate sets and free checks, so
 * foreign, misaligned and already freed pointers are turned away. Chunks stay until the pool is
 * destroyed.
 */
#include "runtime/PrivateHeap.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {
constexpr std::size_t kAlignment = 16;
}

// The stride rounds the block size up to a multiple of 16: 20 becomes 32. It is computed from
// blockSize_, which must therefore stay declared before it. A size of 0 counts as 1, which keeps
// the divisions valid.
PrivateHeap::PrivateHeap(std::size_t blockSize, std::size_t initialBytes,
                         std::uint64_t maximumBytes)
    : blockSize_(blockSize ? blockSize : 1),
      stride_((blockSize_ + kAlignment - 1) / kAlignment * kAlignment),
      initialBytes_(initialBytes),
      maximumBytes_(maximumBytes) {}

PrivateHeap::~PrivateHeap() = default;

bool PrivateHeap::grow() {
  std::size_t blocks =
      totalBlocks_ ? totalBlocks_ : std::max<std::size_t>(1, initialBytes_ / stride_);
  if (maximumBytes_) {
    // No point in carving more blocks than the maximum lets out.
    const std::uint64_t cap = maximumBytes_ / blockSize_;
    // The maximum counts block sizes, not strides: 100 bytes of 20-byte blocks allow 5, though
    // they occupy 160.
    if (totalBlocks_ >= cap) return false;
    blocks = static_cast<std::size_t>(std::min<std::uint64_t>(blocks, cap - totalBlocks_));
  }
  Chunk chunk;
  chunk.raw.reset(new (std::nothrow) unsigned char[blocks * stride_ + kAlignment]);
  if (!chunk.raw) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(chunk.raw.get());
  // The spare 16 bytes leave room for this shift: an address ending in 8 modulo 16 moves by 8, an
  // aligned one by 0.
  chunk.base = chunk.raw.get() + ((kAlignment - address % kAlignment) % kAlignment);
  chunk.blocks = blocks;
  try {
    chunk.used.assign(blocks, false);
    // Room for every block of every chunk, so that free never reallocates.
    freeBlocks_.reserve(totalBlocks_ + blocks);
    // The last step that can throw, so a failure leaves the counts and the lists of blocks and
    // chunks as they were.
    chunks_.push_back(std::move(chunk));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const Chunk& added = chunks_.back();
  // Pushed from the highest down, so that blocks are taken from the lowest address up.
  for (std::size_t i = blocks; i-- > 0;) freeBlocks_.push_back(added.base + i * stride_);
  totalBlocks_ += blocks;
  return true;
}

void* PrivateHeap::allocate() {
  if (maximumBytes_ && (static_cast<std::uint64_t>(inUse_) + 1) * blockSize_ > maximumBytes_)
    return nullptr;
  if (freeBlocks_.empty() && !grow()) return nullptr;
  auto* block = static_cast<unsigned char*>(freeBlocks_.back());
  freeBlocks_.pop_back();
  for (Chunk& c : chunks_) {
    if (block >= c.base && block < c.base + c.blocks * stride_) {
      c.used[static_cast<std::size_t>(block - c.base) / stride_] = true;
      break;
    }
  }
  ++inUse_;
  return block;
}

bool PrivateHeap::free(void* block) {
  auto* p = static_cast<unsigned char*>(block);
  for (Chunk& c : chunks_) {
    if (p < c.base || p >= c.base + c.blocks * stride_) continue;
    const auto offset = static_cast<std::size_t>(p - c.base);
    // With a stride of 32, offset 64 is block 2, while 40 points inside block 1 and is refused.
    if (offset % stride_ != 0) return false;
    const std::size_t index = offset / stride_;
    if (!c.used[index]) return false;
    c.used[index] = false;
    freeBlocks_.push_back(p);  // capacity reserved when the chunk was made
    --inUse_;
    return true;
  }
  return false;
}
