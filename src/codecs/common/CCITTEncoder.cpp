/*
 * Turns packed rows into fax code by measuring runs of one colour, looking up their codes and
 * packing the bits into the caller's buffer. Control passes from encodeRows through encodeRow to a
 * one- or two-dimensional coder, then to putBits and storeByte. The State made by init carries the
 * unfinished byte, the reference row and the row counter between calls, so a row's last bits may
 * come out with a later call. The order is init, start, encodeRows as often as needed, then
 * finish; encode does the last three in one go.
 */
#include "codecs/common/CCITTEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "codecs/common/CCITTCodes.h"
#include "oxel/Exceptions.h"

namespace {

inline int pixel(const std::uint8_t* row, std::uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Length of the span of `colour` starting at x (cut at the width).
std::uint32_t spanLength(const std::uint8_t* row, std::uint32_t x, std::uint32_t width, int colour) {
  const std::uint8_t same = colour != 0 ? 0xFF : 0x00;
  std::uint32_t p = x;
  // Goes pixel by pixel to a byte boundary, so that the comparisons below start on a whole byte;
  // from x = 5 it tests pixels 5, 6 and 7.
  while (p < width && (p & 7) != 0) {
    if (pixel(row, p) != colour) return p - x;
    ++p;
  }
  // Whole 32-bit words, then whole bytes.
  const std::uint32_t word = colour != 0 ? 0xFFFFFFFFu : 0u;
  // The pattern is all zeros or all ones, so byte order does not matter. The limit keeps padding
  // bits after the width out of the comparison, and a differing word leaves the exact end to the
  // loops below.
  while (p + 32 <= width) {
    std::uint32_t w;
    std::memcpy(&w, row + (p >> 3), 4);
    if (w != word) break;
    p += 32;
  }
  while (p + 8 <= width && row[p >> 3] == same) p += 8;
  while (p < width && pixel(row, p) == colour) ++p;
  return p - x;
}

// The first position at or after x whose colour differs from `colour`.
inline std::uint32_t nextChange(const std::uint8_t* row, std::uint32_t x, std::uint32_t width, int colour) {
  return x >= width ? width : x + spanLength(row, x, width, colour);
}

}  // namespace

CCITTEncoder::~CCITTEncoder() = default;

CCITTEncoder* createCCITTEncoder() { return new Encoder(); }

struct Encoder::State {
  std::uint32_t rowBytes = 0;
  std::uint32_t width = 0;
  // Bits waiting for a full byte, filled from the top; the low freeBits bits are still empty.
  std::uint8_t partial = 0;
  int freeBits = 8;
  std::vector<std::uint8_t> reference;
  // Two-dimensional rows left before the next one-dimensional one in mode 2; with kMaximum 2 the
  // two kinds alternate.
  int kCounter = 1;
  int kMaximum = 2;
  bool nextOneDimensional = true;
  // Bytes produced since start or encode: the 16-bit row alignment counts from there.
  std::uint64_t produced = 0;
  int callStart = 0;
  bool wrappedInCall = false;
};

Encoder::Encoder() = default;
Encoder::~Encoder() = default;

void Encoder::init(int mode, int bitOrder, int options, int width) {
  if (width < 1) Oxel::raiseRoot("CCITT encoder: width must be at least 1");
  if (mode < 0 || mode > 3) Oxel::raiseRoot("CCITT encoder: mode must be 0 to 3");
  mode_ = mode;
  bitOrder_ = bitOrder;
  width_ = width;
  twoDimensional_ = mode >= 2;
  fillBeforeEndOfLine_ = (options & 0x1) != 0;
  byteAligned_ = (options & 0x10) != 0;
  wordAligned_ = (options & 0x100) != 0;
  noEndOfLine_ = (options & 0x1000) != 0;
  overflow_ = false;
  auto state = std::make_unique<State>();
  state->width = static_cast<std::uint32_t>(width);
  // Widened first, so that adding 7 cannot overflow an int; width 1728 gives 216 bytes and 1729
  // gives 217.
  state->rowBytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + 7) / 8);
  if (twoDimensional_) {
    try {
      state->reference.assign(state->rowBytes, 0);
    } catch (const std::bad_alloc&) {
      Oxel::raiseRoot("CCITT encoder: not enough memory for the reference row");
    }
  }
  state_ = std::move(state);
}

void Encoder::resetCoding() {
  State& s = *state_;
  s.partial = 0;
  s.freeBits = 8;
  // The first row of mode 3 is coded against this all-white row.
  std::fill(s.reference.begin(), s.reference.end(), 0);
  s.nextOneDimensional = true;
  s.kMaximum = 2;
  s.kCounter = 1;
  s.produced = 0;
}

bool Encoder::encode(const std::uint8_t* rows, int byteCount, std::uint8_t* output, int capacity,
                     int* written) {
  start(output, capacity);
  if (!state_) {
    if (written != nullptr) *written = 0;
    return false;
  }
  int ignored = 0;
  encodeRows(rows, byteCount, &ignored);
  finish(&ignored);
  if (written != nullptr) *written = position_;
  return !overflow_;
}

void Encoder::start(std::uint8_t* output, int capacity) {
  output_ = output;
  // A null buffer gets capacity 0, which makes storeByte return before it writes.
  capacity_ = output != nullptr ? std::max(capacity, 0) : 0;
  position_ = 0;
  bytesWritten_ = 0;
  overflow_ = false;
  if (state_) resetCoding();
}

// Lets a caller empty the buffer between calls: the partial byte, reference row and produced count
// stay, so the code continues without a gap.
void Encoder::resetOutput() {
  position_ = 0;
  bytesWritten_ = 0;
}

bool Encoder::encodeRows(const std::uint8_t* rows, int byteCount, int* written) {
  if (!state_) {
    if (written != nullptr) *written = 0;
    return false;
  }
  beginCall();
  if (rows != nullptr && byteCount > 0) {
    // Trailing bytes short of a whole row are ignored: 500 bytes at 216 per row give 2 rows.
    const std::uint64_t count = static_cast<std::uint64_t>(byteCount) / state_->rowBytes;
    for (std::uint64_t r = 0; r < count && !overflow_; ++r)
      encodeRow(rows + r * state_->rowBytes);
  }
  const int added = endCall();
  if (written != nullptr) *written = added;
  return !overflow_;
}

int Encoder::finish(int* written) {
  if (!state_) {
    if (written != nullptr) *written = 0;
    return 0;
  }
  beginCall();
  if (mode_ == 3) {
    putBits(CCITTCodes::endOfLine.bits, CCITTCodes::endOfLine.length);
    putBits(CCITTCodes::endOfLine.bits, CCITTCodes::endOfLine.length);
  }
  completeByte();
  const int added = endCall();
  if (written != nullptr) *written = added;
  return added;
}

void Encoder::encodeRow(const std::uint8_t* row) {
  State& s = *state_;
  if (mode_ == 3) {
    encodeTwoDimensional(row);
    std::memcpy(s.reference.data(), row, s.rowBytes);
    return;
  }
  if (!noEndOfLine_) putEndOfLine();
  if (mode_ != 2) {
    encodeOneDimensional(row);
    return;
  }
  if (s.nextOneDimensional) {
    encodeOneDimensional(row);
    s.nextOneDimensional = false;
  } else {
    encodeTwoDimensional(row);
    --s.kCounter;
  }
  // The row is kept only when the next one is coded against it; at 0 the next row is
  // one-dimensional and needs no reference.
  if (s.kCounter != 0) {
    std::memcpy(s.reference.data(), row, s.rowBytes);
  } else {
    s.nextOneDimensional = true;
    s.kCounter = s.kMaximum - 1;
  }
}

void Encoder::putEndOfLine() {
  State& s = *state_;
  if (fillBeforeEndOfLine_) {
    // Exactly four free bits, so that the twelve EOL bits end a byte.
    if (s.freeBits < 4) putBits(0, s.freeBits);
    // With 2 bits free, the line above completes the byte, leaving 8 free, and this adds 4 zeros.
    if (s.freeBits > 4) putBits(0, s.freeBits - 4);
  }
  putBits(CCITTCodes::endOfLine.bits, CCITTCodes::endOfLine.length);
  // The tag describes the row about to be coded, so it goes out before encodeRow changes the flag.
  if (mode_ == 2) putBits(s.nextOneDimensional ? 1u : 0u, 1);
}

void Encoder::encodeOneDimensional(const std::uint8_t* row) {
  State& s = *state_;
  std::uint32_t x = 0;
  // Rows open with a white run; one that starts black gets a white run of length 0, which keeps
  // the colours alternating.
  int colour = 0;
  for (;;) {
    const std::uint32_t span = spanLength(row, x, s.width, colour);
    putSpan(span, colour);
    x += span;
    if (x >= s.width) break;
    colour ^= 1;
  }
  if (overflow_ || !(byteAligned_ || wordAligned_)) return;
  completeByte();
  // Parity comes from produced, not position_, so resetOutput does not disturb it; after 3 bytes
  // one zero byte is added.
  if (!byteAligned_ && (s.produced & 1u) != 0) storeByte(0);
}

void Encoder::encodeTwoDimensional(const std::uint8_t* row) {
  State& s = *state_;
  const std::uint8_t* ref = s.reference.data();
  const std::uint32_t width = s.width;
  std::uint32_t a0 = 0;
  int colour = 0;
  // Only at the row start may a change lie on a0 itself, hence the separate test of pixel 0 in
  // both rows.
  std::uint32_t a1 = pixel(row, 0) != 0 ? 0 : nextChange(row, 0, width, 0);
  std::uint32_t b1 = pixel(ref, 0) != 0 ? 0 : nextChange(ref, 0, width, 0);
  for (;;) {
    const std::uint32_t b2 = b1 < width ? nextChange(ref, b1, width, pixel(ref, b1)) : width;
    // A reference run ending before a1 is passed over. Otherwise a1 is coded by its distance from
    // b1 if that is at most 3, else as two explicit runs. With a1 = 5 and b1 = 7, d is -2 and
    // vertical[1] is used.
    if (b2 >= a1) {
      const std::int64_t d = static_cast<std::int64_t>(a1) - static_cast<std::int64_t>(b1);
      if (d < -3 || d > 3) {
        const std::uint32_t a2 = a1 < width ? nextChange(row, a1, width, pixel(row, a1)) : width;
        putBits(CCITTCodes::horizontal.bits, CCITTCodes::horizontal.length);
        putSpan(a1 - a0, colour);
        putSpan(a2 - a1, colour ^ 1);
        a0 = a2;
      } else {
        const CCITTCodes::Code& code = CCITTCodes::vertical[d + 3];
        putBits(code.bits, code.length);
        a0 = a1;
        colour ^= 1;
      }
    } else {
      putBits(CCITTCodes::pass.bits, CCITTCodes::pass.length);
      // The colour stays, because the current run continues beyond b2.
      a0 = b2;
    }
    if (a0 >= width) break;
    a1 = nextChange(row, a0, width, colour);
    // Skips reference pixels of the opposite colour at a0 first, then those of the current colour,
    // so b1 is a change to the opposite colour to the right of a0.
    b1 = nextChange(ref, a0, width, colour ^ 1);
    b1 = nextChange(ref, b1, width, colour);
  }
}

void Encoder::putSpan(std::uint32_t span, int colour) {
  const CCITTCodes::Code* terminating =
      colour == 0 ? CCITTCodes::whiteTerminating : CCITTCodes::blackTerminating;
  const CCITTCodes::Code* makeUp = colour == 0 ? CCITTCodes::whiteMakeUp : CCITTCodes::blackMakeUp;
  auto putMakeUp = [&](std::uint32_t run) {
    const CCITTCodes::Code& code =
        run >= 1792 ? CCITTCodes::extendedMakeUp[(run - 1792) / 64] : makeUp[run / 64 - 1];
    putBits(code.bits, code.length);
  };
  // Leaves at most 2623 = 2560 + 63, the longest run one make-up and one terminating code can
  // hold. A span of 3000 becomes 2560, 384 and 56; a span of 64 still ends with the code for 0.
  while (span > 2623) {
    putMakeUp(2560);
    span -= 2560;
  }
  if (span >= 64) {
    putMakeUp(span / 64 * 64);
    span %= 64;
  }
  putBits(terminating[span].bits, terminating[span].length);
}

void Encoder::putBits(std::uint32_t bits, int length) {
  State& s = *state_;
  while (length > 0) {
    const int take = std::min(length, s.freeBits);
    // Takes the highest remaining bits first; 12 bits with 3 free are split into 3, 8 and 1.
    const std::uint32_t part = (bits >> (length - take)) & ((1u << take) - 1);
    s.partial = static_cast<std::uint8_t>(s.partial | (part << (s.freeBits - take)));
    s.freeBits -= take;
    length -= take;
    if (s.freeBits == 0) {
      storeByte(s.partial);
      s.partial = 0;
      s.freeBits = 8;
    }
  }
}

void Encoder::completeByte() {
  State& s = *state_;
  if (s.freeBits == 8) return;
  storeByte(s.partial);
  s.partial = 0;
  s.freeBits = 8;
}

void Encoder::storeByte(std::uint8_t byte) {
  State& s = *state_;
  ++s.produced;
  if (bytesWritten_ >= capacity_) {
    // The earlier output is lost; a buffer of no bytes keeps nothing.
    overflow_ = true;
    // callStart no longer marks this call's first byte, so endCall counts from the buffer start.
    s.wrappedInCall = true;
    position_ = 0;
    bytesWritten_ = 0;
    if (capacity_ == 0) return;
  }
  output_[position_++] = byte;
  ++bytesWritten_;
}

void Encoder::beginCall() {
  state_->callStart = position_;
  state_->wrappedInCall = false;
}

int Encoder::endCall() {
  State& s = *state_;
  const int from = s.wrappedInCall ? 0 : s.callStart;
  if (bitOrder_ != 1) {
    // Bytes of earlier calls were reversed by their own endCall, and doing it twice would undo it.
    for (int i = from; i < position_; ++i) {
      std::uint8_t b = output_[i];
      b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
      b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
      b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
      output_[i] = b;
    }
  }
  return position_ - from;
}
