/*
 * Replays FLIC chunks onto a frame that keeps its pixels between calls, and onto a 768-byte
 * palette. replay picks a decoder by chunk type; the delta decoders change only the pixels they
 * name, so chunks must be applied in order on top of the preceding picture. A decoder that runs
 * out of data stops quietly and keeps what it has already drawn. Packet pixels beyond the frame's
 * width are dropped, while their bytes are still consumed.
 */
#include "codecs/native/flic/FlicChunkReplay.h"

#include <cstring>

#include "codecs/native/flic/FlicFrameBuffer.h"

namespace {

constexpr int kColor256 = 4;
constexpr int kWordDelta = 7;
constexpr int kColor64 = 11;
constexpr int kByteDelta = 12;
constexpr int kBlack = 13;
constexpr int kByteRun = 15;
constexpr int kCopy = 16;

// Little-endian fields read from a chunk, answering false at its end.
class ChunkCursor {
 public:
  ChunkCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool byte(int& out) {
    if (at_ >= size_) return false;
    out = data_[at_++];
    return true;
  }
  bool signedByte(int& out) {
    if (!byte(out)) return false;
    // Bytes from 128 up become negative: 0xFD gives -3.
    out = static_cast<std::int8_t>(out);
    return true;
  }
  bool word(int& out) {
    if (size_ - at_ < 2) return false;
    out = data_[at_] | data_[at_ + 1] << 8;
    at_ += 2;
    return true;
  }
  // n bytes, or null when fewer are left.
  const std::uint8_t* take(std::size_t n) {
    if (size_ - at_ < n) return nullptr;
    const std::uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

FlicChunkReplay::FlicChunkReplay(FlicFrameBuffer& frame, std::uint8_t palette[768])
    : frame_(frame), width_(frame.getWidth()), height_(frame.getHeight()), palette_(palette) {}

void FlicChunkReplay::replay(int type, const std::uint8_t* data, std::size_t size) {
  switch (type) {
    case kColor256: palette(data, size, 0); break;
    // The shift by 2 brings six-bit color levels up to eight bits: 63 becomes 252.
    case kColor64: palette(data, size, 2); break;
    case kWordDelta: wordDelta(data, size); break;
    case kByteDelta: byteDelta(data, size); break;
    case kBlack: frame_.clear(); break;
    case kByteRun: byteRun(data, size); break;
    case kCopy: copy(data, size); break;
    default: break;
  }
}

void FlicChunkReplay::palette(const std::uint8_t* data, std::size_t size, int shift) {
  ChunkCursor in(data, size);
  int packets = 0;
  if (!in.word(packets)) return;
  int index = 0;
  for (int p = 0; p < packets; ++p) {
    int skip = 0, count = 0;
    if (!in.byte(skip) || !in.byte(count)) return;
    // One byte cannot hold 256, so 0 stands for a full palette.
    if (count == 0) count = 256;
    // index carries on from the packet before: skip 2 with count 3 fills entries 2 to 4, and a
    // following skip of 1 starts at 6.
    index += skip;
    for (int i = 0; i < count; ++i, ++index) {
      const std::uint8_t* rgb = in.take(3);
      if (!rgb) return;
      // Entries past 255 are read but not stored, which keeps the cursor in step.
      if (index >= 256) continue;
      for (int c = 0; c < 3; ++c)
        palette_[3 * index + c] = static_cast<std::uint8_t>(rgb[c] << shift);
    }
  }
}

void FlicChunkReplay::wordDelta(const std::uint8_t* data, std::size_t size) {
  ChunkCursor in(data, size);
  int lines = 0;
  if (!in.word(lines)) return;
  long long y = 0;
  while (lines > 0) {
    int word = 0;
    if (!in.word(word)) return;
    switch (word >> 14) {
      case 3:  // skip lines
        // The word is a negative 16-bit line count: 0xFFFD is 65533, so y moves down 3. Control
        // words do not lower lines, which counts only lines with packets.
        y += 65536 - word;
        if (y >= height_) return;
        continue;
      case 2:  // the line's last pixel
        if (y >= height_) return;
        // The low byte is the color: 0x80FF stores 255. y stays, because the line's packet count
        // is still to come.
        frame_.row(static_cast<int>(y))[width_ - 1] = static_cast<std::uint8_t>(word);
        continue;
      case 1:
        return;
      default:
        break;
    }
    if (y >= height_) return;
    std::uint8_t* line = frame_.row(static_cast<int>(y));
    long long x = 0;
    for (int p = 0; p < word; ++p) {
      int skip = 0, count = 0;
      if (!in.byte(skip) || !in.signedByte(count)) return;
      x += skip;
      // Counts are in pairs: 3 takes six bytes as they are, while -3 takes one pair and repeats it
      // over six pixels.
      if (count >= 0) {
        const std::uint8_t* words = in.take(2 * static_cast<std::size_t>(count));
        if (!words) return;
        for (int i = 0; i < 2 * count; ++i, ++x)
          if (x < width_) line[x] = words[i];
      } else {
        const std::uint8_t* pair = in.take(2);
        if (!pair) return;
        for (int i = 0; i < -count; ++i)
          for (int b = 0; b < 2; ++b, ++x)
            if (x < width_) line[x] = pair[b];
      }
    }
    ++y;
    --lines;
  }
}

void FlicChunkReplay::byteDelta(const std::uint8_t* data, std::size_t size) {
  ChunkCursor in(data, size);
  int first = 0, lines = 0;
  if (!in.word(first) || !in.word(lines)) return;
  for (int y = first; lines > 0; ++y, --lines) {
    if (y >= height_) return;
    int packets = 0;
    if (!in.byte(packets)) return;
    std::uint8_t* line = frame_.row(y);
    long long x = 0;
    for (int p = 0; p < packets; ++p) {
      int skip = 0, count = 0;
      if (!in.byte(skip) || !in.signedByte(count)) return;
      x += skip;
      // Here the unit is a single pixel: 5 copies five bytes, -5 repeats one byte five times.
      if (count >= 0) {
        const std::uint8_t* bytes = in.take(static_cast<std::size_t>(count));
        if (!bytes) return;
        for (int i = 0; i < count; ++i, ++x)
          if (x < width_) line[x] = bytes[i];
      } else {
        int value = 0;
        if (!in.byte(value)) return;
        for (int i = 0; i < -count; ++i, ++x)
          if (x < width_) line[x] = static_cast<std::uint8_t>(value);
      }
    }
  }
}

void FlicChunkReplay::byteRun(const std::uint8_t* data, std::size_t size) {
  ChunkCursor in(data, size);
  for (int y = 0; y < height_; ++y) {
    int ignored = 0;
    if (!in.byte(ignored)) return;  // the stored packet count
    std::uint8_t* line = frame_.row(y);
    int x = 0;
    // The width, not the packet count, ends a line.
    while (x < width_) {
      int count = 0;
      if (!in.signedByte(count)) return;
      // The sign works the other way round than in the delta chunks: -5 copies five bytes, 5
      // repeats one byte.
      if (count < 0) {
        const std::uint8_t* bytes = in.take(static_cast<std::size_t>(-count));
        if (!bytes) return;
        for (int i = 0; i < -count && x < width_; ++i) line[x++] = bytes[i];
      } else {
        int value = 0;
        if (!in.byte(value)) return;
        for (int i = 0; i < count && x < width_; ++i) line[x++] = static_cast<std::uint8_t>(value);
      }
    }
  }
}

void FlicChunkReplay::copy(const std::uint8_t* data, std::size_t size) {
  const std::size_t width = static_cast<std::size_t>(width_);
  for (int y = 0; y < height_ && size > 0; ++y) {
    // The last row may be partial: 10 bytes at width 4 fill rows with 4, 4 and 2, and the
    // remaining pixels keep their old values.
    const std::size_t n = size < width ? size : width;
    std::memcpy(frame_.row(y), data, n);
    data += n;
    size -= n;
  }
}
