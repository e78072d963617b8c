// Feeds arbitrary bytes to the JPEG codec: identification of the bytes as a
// file (its "Corrupt image file" exception allowed), then the properties and
// every row of the frame from the file and from a stream over the bytes, each
// twice (the second iterator rewinds). Frames above about 4 million pixels
// are not read. Only the library's own exceptions may come out.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace {

constexpr long long kMaxPixels = 4000000;

// Delivers what is left, up to the request; 0 at the end.
class BytesStream : public Oxel::DataStreamInterface {
 public:
  BytesStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void read(int bytes, void* destination, int* delivered) override {
    int n = 0;
    if (bytes > 0 && position_ < size_)
      n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(bytes), size_ - position_));
    if (n > 0) std::memcpy(destination, data_ + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    *delivered = n;
  }
  bool write(int, const void*) override { return false; }
  bool open(int mode) override {
    position_ = 0;
    return mode == Oxel::DataStreamModeRead;
  }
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

void readRows(Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame.createRowIterator());
  if (!rows) return;
  const int n = rows->getNumRows();
  Oxel::DataBuffer buffer(rows->getRowBytes());
  rows->start();
  for (int r = 0; r < n; ++r) {
    rows->readRow(buffer);
    if (r + 1 < n) rows->nextRow();
  }
  rows->readRow(buffer);
  rows->finish();
}

void readFrame(Oxel::ReadImageFileInterface& file) {
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(0));
    if (!frame) return;
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> density(frame->getProperty(3));
    int height = 0, width = 0;
    frame->getSize(height, width);
    if (static_cast<long long>(height) * width > kMaxPixels) return;
    readRows(*frame);
    readRows(*frame);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

std::string tempPath() {
  static const std::string path = "/tmp/jpeg_fuzz_" + std::to_string(::getpid()) + ".jpg";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JfifFormatCodec codec;
  const std::string path = tempPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::u16string name = Platform::toUtf16(path);
  const Oxel::FileSpecifier file(
      Oxel::StringBuffer(static_cast<int>(2 * name.size() + 2), name.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
  try {
    codec.identify(file, nullptr);
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    if (e->getCode() != 8) __builtin_trap();
  }
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  readFrame(*read);
  BytesStream stream(data, size);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  readFrame(*streamed);
  return 0;
}
