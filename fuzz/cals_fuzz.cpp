// Feeds arbitrary bytes to the CALS codec: identification and frame 0 read
// row by row from a scratch file, then the same from a memory stream.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codecs/native/cals/CalsFormatCodec.h"
#include "native_fuzz_support.h"
#include "oxel/DataStreamInterface.h"

namespace {

// A read-only stream over the input.
class BytesStream : public Oxel::DataStreamInterface {
 public:
  BytesStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void read(int bytes, void* destination, int* delivered) override {
    const std::size_t n = std::min(static_cast<std::size_t>(bytes < 0 ? 0 : bytes), size_ - position_);
    if (n) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    if (delivered) *delivered = static_cast<int>(n);
  }
  bool write(int, const void*) override { return false; }
  bool open(int mode) override { return mode == Oxel::DataStreamModeRead; }
  bool rewind() override {
    position_ = 0;
    return true;
  }
  void close() override {}

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CalsFormatCodec codec;
  NativeFuzz::identifyAndRead(codec, NativeFuzz::writeInput("cals", data, size));
  BytesStream stream(data, size);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  NativeFuzz::readFrame(*streamed);
  return 0;
}
