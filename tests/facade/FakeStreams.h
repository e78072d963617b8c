#pragma once

// Scripted host streams: each read answers the next step of its script.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ComStream.h"
#include "platform/KVFCore.h"

namespace FacadeTest {

// One answer of a scripted read: the result and how many bytes come with it
// (taken from the stream's data in order).
struct ReadStep {
  HRESULT result;
  std::uint32_t bytes;
};

// An IStream over bytes. Without a script a read answers S_OK when every
// byte asked for came, else S_FALSE; with one, each read answers the next
// step and, past the script's end, S_FALSE with no bytes.
class ScriptedIStream : public IStream {
 public:
  explicit ScriptedIStream(std::vector<std::uint8_t> data, std::vector<ReadStep> script = {})
      : data_(std::move(data)), script_(std::move(script)) {}
  virtual ~ScriptedIStream() = default;

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++references; }
  std::uint32_t Release() override { return --references; }

  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override {
    ++reads;
    const std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
    if (script_.empty()) {
      const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, left));
      if (count) std::memcpy(buffer, data_.data() + position_, count);
      position_ += count;
      *read = count;
      return count == bytes ? S_OK : S_FALSE;
    }
    if (step_ >= script_.size()) {
      *read = 0;
      return S_FALSE;
    }
    const ReadStep step = script_[step_++];
    const std::uint32_t count = static_cast<std::uint32_t>(
        std::min<std::size_t>(step.bytes, left));
    std::memcpy(buffer, data_.data() + position_, std::min<std::uint32_t>(count, bytes));
    position_ += count;
    *read = count;
    return step.result;
  }
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* at) override {
    const std::int64_t base = origin == STREAM_SEEK_SET ? 0
                              : origin == STREAM_SEEK_CUR
                                  ? static_cast<std::int64_t>(position_)
                                  : static_cast<std::int64_t>(data_.size());
    if (origin > STREAM_SEEK_END || base + offset < 0) return E_INVALIDARG;
    position_ = static_cast<std::size_t>(base + offset);
    if (at) *at = position_;
    return S_OK;
  }

  int reads = 0;
  std::uint32_t references = 1;

 private:
  std::vector<std::uint8_t> data_;
  std::vector<ReadStep> script_;
  std::size_t step_ = 0;
  std::size_t position_ = 0;
};

// The exception a scripted host stream throws.
class StreamBroke : public KVFCore::KVFException {};

// A host toolkit stream over bytes; its reads deliver at most chunk bytes,
// and the read numbered throwAt (from 1) throws a StreamBroke. A negative
// answer is given once when badCountAt is reached.
class ScriptedKVFStream : public KVFCore::KVFInputStream {
 public:
  explicit ScriptedKVFStream(std::vector<std::uint8_t> data, int chunk = 1 << 30)
      : data_(std::move(data)), chunk_(chunk) {}

  int read(void* buffer, int bytes) override {
    ++reads;
    if (reads == throwAt) throw new StreamBroke();
    if (reads == badCountAt) return -1;
    const std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
    const int count = static_cast<int>(
        std::min<std::size_t>(left, static_cast<std::size_t>(std::min(bytes, chunk_))));
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return count;
  }
  std::int64_t seek(int origin, std::int64_t offset) override {
    const std::int64_t previous = static_cast<std::int64_t>(position_);
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? previous
                                                      : static_cast<std::int64_t>(data_.size());
    const std::int64_t target = base + offset;
    if (target < 0 || target > static_cast<std::int64_t>(data_.size())) throw new StreamBroke();
    position_ = static_cast<std::size_t>(target);
    return previous;
  }

  int reads = 0;
  int throwAt = 0;
  int badCountAt = 0;

 private:
  std::vector<std::uint8_t> data_;
  int chunk_;
  std::size_t position_ = 0;
};

}  // namespace FacadeTest
