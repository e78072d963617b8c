/*
 * Brings BMP frames and PNM reference files into one top-first RGB form so that tests can compare
 * them pixel by pixel, and assembles small BMP files in memory. decodeFrame is the reading path:
 * it takes the frame's size, drains its row iterator with deliveredRows, captures the pixel layout
 * with formatOf and hands all of it to decodeRows, which turns stored samples into colours.
 * readPnm yields the same RgbImage from a file on disk. On the other side BmpBuilder::build lays
 * out headers, masks, palette and pixels, and writeTemp puts such bytes into a folder shared by
 * the whole test program.
 */
#include "codecs/native/bmp/BmpTestSupport.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>


#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "platform/Utf16.h"

namespace BmpTest {

std::string fixtureDir() {
  return OutsideTools::fixtureDir("bmp");
}

Oxel::FileSpecifier pathOf(const std::string& path) { return widePath(path); }

std::vector<std::vector<std::uint8_t>> deliveredRows(Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame.createRowIterator());
  if (!rows) throw std::runtime_error("no row iterator");
  const int n = rows->getNumRows();
  Oxel::DataBuffer buffer(rows->getRowBytes());
  std::vector<std::vector<std::uint8_t>> out;
  // start comes before the first readRow and finish after the last. One buffer serves for every
  // row, so each row is copied out before the next one overwrites it.
  rows->start();
  for (int r = 0; r < n; ++r) {
    rows->readRow(buffer);
    out.emplace_back(buffer.getData(), buffer.getData() + buffer.getSize());
    // The iterator is advanced only between rows, n - 1 times in all, so it is not asked to step
    // past the last one.
    if (r + 1 < n) rows->nextRow();
  }
  rows->finish();
  return out;
}

PixelFormat formatOf(Oxel::ReadImageFileFrameInterface& frame) {
  PixelFormat format;
  format.dataType = frame.getDataType();
  format.modelType = frame.getDataModelType();
  format.layout = frame.getPackedLayout();
  // Three bytes per entry. A frame without a palette leaves the vector empty, and getPalette is
  // then not called.
  format.palette.resize(3 * static_cast<std::size_t>(frame.getPaletteSize()));
  if (!format.palette.empty()) frame.getPalette(frame.getPaletteSize(), format.palette.data());
  // Orientation 2 is taken as bottom row first, every other value as top row first.
  format.mirrored = frame.getOrientation() == 2;
  return format;
}

RgbImage decodeRows(const std::vector<std::vector<std::uint8_t>>& rows, int height, int width,
                    const PixelFormat& format) {
  RgbImage image;
  image.height = height;
  image.width = width;
  image.pixels.resize(static_cast<std::size_t>(height) * width);
  const int paletteSize = static_cast<int>(format.palette.size() / 3);
  const std::uint8_t* palette = format.palette.data();
  for (int r = 0; r < height; ++r) {
    // at() throws when fewer than height rows were delivered. Each row must hold width pixels in
    // the given format.
    const std::uint8_t* row = rows.at(r).data();
    // With height 3 and mirrored rows, delivered row 0 lands in image row 2.
    const int y = format.mirrored ? height - 1 - r : r;
    for (int x = 0; x < width; ++x) {
      Rgb& out = image.pixels[y * width + x];
      switch (format.dataType) {
        case DataType1Bit: {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
          const bool black = (row[x / 8] >> (7 - x % 8)) & 1;
          out = black ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
          break;
        }
        case DataType8Bit: {
          const int v = row[x];
          // Gray samples are used as they are, even if the frame has a palette; the other 8-bit
          // kinds look their value up.
          if (format.modelType == DataModelTypeGray) {
            out = Rgb{row[x], row[x], row[x]};
          } else {
            if (v >= paletteSize) throw std::runtime_error("index past the palette");
            out = Rgb{palette[3 * v], palette[3 * v + 1], palette[3 * v + 2]};
          }
          break;
        }
        case DataType16Bit: {
          // The low byte comes first. In 565 the green field has 6 bits, which moves red up from
          // bit 10 to bit 11.
          const int word = row[2 * x] | row[2 * x + 1] << 8;
          const bool g6 = format.layout == PackedLayout565;
          const int r5 = g6 ? word >> 11 & 31 : word >> 10 & 31;
          const int g = g6 ? word >> 5 & 63 : word >> 5 & 31;
          const int b5 = word & 31;
          // Repeating the top bits at the bottom makes full scale reach 255: 31 becomes 248 | 7 =
          // 255, and 16 becomes 128 | 4 = 132. Six-bit green does the same with 63: 252 | 3 = 255.
          auto widen5 = [](int c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
          out = Rgb{widen5(r5), g6 ? static_cast<std::uint8_t>(g << 2 | g >> 4) : widen5(g),
                    widen5(b5)};
          break;
        }
        default: {
          std::uint32_t word;
          // Copied instead of cast, since a byte row gives no promise of alignment. Red is the
          // lowest byte of the word and the top byte is dropped.
          std::memcpy(&word, row + 4 * x, 4);
          out = Rgb{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                    static_cast<std::uint8_t>(word >> 16)};
          break;
        }
      }
    }
  }
  return image;
}

RgbImage decodeFrame(Oxel::ReadImageFileFrameInterface& frame) {
  int height = 0, width = 0;
  frame.getSize(height, width);
  // deliveredRows and formatOf are arguments of one call, so C++ leaves open which of them runs
  // first.
  return decodeRows(deliveredRows(frame), height, width, formatOf(frame));
}

RgbImage readPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  RgbImage image;
  in >> magic >> image.width >> image.height >> maxValue;
  // Takes exactly the one separator after the maximum value. Skipping whitespace here would also
  // swallow leading pixel bytes that happen to look like it.
  in.get();
  if (!in || (magic != "P5" && magic != "P6") || maxValue != 255)
    throw std::runtime_error("not a reference: " + path);
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.width) * image.height * channels);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("short reference: " + path);
  for (std::size_t i = 0; i < bytes.size(); i += channels)
    image.pixels.push_back(channels == 3 ? Rgb{bytes[i], bytes[i + 1], bytes[i + 2]}
                                         : Rgb{bytes[i], bytes[i], bytes[i]});
  return image;
}

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> BmpBuilder::build() const {
  // The file header takes 14 bytes, so a 40-byte information header without masks ends at byte 54.
  const std::size_t header = 14 + static_cast<std::size_t>(headerSize);
  std::vector<std::uint8_t> out(header + 4 * masks.size());
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 14, static_cast<std::uint32_t>(headerSize));
  // Headers below 40 bytes hold width and height in 16 bits each and end after the bit count, so
  // compression, resolution and colour count are left out.
  if (headerSize < 40) {
    put16(out, 18, static_cast<std::uint32_t>(width));
    put16(out, 20, static_cast<std::uint32_t>(height));
    put16(out, 22, 1);
    put16(out, 24, static_cast<std::uint32_t>(bitCount));
  } else {
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));
    put16(out, 26, 1);
    put16(out, 28, static_cast<std::uint32_t>(bitCount));
    put32(out, 30, compression);
    put32(out, 34, static_cast<std::uint32_t>(pixels.size()));
    put32(out, 38, static_cast<std::uint32_t>(xResolution));
    put32(out, 42, static_cast<std::uint32_t>(yResolution));
    put32(out, 46, colorsUsed);
  }
  // Byte 54 is where a 40-byte information header ends. Three masks then fill bytes 54 to 65 and
  // the palette starts at 66.
  for (std::size_t i = 0; i < masks.size(); ++i) put32(out, 54 + 4 * i, masks[i]);
  out.insert(out.end(), palette.begin(), palette.end());
  // An offset past the palette is reached by a gap of zeros. A smaller one changes only the header
  // field: the pixels still follow the palette, which lets a test make a file whose offset points
  // elsewhere.
  const std::size_t offset = dataOffset >= 0 ? static_cast<std::size_t>(dataOffset) : out.size();
  put32(out, 10, static_cast<std::uint32_t>(offset));
  if (out.size() < offset) out.resize(offset, 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  // The file size goes in last, once the pixels have been appended.
  put32(out, 2, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::string writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // One folder for the test program, removed when it ends.
  static const ScratchDirectory dir;
  const std::string path = dir.file(name);
  // A name used before is overwritten. The stream closes on return, so the caller finds the
  // complete file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace BmpTest
