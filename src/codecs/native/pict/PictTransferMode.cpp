/*
 * Combines a source colour with a canvas colour under one transfer mode. apply() settles the modes
 * that copy or compare whole colours, and sends the others it knows to channel(), once each for
 * red, green and blue.
 */
#include "codecs/native/pict/PictTransferMode.h"

#include <algorithm>

namespace {
constexpr int kDitherFlag = 0x40;
}  // namespace

// Clearing the flag makes a mode act the same with or without it: 0x40 becomes 0, a plain copy,
// and 96 becomes 32.
PictTransferMode::PictTransferMode(int mode, PictColor opColor)
    : mode_(mode & ~kDitherFlag), opColor_(opColor) {}

std::uint16_t PictTransferMode::channel(int which, std::int64_t s, std::int64_t d) const {
  const std::int64_t op = which == 0 ? opColor_.red : which == 1 ? opColor_.green : opColor_.blue;
  std::int64_t v = d;
  switch (mode_) {
    case 2: v = d ^ (~s & 0xFFFF); break;
    case 6: v = d ^ s; break;
    // A weighted mean with op as the share of s: op 32768, s 65535 and d 0 give 32767, while op 0
    // leaves d unchanged.
    case 32: v = op * s / 65536 + (65536 - op) * d / 65536; break;
    case 33: v = std::min(s + d, op); break;
    case 34: v = (s + d) % 65536; break;
    case 35: v = std::max(d - s, op); break;
    case 37: v = std::max(s, d); break;
    // The remainder of a negative number is negative in C++, hence the added 65536: d 10 and s 20
    // give -10, then 65526.
    case 38: v = ((d - s) % 65536 + 65536) % 65536; break;
    case 39: v = std::min(s, d); break;
    default: break;
  }
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF));
}

PictColor PictTransferMode::apply(PictColor s, PictColor d) const {
  switch (mode_) {
    case 0: return s;
    case 1: return s == black_ ? black_ : d;
    case 3: return s == black_ ? white_ : d;
    case 4:
      if (s == white_) return black_;
      return s == black_ ? white_ : d;
    case 5: return s == white_ ? black_ : d;
    case 7: return s == white_ ? white_ : d;
    case 36: return s == white_ ? d : s;
    case 2:
    case 6:
    case 32:
    case 33:
    case 34:
    case 35:
    case 37:
    case 38:
    case 39:
      return {channel(0, s.red, d.red), channel(1, s.green, d.green), channel(2, s.blue, d.blue)};
    default: return s == black_ ? black_ : white_;
  }
}
