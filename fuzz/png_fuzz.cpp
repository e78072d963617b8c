// Feeds arbitrary bytes to the PNG codec: identification of the bytes as a
// file, then the frame's description, properties and rows (images above
// about 4 million pixels are not read) from the file and from a stream over
// the bytes, and a second row iterator. Only the library's own exceptions
// may come out.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzBytesStream.h"
#include "codecs/png/PngFormatCodec.h"
#include "codecs/png/PngProperties.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "native_fuzz_support.h"

namespace {

constexpr long long kMaxPixels = 4LL << 20;

void readRows(Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame.createRowIterator());
  if (!rows) return;
  Oxel::DataBuffer buffer(rows->getRowBytes());
  const int n = rows->getNumRows();
  rows->start();
  for (int r = 0; r < n; ++r) {
    rows->readRow(buffer);
    if (r + 1 < n) rows->nextRow();
  }
  rows->finish();
}

void readFrame(Oxel::ReadImageFileInterface& file) {
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(0));
    if (!frame) return;
    int height = 0, width = 0;
    frame->getSize(height, width);
    std::vector<std::uint8_t> palette(3 * 256);
    frame->getPalette(frame->getPaletteSize(), palette.data());
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    for (int kind : {2, 3, 6, 7, 8}) std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(kind));
    Oxel::StringBuffer name;
    for (int id = 0; id < PngIdCount; ++id)
      if (getPngCustomPropertyName(id, name))
        std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getPropertyByName(name));
    if (static_cast<long long>(height) * width > kMaxPixels) return;
    readRows(*frame);
    readRows(*frame);  // a second iterator reads the input again
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

void openAndRead(PngFormatCodec& codec, const Oxel::FileSpecifier& file) {
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
    readFrame(*read);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PngFormatCodec codec;
  const NativeFuzz::InputFile input("png", data, size);
  if (codec.identify(input.file(), nullptr) == IdentifyResultThisFormat) openAndRead(codec, input.file());
  FuzzInput::BytesStream stream(data, size);
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
    readFrame(*streamed);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
  return 0;
}
