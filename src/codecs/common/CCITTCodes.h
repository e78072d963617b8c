#pragma once

#include <cstdint>

// The code tables of T.4 / T.6 fax coding, shared by the decoder (which
// builds its lookup tables from them) and the encoder (which writes them).
// Each code is stored with its first bit as the most significant of its
// length.
namespace CCITTCodes {

struct Code {
  std::uint16_t bits;
  std::uint8_t length;
};

// Terminating codes of runs 0 to 63, by run length.
extern const Code whiteTerminating[64];
extern const Code blackTerminating[64];
// Make-up codes of runs 64 to 1728 in steps of 64: entry (run / 64) - 1.
extern const Code whiteMakeUp[27];
extern const Code blackMakeUp[27];
// Make-up codes of runs 1792 to 2560 shared by both colours: entry
// (run - 1792) / 64.
extern const Code extendedMakeUp[13];

inline constexpr Code endOfLine{0x001, 12};  // 000000000001

// Two-dimensional mode codes.
inline constexpr Code pass{0x1, 4};        // 0001
inline constexpr Code horizontal{0x1, 3};  // 001
// Vertical codes by a1 - b1 + 3 (VL3 ... V0 ... VR3).
extern const Code vertical[7];
// The seven-bit prefix of an extension code: 0000001.
inline constexpr Code extensionPrefix{0x01, 7};

}  // namespace CCITTCodes
