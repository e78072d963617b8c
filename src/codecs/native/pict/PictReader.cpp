/*
 * Parses a QuickDraw picture into a list of unpacked pixel blocks and later paints them on one
 * canvas from which rows are copied. open maps the file, walks the opcodes and settles size, depth
 * and palette; drawing waits for the first readRow. Blocks keep their own pixel formats until
 * drawBlock converts them. A picture with one indexed block stays 8-bit with its palette, while
 * anything else is composed as 16-bit red, green and blue planes. Opcodes that bring no pixels are
 * stepped over, but their lengths must be right or all later opcodes are misread.
 */
#include "codecs/native/pict/PictReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/common/CodecErrorText.h"
#include "codecs/common/NameText.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"

namespace {

constexpr int kEndOfPicture = 0xFF;
constexpr int kOpColor = 0x1F;
constexpr int kVersion1 = 1;
constexpr int kVersion2 = 2;
// The largest canvas held: 256 MiB (16384 x 16384 indexes, or about 44
// million RGB pixels).
constexpr std::int64_t kMaxCanvasBytes = std::int64_t{1} << 28;

const PictColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const PictColor kBlack{0, 0, 0};

}  // namespace

// Rectangles that do not overlap give a result with its sides crossed, so callers test for
// emptiness before using it as an area.
PictRect PictRect::intersect(const PictRect& other) const {
  return {std::max(top, other.top), std::max(left, other.left), std::min(bottom, other.bottom),
          std::min(right, other.right)};
}

// Big-endian fields from the mapping; every read checks the bytes left and
// marks the cursor overrun instead of reading past the end.
class PictReader::Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size, std::size_t position)
      : data_(data), size_(size), position_(position) {}

  bool ok() const { return !overrun_; }
  std::size_t position() const { return position_; }
  // The position may start beyond a short file; this then gives 0 instead of wrapping round.
  std::size_t left() const { return position_ < size_ ? size_ - position_ : 0; }
  bool skip(std::size_t n) {
    // Compared with what is left rather than added to the position, so a huge length from the file
    // cannot overflow.
    if (n > left()) {
      overrun_ = true;
      position_ = size_;
      return false;
    }
    position_ += n;
    return true;
  }
  int u8() {
    // A failed read gives 0 and moves to the end, so later non-empty reads fail too. Callers can
    // therefore read many fields in a row and test ok() once.
    if (left() < 1) return fail();
    return data_[position_++];
  }
  int u16() {
    if (left() < 2) return fail();
    const int v = data_[position_] << 8 | data_[position_ + 1];
    position_ += 2;
    return v;
  }
  // Coordinates are signed: FFFF is read as -1.
  int s16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() {
    // Two statements fix the order of the reads; in a single expression the halves could be
    // fetched in either order.
    const std::uint32_t high = static_cast<std::uint32_t>(u16());
    return high << 16 | static_cast<std::uint32_t>(u16());
  }
  PictRect rect() {
    PictRect r;
    r.top = s16();
    r.left = s16();
    r.bottom = s16();
    r.right = s16();
    return r;
  }
  // n bytes in place, or null.
  const std::uint8_t* take(std::size_t n) {
    if (n > left()) {
      fail();
      return nullptr;
    }
    // The pointer leads into the mapping and is good only while the file stays mapped.
    const std::uint8_t* p = data_ + position_;
    position_ += n;
    return p;
  }

 private:
  int fail() {
    overrun_ = true;
    position_ = size_;
    return 0;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_;
  bool overrun_ = false;
};

PictReader::PictReader() = default;

PictReader::~PictReader() = default;

bool PictReader::quickTest(const std::uint8_t* data, std::size_t size) {
  if (size <= kFileHeaderBytes) return false;
  const std::uint8_t* p = data + kFileHeaderBytes;
  const std::size_t n = std::min<std::size_t>(size - kFileHeaderBytes, 512);
  // The first ten bytes are the size word and the rectangle: top at 2, left at 4, bottom at 6,
  // right at 8.
  if (n < 10) return false;
  auto u16At = [p](std::size_t at) { return p[at] << 8 | p[at + 1]; };
  if (!(u16At(2) < u16At(6) && u16At(4) < u16At(8))) return false;
  // Version 2 writes its version opcode as the word 0011, so a zero byte precedes the 11. Accepted
  // are 11 01 for version 1 and 11 02 FF for version 2.
  std::size_t at = 10;
  while (at < n && p[at] == 0) ++at;
  if (at + 1 >= n || p[at] != 0x11) return false;
  if (p[at + 1] == 0x01) return true;
  return at + 2 < n && p[at + 1] == 0x02 && p[at + 2] == 0xFF;
}

bool PictReader::open(const Oxel::FileSpecifier& file) {
  valid_ = false;
  blocks_.clear();
  if (file.getKind() != FileSpecifierPath) return false;
  if (!file_.open(nameText(file.getName()))) return false;
  valid_ = readPicture();
  // Parsing alone is not enough: finishRecording may still turn valid_ off, which is why it is
  // tested again before the blocks are dropped.
  if (valid_) finishRecording();
  if (!valid_) blocks_.clear();
  return valid_;
}

bool PictReader::readPicture() {
  Cursor in(file_.data(), file_.size(), kFileHeaderBytes);
  in.u16();  // picture size
  frame_ = in.rect();
  while (in.ok() && in.left() > 0 && file_.data()[in.position()] == 0) in.skip(1);
  // The version byte decides the width of all later opcodes: one byte in version 1, two in version
  // 2.
  if (in.u8() != 0x11) return false;
  const int v = in.u8();
  if (v == 0x01) {
    version_ = kVersion1;
  } else if (v == 0x02 && in.u8() == 0xFF) {
    version_ = kVersion2;
  } else {
    return false;
  }
  if (!in.ok()) return false;
  for (;;) {
    // Version 2 opcodes start at even offsets, so data of odd length are followed by a pad byte.
    // Opcode 0x28 with 4 characters has 4 + 1 + 4 = 9 bytes and needs one.
    if (version_ == kVersion2 && in.position() % 2) in.skip(1);
    const int opcode = version_ == kVersion2 ? in.u16() : in.u8();
    // Opcodes past the end: the picture stops with the blocks it has.
    if (!in.ok()) return true;
    bool end = false;
    // False rejects the whole picture, as when a pixel block is cut short. A skip that runs past
    // the end returns true instead, and the blocks read so far are kept.
    if (!interpret(in, opcode, end)) return false;
    if (end || !in.ok()) return true;
  }
}

bool PictReader::interpret(Cursor& in, int opcode, bool& end) {
  switch (opcode) {
    case kEndOfPicture:
      end = true;
      return true;
    // Patterns draw nothing here but vary in length, so they have to be parsed to find the next
    // opcode.
    case 0x12:
    case 0x13:
    case 0x14: return readPattern(in);
    case kOpColor:
      // The colour stays in force until the next such opcode; readBlock copies it into each block
      // it starts.
      opColor_.red = static_cast<std::uint16_t>(in.u16());
      opColor_.green = static_cast<std::uint16_t>(in.u16());
      opColor_.blue = static_cast<std::uint16_t>(in.u16());
      return true;
    case 0x90:
    case 0x91:
    case 0x98:
    case 0x99:
    case 0x9A: return readBlock(in, opcode, true);
    default: return skipOpcode(in, opcode);
  }
}

// The data sizes of the published opcode table.
bool PictReader::skipOpcode(Cursor& in, int op) {
  auto inRange = [op](int a, int b) { return op >= a && op <= b; };
  // Text is some fixed bytes, a count byte and that many characters.
  auto skipText = [&in](std::size_t before) {
    in.skip(before);
    in.skip(static_cast<std::size_t>(in.u8()));
  };
  if (op == 0x00 || inRange(0x17, 0x19) || op == 0x1C || op == 0x1E || inRange(0x38, 0x3F) ||
      inRange(0x48, 0x4F) || inRange(0x58, 0x5F) || inRange(0x78, 0x7F) || inRange(0x88, 0x8F) ||
      inRange(0xB0, 0xCF) || inRange(0x8000, 0x80FF))
    return true;
  // The comma drops the result of skip: each path of this method returns true, and an overrun is
  // noticed by readPicture through ok().
  if (op == 0x04 || op == 0x11) return in.skip(1), true;
  if (op == 0x03 || op == 0x05 || op == 0x08 || op == 0x0D || op == 0x15 || op == 0x16 ||
      op == 0x23)
    return in.skip(2), true;
  if (op == 0x06 || op == 0x07 || op == 0x0B || op == 0x0C || op == 0x0E || op == 0x0F ||
      op == 0x21 || inRange(0x68, 0x6F))
    return in.skip(4), true;
  if (op == 0x1A || op == 0x1B || op == 0x1D || op == 0x22) return in.skip(6), true;
  if (op == 0x02 || op == 0x09 || op == 0x0A || op == 0x10 || op == 0x20 || inRange(0x30, 0x37) ||
      inRange(0x40, 0x47) || inRange(0x50, 0x57))
    return in.skip(8), true;
  if (inRange(0x60, 0x67)) return in.skip(12), true;
  if (op == 0x0C00) return in.skip(24), true;
  // Regions and polygons count their own size word.
  if (op == 0x01 || inRange(0x70, 0x77) || inRange(0x80, 0x87)) {
    // A size of 10 leaves 8 bytes to skip, since the word itself is already read. Sizes below 2
    // skip nothing.
    const int size = in.u16();
    return in.skip(size >= 2 ? static_cast<std::size_t>(size - 2) : 0), true;
  }
  // Here the length word does not count itself, unlike the regions above.
  if (inRange(0x24, 0x27) || inRange(0x2C, 0x2F) || inRange(0x92, 0x97) || inRange(0x9B, 0x9F) ||
      inRange(0xA2, 0xAF))
    return in.skip(static_cast<std::size_t>(in.u16())), true;
  if (op == 0x28) return skipText(4), true;
  if (op == 0x29 || op == 0x2A) return skipText(1), true;
  if (op == 0x2B) return skipText(2), true;
  if (op == 0xA0) return in.skip(2), true;
  // A long comment has a kind word before its length.
  if (op == 0xA1) {
    in.skip(2);
    return in.skip(static_cast<std::size_t>(in.u16())), true;
  }
  if (inRange(0xD0, 0xFE) || op >= 0x8100) return in.skip(in.u32()), true;
  // The high byte gives the number of data words: 0x0300 is followed by 3 words, or 6 bytes.
  if (inRange(0x0100, 0x7FFF)) return in.skip(2 * static_cast<std::size_t>(op >> 8)), true;
  return true;
}

bool PictReader::readPattern(Cursor& in) {
  const int type = in.u16();
  in.skip(8);  // the old pattern
  // Type 2 holds just an RGB colour of three words after the old pattern.
  if (type == 2) return in.skip(6), true;
  // The length of other types is unknown, so parsing could not resume after them.
  if (type != 1) return false;
  // A pixmap pattern: read and discarded.
  PictPixelBlock pattern;
  const int rowBytesWord = in.u16();
  int packType = 0;
  if (!readPixmapFields(in, pattern, packType, false) || !readColorTable(in, pattern.table))
    return false;
  // Packed rows carry their own lengths, so the end of the pattern is found only by unpacking it.
  // The mask removes the flag bit of the row bytes.
  return unpack(in, pattern, static_cast<std::size_t>(rowBytesWord & 0x7FFF), packType);
}

bool PictReader::readPixmapFields(Cursor& in, PictPixelBlock& block, int& packType, bool direct) {
  block.bounds = in.rect();
  in.u16();  // version
  packType = in.u16();
  in.u32();  // pack size
  in.u32();  // resolutions
  in.u32();
  const int pixelType = in.u16();
  block.pixelSize = in.u16();
  block.componentCount = in.u16();
  const int componentSize = in.u16();
  in.skip(12);  // plane bytes, table, reserved
  // One test covers all the reads above, since a failed one leaves the cursor overrun.
  if (!in.ok()) return false;
  // Direct pixels hold colours themselves. The component count is kept because 4 means that an
  // alpha plane comes first.
  if (direct) return block.pixelSize == 16 || block.pixelSize == 32;
  // Indexed pixels have one component that fills the whole pixel, at a depth unpack can spread to
  // a byte each.
  return pixelType == 0 && block.componentCount == 1 && block.pixelSize == componentSize &&
         (block.pixelSize == 1 || block.pixelSize == 2 || block.pixelSize == 4 ||
          block.pixelSize == 8);
}

bool PictReader::readColorTable(Cursor& in, std::vector<PictColor>& table) {
  in.u32();  // seed
  const int flags = in.u16();
  const int size = in.u16();
  // The field holds the number of entries less one, so 255 stands for 256 entries, the largest
  // table allowed.
  if (!in.ok() || size + 1 > 256) return false;
  // Entries that the file leaves out stay black.
  table.assign(static_cast<std::size_t>(size) + 1, kBlack);
  for (int i = 0; i <= size; ++i) {
    const int value = in.u16();
    PictColor c;
    c.red = static_cast<std::uint16_t>(in.u16());
    c.green = static_cast<std::uint16_t>(in.u16());
    c.blue = static_cast<std::uint16_t>(in.u16());
    // With the top flag set, entries come in order and their value word is ignored. Otherwise the
    // value is the position: in a table of two with values 1 and 0, the first colour lands in
    // entry 1.
    const int index = (flags & 0x8000) ? i : value;
    if (!in.ok() || index > size) return false;
    table[static_cast<std::size_t>(index)] = c;
  }
  return true;
}

bool PictReader::readBlock(Cursor& in, int opcode, bool record) {
  PictPixelBlock block;
  // Taken now, since a later opcode may change the colour before the block is drawn.
  block.opColor = opColor_;
  int packType = 0;
  std::size_t storedRowBytes = 0;
  if (opcode == 0x9A) {
    in.skip(4);  // base address
    in.u16();    // row bytes: the bounds decide
    if (!readPixmapFields(in, block, packType, true)) return false;
    const std::int64_t width = std::int64_t{block.bounds.right} - block.bounds.left;
    if (width <= 0) return false;
    // A width of 100 gives 200 bytes per row at 16 bits and 400 at 32.
    storedRowBytes = static_cast<std::size_t>(width * (block.pixelSize == 16 ? 2 : 4));
  } else {
    const int rowBytesWord = in.u16();
    // The top bit of the row bytes tells a pixmap with its own colour table from a plain 1-bit
    // bitmap, where 0 is white and 1 is black.
    if (rowBytesWord & 0x8000) {
      if (!readPixmapFields(in, block, packType, false) || !readColorTable(in, block.table))
        return false;
    } else {
      block.bounds = in.rect();
      block.pixelSize = 1;
      block.table = {kWhite, kBlack};
    }
    storedRowBytes = static_cast<std::size_t>(rowBytesWord & 0x7FFF);
  }
  block.source = in.rect();
  block.destination = in.rect();
  block.mode = in.u16();
  // These two opcodes put a region between the transfer mode and the pixels. It is skipped, so the
  // block is drawn unmasked.
  if (opcode == 0x91 || opcode == 0x99) {
    const int size = in.u16();  // the mask region
    in.skip(size >= 2 ? static_cast<std::size_t>(size - 2) : 0);
  }
  if (!in.ok()) return false;
  if (!unpack(in, block, storedRowBytes, packType)) return false;
  if (record) blocks_.push_back(std::move(block));
  return true;
}

// PackBits rows (or raw rows below 8 bytes) into one byte per pixel for 8
// bits and less, 16-bit words for 16 bits, and planes of red, green and blue
// (alpha first with four components) for 32 bits.
bool PictReader::unpack(Cursor& in, PictPixelBlock& block, std::size_t r, int packType) {
  const std::int64_t rows = std::int64_t{block.bounds.bottom} - block.bounds.top;
  // No rows or no row bytes is a valid block without pixels; bounds turned upside down are an
  // error.
  if (rows < 0 || r == 0) return rows >= 0;
  const int size = block.pixelSize;
  // Packed 16-bit rows repeat whole two-byte pixels, so counts are in units of 2 there.
  const int unit = size == 16 && packType != 1 ? 2 : 1;
  const bool raw = r < 8 || packType == 1 || (size == 32 && packType == 2);
  // Pack type 2 leaves out the pad byte of each 32-bit pixel: 400 row bytes are stored as 300.
  const std::size_t storedBytes = size == 32 && packType == 2 ? r / 4 * 3 : r;
  // Indexed pixels grow to a byte each: 10 row bytes hold 80 pixels at 1 bit and 20 at 4 bits.
  // This includes any padding beyond the width.
  block.rowBytes = size <= 8 ? r * 8 / static_cast<std::size_t>(size) : r;
  std::vector<std::uint8_t> row(r);
  for (std::int64_t y = 0; y < rows; ++y) {
    std::fill(row.begin(), row.end(), 0);
    if (raw) {
      const std::uint8_t* bytes = in.take(storedBytes);
      if (!bytes) return false;
      std::memcpy(row.data(), bytes, storedBytes);
    } else {
      // The packed length is a word for rows over 250 bytes, otherwise one byte.
      const std::size_t length = r > 250 ? static_cast<std::size_t>(in.u16())
                                         : static_cast<std::size_t>(in.u8());
      const std::uint8_t* packed = in.take(length);
      if (!packed) return false;
      std::size_t at = 0, out = 0;
      while (at < length && out < r) {
        // Flags below 128 copy flag + 1 units, the others repeat one unit 257 - flag times. With
        // single bytes, 02 0A 0B 0C FE 07 unpacks to 0A 0B 0C 07 07 07.
        const int flag = packed[at++];
        if (flag < 128) {
          const std::size_t n = (static_cast<std::size_t>(flag) + 1) * unit;
          // Literal bytes beyond the row are passed over without being stored. A row that unpacks
          // short keeps the zeros it was filled with.
          for (std::size_t i = 0; i < n && at < length; ++i, ++at)
            if (out < r) row[out++] = packed[at];
        } else {
          if (at + unit > length) break;
          for (int k = 0; k < 257 - flag; ++k)
            for (int b = 0; b < unit; ++b)
              if (out < r) row[out++] = packed[at + b];
          at += unit;
        }
      }
    }
    if (size == 32 && (raw && r >= 8)) {
      // Pixels stored whole (pad or alpha, red, green, blue; or red, green,
      // blue): turned into planes.
      const std::size_t width = r / 4;
      const int stored = packType == 2 ? 3 : 4;
      std::vector<std::uint8_t> planes(r, 0);
      const bool alpha = block.componentCount == 4;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row.data() + x * stored;
        const std::uint8_t* rgb = stored == 4 ? p + 1 : p;
        std::size_t plane = 0;
        if (alpha) {
          // Three stored bytes have no alpha to give, so the alpha plane is filled with 255.
          planes[x] = stored == 4 ? p[0] : 255;
          plane = width;
        }
        for (std::size_t c = 0; c < 3; ++c) planes[plane + c * width + x] = rgb[c];
      }
      row.swap(planes);
    }
    const std::size_t before = block.data.size();
    // Short packed rows can stand for long unpacked ones: a block is held
    // only up to the canvas limit.
    if (static_cast<std::int64_t>(before + block.rowBytes) > kMaxCanvasBytes) return false;
    if (size < 8) {
      block.data.resize(before + block.rowBytes);
      const int perByte = 8 / size;
      const int mask = (1 << size) - 1;
      for (std::size_t i = 0; i < block.rowBytes; ++i) {
        // The leftmost pixel is in the highest bits. At 2 bits the byte 1B is split with shifts 6,
        // 4, 2 and 0 into 0, 1, 2 and 3.
        const int shift = 8 - size * (static_cast<int>(i % perByte) + 1);
        block.data[before + i] = static_cast<std::uint8_t>(row[i / perByte] >> shift & mask);
      }
    } else {
      block.data.insert(block.data.end(), row.begin(), row.end());
    }
  }
  return true;
}

void PictReader::finishRecording() {
  // A picture without pixel blocks has nothing this reader can show, so it counts as invalid.
  if (blocks_.empty()) {
    valid_ = false;
    return;
  }
  for (const PictPixelBlock& b : blocks_) {
    const PictRect source = b.source.intersect(b.bounds);
    const PictRect destination = b.destination.intersect(frame_);
    // After clipping, source and destination must have the same left and right edges, so blocks
    // scaled or moved sideways are refused. Rows are not compared.
    if (source.left != destination.left || source.right != destination.right) {
      valid_ = false;
      return;
    }
  }
  const std::int64_t width = std::int64_t{frame_.right} - frame_.left;
  const std::int64_t height = std::int64_t{frame_.bottom} - frame_.top;
  if (width <= 0 || height <= 0) {
    valid_ = false;
    return;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // Indexes of several blocks refer to different tables, so only a lone indexed block can stay
  // 8-bit.
  depth_ = blocks_.size() == 1 && blocks_[0].isIndexed() ? 8 : 24;
  palette_.clear();
  if (depth_ == 8)
    for (const PictColor& c : blocks_[0].table)
      palette_.insert(palette_.end(), {static_cast<std::uint8_t>(c.red >> 8),
                                       static_cast<std::uint8_t>(c.green >> 8),
                                       static_cast<std::uint8_t>(c.blue >> 8)});
}

std::size_t PictReader::rowBytes() const {
  return static_cast<std::size_t>(width_) * (depth_ == 8 ? 1 : 4);
}

PictColor PictReader::sourceColor(const PictPixelBlock& block, const std::uint8_t* row,
                                  int column) const {
  const std::size_t x = static_cast<std::size_t>(column);
  if (block.pixelSize <= 8) {
    const std::size_t index = row[x];
    // Pixels may name an index the table lacks, because only the table's own entries were checked
    // on reading.
    return index < block.table.size() ? block.table[index] : kBlack;
  }
  if (block.pixelSize == 16) {
    // Five bits per colour sit below an unused top bit. The word 7C00 gives red 31 << 11 = F800,
    // which readRow delivers as 248.
    const int word = row[2 * x] << 8 | row[2 * x + 1];
    return {static_cast<std::uint16_t>((word >> 10 & 31) << 11),
            static_cast<std::uint16_t>((word >> 5 & 31) << 11),
            static_cast<std::uint16_t>((word & 31) << 11)};
  }
  const std::size_t width = block.rowBytes / 4;
  // Each plane is a quarter of the row. With 400 row bytes and four components red starts at 100,
  // green at 200 and blue at 300; with three they start at 0, 100 and 200.
  const std::size_t red = block.componentCount == 4 ? width : 0;
  return {static_cast<std::uint16_t>(row[red + x] << 8),
          static_cast<std::uint16_t>(row[red + width + x] << 8),
          static_cast<std::uint16_t>(row[red + 2 * width + x] << 8)};
}

void PictReader::drawBlock(const PictPixelBlock& b) {
  const PictRect source = b.source.intersect(b.bounds);
  const PictRect destination = b.destination.intersect(frame_);
  if (source.isEmpty() || destination.isEmpty()) return;
  // What was clipped off the destination is skipped in the source too.
  const int firstRow = source.top + (destination.top - b.destination.top);
  const int firstColumn = source.left + (destination.left - b.destination.left);
  // The smaller extent wins, so nothing is stretched. Source rows 20 to 60 drawn to rows -5 to 35
  // of a frame starting at 0 begin at source row 25 and cover 35 rows.
  const int rows = std::min(source.bottom - firstRow, destination.bottom - destination.top);
  const int columns = std::min(source.right - firstColumn, destination.right - destination.left);
  const std::size_t pixelsPerRow =
      b.pixelSize <= 8 ? b.rowBytes : b.rowBytes / (b.pixelSize == 16 ? 2 : 4);
  const PictTransferMode mode(b.mode, b.opColor);
  for (int r = 0; r < rows; ++r) {
    const std::size_t sy = static_cast<std::size_t>(firstRow + r - b.bounds.top);
    // Rows lie in order, so once one is missing from the data all later ones are too.
    if ((sy + 1) * b.rowBytes > b.data.size()) break;
    const std::uint8_t* row = b.data.data() + sy * b.rowBytes;
    const std::size_t cy = static_cast<std::size_t>(destination.top - frame_.top + r);
    for (int c = 0; c < columns; ++c) {
      const int sx = firstColumn + c - b.bounds.left;
      // Columns outside the stored row leave the canvas as it is.
      if (sx < 0 || static_cast<std::size_t>(sx) >= pixelsPerRow) continue;
      const std::size_t at = cy * static_cast<std::size_t>(width_) +
                             static_cast<std::size_t>(destination.left - frame_.left + c);
      // An 8-bit canvas belongs to a single block, so its indexes are copied without regard to the
      // transfer mode.
      if (depth_ == 8) {
        indexes_[at] = row[sx];
        continue;
      }
      const PictColor s = sourceColor(b, row, sx);
      const PictColor d{red_[at], green_[at], blue_[at]};
      // Mode 0 replaces the canvas colour; other modes combine it with the source, which makes the
      // order of the blocks matter.
      const PictColor v = mode.getMode() == 0 ? s : mode.apply(s, d);
      red_[at] = v.red;
      green_[at] = v.green;
      blue_[at] = v.blue;
    }
  }
}

void PictReader::draw() {
  // Set before anything can throw, so a failed drawing is not tried again. Later readRow calls
  // find the canvas empty and return without writing.
  drawn_ = true;
  const std::int64_t pixels = std::int64_t{width_} * height_;
  // An RGB pixel costs 6 bytes here, three planes of 16 bits, and not the 4 bytes it is delivered
  // as.
  if (pixels * (depth_ == 8 ? 1 : 6) > kMaxCanvasBytes)
    throwCorruptImageFileException();
  try {
    if (depth_ == 8) {
      indexes_.assign(static_cast<std::size_t>(pixels), 0);
    } else {
      red_.assign(static_cast<std::size_t>(pixels), 0xFFFF);
      green_.assign(static_cast<std::size_t>(pixels), 0xFFFF);
      blue_.assign(static_cast<std::size_t>(pixels), 0xFFFF);
    }
  } catch (const std::bad_alloc&) {
    // One plane may have been filled before another failed. readRow tests only red_, so all of
    // them have to be emptied.
    indexes_.clear();
    red_.clear();
    green_.clear();
    blue_.clear();
    throwCorruptImageFileException();
  }
  // Blocks are painted in file order, later ones over earlier ones.
  for (const PictPixelBlock& b : blocks_) drawBlock(b);
  blocks_.clear();
  // The canvas now holds the picture, so the memory of the unpacked blocks is given back.
  blocks_.shrink_to_fit();
}

void PictReader::readRow(int y, std::uint8_t* out, std::size_t n) {
  // An invalid reader or a row outside the picture leaves out unchanged.
  if (!valid_ || y < 0 || y >= height_) return;
  if (!drawn_) draw();
  const std::size_t width = static_cast<std::size_t>(width_);
  const std::size_t at = static_cast<std::size_t>(y) * width;
  if (depth_ == 8) {
    if (indexes_.empty()) return;
    std::memcpy(out, indexes_.data() + at, std::min(n, width));
    return;
  }
  if (red_.empty()) return;
  // Only whole pixels that fit are written: with n = 10 the first two are, and the last 2 bytes
  // stay untouched.
  for (std::size_t x = 0; x < width && 4 * x + 3 < n; ++x) {
    out[4 * x] = static_cast<std::uint8_t>(red_[at + x] >> 8);
    out[4 * x + 1] = static_cast<std::uint8_t>(green_[at + x] >> 8);
    out[4 * x + 2] = static_cast<std::uint8_t>(blue_[at + x] >> 8);
    out[4 * x + 3] = 255;
  }
}
