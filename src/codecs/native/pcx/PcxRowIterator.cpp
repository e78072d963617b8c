/*
 * Decodes PCX image data into rows, one pixel layout per subclass. PcxRowIteratorUC::readRow()
 * clears a buffer, lets the subclass fill it through decodeRow(), and copies the result out. The
 * subclasses pull whole scan lines with decodeLine(), which takes single bytes from nextByte(),
 * where runs are expanded. File position and pending run carry over between calls, so each
 * readRow() delivers the next row in file order, and start() must be called to go back to the
 * first.
 */
#include "codecs/native/pcx/PcxRowIterator.h"

#include <algorithm>
#include <cstring>


PcxRowIteratorUC::PcxRowIteratorUC(const Oxel::FileSpecifier& image, const PcxHeader& header,
                                   int rowBytes)
    : header_(header),
      rows_(header.height()),
      columns_(header.width()),
      bytesPerLine_(header.bytesPerLine()),
      rowBytes_(rowBytes) {
  file_.open(image);
  file_.seek(PcxHeader::kBytes);
  assembled_.resize(rowBytes_);
}

PcxRowIteratorUC::~PcxRowIteratorUC() = default;

int PcxRowIteratorUC::getRowBytes() { return rowBytes_; }

void PcxRowIteratorUC::readRow(Oxel::DataBuffer& row) {
  // The planar decoder ORs its bits into the row, so bits left from the previous row would show
  // through without this.
  std::memset(assembled_.getData(), 0, static_cast<std::size_t>(rowBytes_));
  decodeRow(assembled_.getData());
  // A caller's buffer shorter than the row receives only the leading bytes; a longer one keeps its
  // tail unchanged.
  const int bytes = std::min(rowBytes_, row.getSize());
  if (bytes > 0) std::memcpy(row.getData(), assembled_.getData(), static_cast<std::size_t>(bytes));
}

bool PcxRowIteratorUC::nextRow() {
  ++row_;
  return true;
}

int PcxRowIteratorUC::getNumRows() { return rows_; }

int PcxRowIteratorUC::getNumColumns() { return columns_; }

void PcxRowIteratorUC::start() {
  row_ = 0;
  file_.seek(PcxHeader::kBytes);
  // A run left over from earlier reading would otherwise be delivered ahead of the first byte of
  // the image.
  pendingCount_ = 0;
}

void PcxRowIteratorUC::finish() {}

bool PcxRowIteratorUC::readByte(std::uint8_t& out) {
  const int byte = file_.readByte();
  if (byte < 0) return false;
  out = static_cast<std::uint8_t>(byte);
  return true;
}

// With encoding 1, a byte of 0xC0 or more holds a count in its low six bits and the next byte is
// the value: 0xC5 0x07 yields five bytes of 7. Lower bytes, and every byte under another encoding,
// stand for themselves. The loop is needed because 0xC0 is a run of length zero, which yields
// nothing and sends the search on to the next code.
bool PcxRowIteratorUC::nextByte(std::uint8_t& out) {
  while (pendingCount_ == 0) {
    std::uint8_t b = 0;
    if (!readByte(b)) return false;
    if (header_.encoding() != 1 || b < 0xC0) {
      out = b;
      return true;
    }
    if (!readByte(pendingValue_)) return false;
    pendingCount_ = b & 0x3F;
  }
  --pendingCount_;
  out = pendingValue_;
  return true;
}

// Stores the first keep bytes of a scan line but consumes all bytesPerLine_ of them, so padding
// does not shift the next line. With 6 bytes per line and a keep of 5, the sixth is read and
// dropped. When the line is shorter than keep or the data ends early, the rest stays zero.
void PcxRowIteratorUC::decodeLine(std::uint8_t* line, int keep) {
  std::memset(line, 0, static_cast<std::size_t>(keep));
  for (int i = 0; i < bytesPerLine_; ++i) {
    std::uint8_t b = 0;
    if (!nextByte(b)) return;
    if (i < keep) line[i] = b;
  }
}

PcxRowIterator_1_1::PcxRowIterator_1_1(const Oxel::FileSpecifier& image, const PcxHeader& header)
    : PcxRowIteratorUC(image, header, (header.width() + 7) / 8) {}

void PcxRowIterator_1_1::decodeRow(std::uint8_t* row) {
  const int bytes = (columns_ + 7) / 8;
  decodeLine(row, bytes);
  // Stored bits are inverted for delivery, so bytes missing from the file, which decodeLine()
  // leaves at 0, come out as 0xFF.
  for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
}

PcxRowIterator_4_8::PcxRowIterator_4_8(const Oxel::FileSpecifier& image, const PcxHeader& header,
                                       bool gray)
    : PcxRowIteratorUC(image, header, header.width()),
      line_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>((header.width() + 1) / 2))) {
  // Gray levels are spread over the full byte range: 10 becomes 170 and 15 becomes 255. Palette
  // images keep the index itself.
  for (int i = 0; i < 16; ++i) table_[i] = static_cast<std::uint8_t>(gray ? i * 17 : i);
}

void PcxRowIterator_4_8::decodeRow(std::uint8_t* row) {
  decodeLine(line_.get(), (columns_ + 1) / 2);
  for (int x = 0; x < columns_; ++x) {
    const std::uint8_t packed = line_[static_cast<std::size_t>(x / 2)];
    // The left pixel of each pair sits in the high half: 0xA3 gives 10, then 3.
    row[x] = table_[x % 2 ? packed & 0x0F : packed >> 4];
  }
}

PcxRowIterator_8_8::PcxRowIterator_8_8(const Oxel::FileSpecifier& image, const PcxHeader& header,
                                       bool gray, const std::uint8_t* palette)
    : PcxRowIteratorUC(image, header, header.width()), gray_(gray) {
  // The red values are copied, so the caller's palette is not needed after construction. Red alone
  // stands for the gray level.
  for (int i = 0; i < 256; ++i) red_[i] = palette[3 * i];
}

void PcxRowIterator_8_8::decodeRow(std::uint8_t* row) {
  decodeLine(row, columns_);
  // Palette rows skip this and deliver their indices as stored.
  if (gray_)
    for (int x = 0; x < columns_; ++x) row[x] = red_[row[x]];
}

PcxRowIterator_24_32::PcxRowIterator_24_32(const Oxel::FileSpecifier& image,
                                           const PcxHeader& header)
    : PcxRowIteratorUC(image, header, header.width() * 4),
      planes_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(header.width()) * 3)) {}

void PcxRowIterator_24_32::decodeRow(std::uint8_t* row) {
  dropPendingRun();
  // A row is stored as three full lines, one per colour, and the loop below interleaves them. At
  // width 100, pixel 3 takes bytes 3, 103 and 203, which land at 12, 13 and 14, with 255 at 15.
  for (int p = 0; p < 3; ++p) decodeLine(planes_.get() + static_cast<std::ptrdiff_t>(p) * columns_, columns_);
  for (int x = 0; x < columns_; ++x) {
    for (int p = 0; p < 3; ++p) row[4 * x + p] = planes_[static_cast<std::size_t>(p * columns_ + x)];
    row[4 * x + 3] = 255;
  }
}

PcxRowIterator_planar::PcxRowIterator_planar(const Oxel::FileSpecifier& image,
                                             const PcxHeader& header)
    : PcxRowIteratorUC(image, header, header.width()),
      line_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>((header.width() + 7) / 8))) {}

void PcxRowIterator_planar::decodeRow(std::uint8_t* row) {
  const int bytes = (columns_ + 7) / 8;
  // Plane p supplies bit p of each pixel, so the first plane is the lowest bit. A pixel whose four
  // planes hold 1, 0, 1, 0 gets the value 1 + 4 = 5.
  for (int p = 0; p < header_.planes(); ++p) {
    decodeLine(line_.get(), bytes);
    // The leftmost pixel is the top bit of its byte: pixel 10 is read from byte 1, shifted right
    // by 5.
    for (int x = 0; x < columns_; ++x)
      if (line_[static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1)
        row[x] = static_cast<std::uint8_t>(row[x] | 1 << p);
  }
}
