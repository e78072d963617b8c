// Feeds arbitrary bytes to the BMP codec: identification of the bytes as a
// file, then reading every frame (at most a few hundred rows, whole, as a
// fixed sub-region and as one the input's last four bytes choose) from the
// file and from a seekable stream over the bytes. Only the library's own
// exceptions may come out, and a region's pixels must be those of the whole
// frame's rows.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzBytesStream.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "native_fuzz_support.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"

namespace {

constexpr int kMaxRows = 300;

using Rows = std::vector<std::vector<std::uint8_t>>;

// The rows read, kept only when keep is set (RLE rows can be a megabyte each).
Rows readRows(Oxel::RowIteratorInterface& rows, bool keep = true) {
  const int n = std::min(rows.getNumRows(), kMaxRows);
  Oxel::DataBuffer buffer(rows.getRowBytes());
  Rows out;
  rows.start();
  for (int r = 0; r < n; ++r) {
    rows.readRow(buffer);
    if (keep) out.emplace_back(buffer.getData(), buffer.getData() + buffer.getSize());
    if (r + 1 < n) rows.nextRow();
  }
  rows.finish();
  return out;
}

// Pixel x of a delivered row.
std::uint32_t pixelAt(const std::vector<std::uint8_t>& row, DataType type, int x) {
  switch (type) {
    case DataType1Bit: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case DataType8Bit: return row[x];
    case DataType16Bit: return row[2 * x] | row[2 * x + 1] << 8;
    default: {
      std::uint32_t word;
      std::memcpy(&word, row.data() + 4 * x, sizeof word);
      return word;
    }
  }
}

// Every pixel of the region's rows is the same pixel of the whole frame's rows.
void checkRegion(Oxel::SubRegionRowIteratorInterface& region, const Rows& part, const Rows& whole,
                 DataType type) {
  int row0 = 0, column0 = 0;
  region.getRegionStart(row0, column0);
  const int columns = region.getNumColumns();
  const int rows = static_cast<int>(std::min(part.size(), whole.size()));
  for (int r = 0; r < rows && row0 + r < static_cast<int>(whole.size()); ++r)
    for (int x = 0; x < columns; ++x)
      if (pixelAt(part[r], type, x) != pixelAt(whole[row0 + r], type, column0 + x)) __builtin_trap();
}

// A region start or end for one of the input's last bytes: anywhere in the
// frame and a little past it, so that clamping and regions that end before
// they start are both reached.
int regionCoordinate(std::uint8_t pick, int size) {
  return static_cast<int>((std::int64_t{pick} * (std::int64_t{size} + 2)) / 255) - 1;
}

void readFrame(Oxel::ReadImageFileInterface& file, const std::uint8_t* pick) {
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(0));
    if (!frame) return;
    int height = 0, width = 0;
    frame->getSize(height, width);
    std::vector<std::uint8_t> palette(3 * 256);
    frame->getPalette(frame->getPaletteSize(), palette.data());
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
    if (!rows) return;
    auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
    const Rows whole = readRows(*rows, region != nullptr);
    if (region) {
      const DataType type = frame->getDataType();
      region->setRegionStart(height / 3, width / 3 + 1);
      region->setRegionEnd(height - 2, width - 2);
      checkRegion(*region, readRows(*rows), whole, type);
      if (pick) {
        region->setRegionStart(regionCoordinate(pick[0], height), regionCoordinate(pick[1], width));
        region->setRegionEnd(regionCoordinate(pick[2], height), regionCoordinate(pick[3], width));
        checkRegion(*region, readRows(*rows), whole, type);
      }
    }
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The last four bytes also choose a sub-region (rows and columns).
  const std::uint8_t* pick = size >= 4 ? data + size - 4 : nullptr;
  BmpFormatCodec codec;
  const NativeFuzz::InputFile input("bmp", "bmp", data, size);
  const Oxel::FileSpecifier& file = input.file();
  if (codec.identify(file, nullptr) == IdentifyResultThisFormat) {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
    readFrame(*read, pick);
  }
  FuzzInput::SeekableBytesStream stream(data, size);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  readFrame(*streamed, pick);
  return 0;
}
