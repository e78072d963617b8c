// Feeds arbitrary bytes to the JPEG codec: identification of the bytes as a
// file (its "Corrupt image file" exception allowed), then the properties and
// every row of the frame from the file and from a stream over the bytes, each
// twice (the second iterator rewinds). Frames above about 4 million pixels
// are not read. Only the library's own exceptions may come out.

#include <cstdint>
#include <memory>

#include "FuzzBytesStream.h"
#include "codecs/jpeg/JfifFormatCodec.h"
#include "native_fuzz_support.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"

namespace {

constexpr long long kMaxPixels = 4000000;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JfifFormatCodec codec;
  const NativeFuzz::InputFile input("jpeg", "jpg", data, size);
  const Oxel::FileSpecifier& file = input.file();
  try {
    codec.identify(file, nullptr);
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    if (e->getCode() != 8) __builtin_trap();
  }
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  readFrame(*read);
  FuzzInput::BytesStream stream(data, size);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  readFrame(*streamed);
  return 0;
}
