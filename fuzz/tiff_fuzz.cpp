// Feeds arbitrary bytes to the TIFF codec: identification of the bytes as a
// file, then every frame (at most 16) of the read file from the path and
// from a seekable stream over the bytes: its model, properties, a private
// tag by name, each of its first tiles and its first rows, whole and for a
// sub-region. Only the library's own exceptions
// may come out. The input file is removed when each run ends.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "FuzzBytesStream.h"
#include "native_fuzz_support.h"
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

namespace {

constexpr int kMaxFrames = 16;
constexpr int kMaxTiles = 4;
constexpr int kMaxRows = 300;

void pullRows(Oxel::RowIteratorInterface& rows) {
  Oxel::DataBuffer row(std::max(1, rows.getRowBytes()));
  rows.start();
  const int count = std::min(rows.getNumRows(), kMaxRows);
  for (int r = 0; r < count; ++r) {
    rows.readRow(row);
    if (r + 1 < count) rows.nextRow();
  }
  rows.finish();
}

void readFrames(Oxel::ReadImageFileInterface& file) {
  const int frames = std::min(file.getFrameCount(), kMaxFrames);
  for (int i = 0; i < frames; ++i) {
    try {
      std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(i));
      if (!frame) continue;
      int height = 0, width = 0;
      frame->getSize(height, width);
      frame->getDataModelType();
      frame->getBitsPerPixel();
      frame->getOrientation();
      for (int access = 0; access < 4; ++access) frame->supportsAccess(access);
      std::vector<std::uint8_t> palette(3 * 256);
      frame->getPalette(frame->getPaletteSize(), palette.data());
      std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
      Oxel::StringBuffer name;
      TiffFormatCodec::getPrivateTagName(42113, name);
      std::unique_ptr<Oxel::FormatCodecPropertyInterface> tag(frame->getPropertyByName(name));
      std::unique_ptr<Oxel::FormatCodecPropertyInterface> compression(frame->getProperty(2));
      auto* tiles = dynamic_cast<TiffReadFileFrame*>(frame.get());
      const int side = tiles ? tiles->getTileSize(0) : 0;
      if (side > 0) {
        std::vector<std::uint8_t> page(static_cast<std::size_t>(side) * side * 4);
        for (int t = 0; t < kMaxTiles; ++t) tiles->readTile(t / 2, t % 2, page.data());
      }
      for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
        if (!rows) break;
        if (pass == 1) {
          auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
          if (!region) break;
          region->setRegionStart(height / 3, width / 3);
          region->setRegionEnd(height / 2 + 1, width / 2 + 8);
        }
        pullRows(*rows);
      }
    } catch (Oxel::OXELException* e) {
      Oxel::CaughtException owned(e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TiffFormatCodec codec(2);
  const NativeFuzz::InputFile input("tiff", "tif", data, size);
  const Oxel::FileSpecifier& file = input.file();
  codec.identify(file, nullptr);
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
    if (read) readFrames(*read);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
  FuzzInput::SeekableBytesStream stream(data, size);
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFile(&stream));
    if (read) readFrames(*read);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
  return 0;
}
