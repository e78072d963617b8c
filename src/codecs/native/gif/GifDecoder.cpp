/*
 * Turns the first image of a GIF into rows of 8-bit palette indices. Opening walks the blocks up
 * to the image descriptor and records the size, palette, transparent index and start of the LZW
 * data; rewind must then run before the first row, since it seeks there and builds the code
 * tables. Data flow from sub-blocks through a bit buffer into codes, and from codes onto a pixel
 * stack that the rows pop. Strings cross row borders on that stack, so the stream can only be
 * decoded front to back, and interlaced images are buffered whole.
 */
#include "codecs/native/gif/GifDecoder.h"

#include <cstring>
#include <new>

#include "codecs/common/CodecErrorText.h"
#include "oxel/Exceptions.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kGraphicControlLabel = 0xF9;
constexpr int kMaxMinCodeSize = 8;
// One LZW code of at least 2 bits expands to at most a table's worth of
// pixels, so a data byte can stand for no more than this many pixels.
constexpr std::int64_t kMaxPixelsPerDataByte = 4 * GifDecoder::kTableSize;

struct Pass {
  int first;
  int step;
};
constexpr Pass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

}  // namespace

GifDecoder::GifDecoder() { std::memset(palette_, 255, sizeof palette_); }

GifDecoder::~GifDecoder() = default;

void GifDecoder::open(const Oxel::FileSpecifier& file) {
  if (!file_.open(file)) Oxel::raiseRoot("Bad File name. Cannot open file.");
  readHeader();
}

void GifDecoder::readHeader() {
  std::uint8_t header[13];  // signature and logical screen descriptor
  if (!file_.readExact(header, sizeof header)) throwCorruptImageFileException();
  const int screenPacked = header[10];
  // Set even without a global table, because the count also sizes the gray ramp. The low three
  // bits give 1 to 8 bits: a value of 7 means 8 bits and 256 colours.
  colorBits_ = (screenPacked & 7) + 1;
  colorCount_ = 1 << colorBits_;
  if (screenPacked & 0x80) {
    globalTable_ = file_.position();
    file_.skip(3 * colorCount_);
  }
  // Held back until a descriptor is found; the last extension with its flag set wins.
  int transparent = -1;
  for (;;) {
    const int byte = file_.readByte();
    if (byte < 0) throwCorruptImageFileException();  // no image in the file
    if (byte == kExtensionIntroducer) {
      const int label = file_.readByte();
      if (label == kGraphicControlLabel) {
        const int size = file_.readByte();
        if (size == 4) {
          const int packed = file_.readByte();
          if (packed >= 0 && (packed & 1)) {
            file_.skip(2);  // delay
            const int index = file_.readByte();
            if (index >= 0) transparent = index;
          } else {
            // Together with the packed byte this consumes the four bytes announced, leaving the
            // position on the next sub-block size.
            file_.skip(3);
          }
        } else if (size > 0) {
          file_.skip(size);
        }
      }
      skipSubBlocks();
      continue;
    }
    if (byte != kImageSeparator) continue;

    std::uint8_t descriptor[9];
    if (!file_.readExact(descriptor, sizeof descriptor)) throwCorruptImageFileException();
    width_ = LittleEndian::loadU16(descriptor + 4);
    height_ = LittleEndian::loadU16(descriptor + 6);
    if (width_ == 0 || height_ == 0) throwCorruptImageFileException();
    const int packed = descriptor[8];
    std::int64_t table = globalTable_;
    dataStart_ = file_.position();
    if (packed & 0x80) {
      colorBits_ = (packed & 7) + 1;
      colorCount_ = 1 << colorBits_;
      table = dataStart_;
      dataStart_ += 3 * colorCount_;
    }
    interlaced_ = (packed & 0x40) != 0;
    transparentIndex_ = transparent;
    // Reading the table moves the file position, which is why dataStart_ is fixed beforehand and
    // rewind seeks to it.
    readTable(table);
    return;
  }
}

// Four colours without a table give the grays 0, 85, 170 and 255; the count is at least 2, so the
// divisor is never zero.
void GifDecoder::readTable(std::int64_t position) {
  std::memset(palette_, 255, sizeof palette_);
  if (position < 0) {
    // No table at all: a gray ramp.
    for (int i = 0; i < colorCount_; ++i)
      std::memset(palette_ + 3 * i, i * 255 / (colorCount_ - 1), 3);
    return;
  }
  file_.seek(position);
  file_.read(palette_, static_cast<std::size_t>(3 * colorCount_));
}

void GifDecoder::skipSubBlocks() {
  for (;;) {
    const int size = file_.readByte();
    if (size <= 0) return;
    file_.skip(size);
  }
}

// With a minimum code size of 2, clear is 4, end is 5, the first free entry is 6, codes have 3
// bits and the width grows when nextFree_ reaches 8.
void GifDecoder::resetCodes() {
  nextFree_ = clearCode_ + 2;
  codeSize_ = minCodeSize_ + 1;
  limit_ = 2 * clearCode_;
  previous_ = -1;
  stackDepth_ = 0;
}

void GifDecoder::rewind() {
  file_.seek(dataStart_);
  minCodeSize_ = file_.readByte();
  bits_ = 0;
  bitCount_ = 0;
  blockBytes_ = 0;
  blockPosition_ = 0;
  endCodeSeen_ = false;
  // A code size the tables cannot serve leaves no decodable data.
  dataEnded_ = minCodeSize_ < 1 || minCodeSize_ > kMaxMinCodeSize;
  // Keeps the shift below in range when the size byte was missing or too large.
  if (dataEnded_) minCodeSize_ = kMaxMinCodeSize;
  clearCode_ = 1 << minCodeSize_;
  endCode_ = clearCode_ + 1;
  if (prefix_.empty()) {
    prefix_.assign(kTableSize, 0);
    suffix_.assign(kTableSize, 0);
    stack_.assign(kStackSize, 0);
  }
  for (int i = 0; i < clearCode_; ++i) suffix_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  resetCodes();
  if (!interlaced_) return;

  // Checked before allocating, so a tiny file that declares huge dimensions is refused without
  // claiming the memory.
  const std::int64_t pixels = std::int64_t{width_} * height_;
  const std::int64_t dataBytes = file_.size() - file_.position();
  if (pixels > (dataBytes > 0 ? dataBytes : 0) * kMaxPixelsPerDataByte + width_)
    throwCorruptImageFileException();
  try {
    image_.assign(static_cast<std::size_t>(pixels), 0);
  } catch (const std::bad_alloc&) {
    image_.clear();
    throwCorruptImageFileException();
  }
  // The stream holds the rows pass by pass: with height 10 they arrive as 0, 8, 4, 2, 6, 1, 3, 5,
  // 7, 9. Rows after an early end code keep the zeros assigned above.
  for (const Pass& pass : kInterlacePasses)
    for (int row = pass.first; row < height_; row += pass.step)
      decodeStreamRow(image_.data() + static_cast<std::size_t>(row) * width_);
}

void GifDecoder::releaseImage() {
  image_.clear();
  image_.shrink_to_fit();
}

int GifDecoder::nextCode() {
  if (dataEnded_) return -1;
  while (bitCount_ < codeSize_) {
    if (blockPosition_ >= blockBytes_) {
      const int size = file_.readByte();
      const std::size_t got =
          size > 0 ? file_.read(block_, static_cast<std::size_t>(size)) : 0;
      if (got == 0) {
        dataEnded_ = true;
        return -1;
      }
      blockBytes_ = static_cast<int>(got);
      blockPosition_ = 0;
    }
    // At most 11 bits are waiting here, since codes never exceed 12 bits, so the buffer peaks at
    // 19; a code may straddle two sub-blocks.
    bits_ |= std::uint32_t{block_[blockPosition_++]} << bitCount_;
    bitCount_ += 8;
  }
  const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
  bits_ >>= codeSize_;
  bitCount_ -= codeSize_;
  return code;
}

int GifDecoder::expandNextCode() {
  auto push = [this](int value) {
    if (stackDepth_ < kStackSize) stack_[static_cast<std::size_t>(stackDepth_++)] = static_cast<std::uint8_t>(value);
  };
  for (;;) {
    const int code = nextCode();
    if (code < 0) return -1;
    if (code == clearCode_) {
      resetCodes();
      continue;
    }
    if (code == endCode_) return 0;
    if (previous_ < 0) {
      // The first code after a clear must be a root.
      if (code >= clearCode_) break;
      push(code);
      previous_ = code;
      firstChar_ = code;
      return 1;
    }
    if (code > nextFree_) break;
    int walk = code;
    if (code == nextFree_) {
      // Not yet defined: the previous string and its own first character.
      push(firstChar_);
      walk = previous_;
    }
    // The chain runs from the last pixel to the first, so popping the stack restores the order. An
    // entry's prefix is always a smaller code, which makes the walk end at a root.
    while (walk >= clearCode_) {
      push(suffix_[static_cast<std::size_t>(walk)]);
      walk = prefix_[static_cast<std::size_t>(walk)];
    }
    firstChar_ = walk;
    push(walk);
    if (nextFree_ < kTableSize) {
      prefix_[static_cast<std::size_t>(nextFree_)] = static_cast<std::uint16_t>(previous_);
      suffix_[static_cast<std::size_t>(nextFree_)] = static_cast<std::uint8_t>(firstChar_);
      ++nextFree_;
      // Once entry 7 is defined at a 3-bit width, nextFree_ is 8 and the next code takes 4 bits.
      // At 4096 entries the width stays at 12 and the table is frozen until a clear.
      if (nextFree_ >= limit_ && limit_ < kTableSize) {
        ++codeSize_;
        limit_ *= 2;
      }
    }
    previous_ = code;
    return 1;
  }
  // A code the table cannot decode ends the data.
  dataEnded_ = true;
  return -1;
}

bool GifDecoder::decodeStreamRow(std::uint8_t* out) {
  if (endCodeSeen_) return false;
  for (int x = 0; x < width_; ++x) {
    if (stackDepth_ == 0) {
      const int state = expandNextCode();
      if (state == 0) {
        endCodeSeen_ = true;
        return false;
      }
      if (state < 0) {
        std::memset(out + x, 255, static_cast<std::size_t>(width_ - x));
        return false;
      }
    }
    out[x] = stack_[static_cast<std::size_t>(--stackDepth_)];
  }
  return true;
}

bool GifDecoder::decodeRow(int row, std::uint8_t* out) {
  if (!interlaced_) return decodeStreamRow(out);
  if (row < 0 || row >= height_) return false;
  // Decodes the whole image again if releaseImage has dropped the buffer.
  if (image_.empty()) rewind();
  std::memcpy(out, image_.data() + static_cast<std::size_t>(row) * width_,
              static_cast<std::size_t>(width_));
  return true;
}
