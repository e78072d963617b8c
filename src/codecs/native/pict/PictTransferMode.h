#pragma once

#include <cstdint>

// A QuickDraw colour of 16 bits per channel.
struct PictColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;

  bool operator==(const PictColor& other) const = default;
};

// How a source colour S combines with the canvas colour D under one of the
// QuickDraw transfer modes (the dither flag 0x40 removed): the Boolean modes
// 0 to 7 and the arithmetic modes 32 to 39; any other mode paints white over
// anything but a black source. Arithmetic is done in 64 bits.
class PictTransferMode {
 public:
  PictTransferMode(int mode, PictColor opColor);

  int getMode() const { return mode_; }
  PictColor apply(PictColor source, PictColor destination) const;

 private:
  std::uint16_t channel(int which, std::int64_t s, std::int64_t d) const;

  int mode_;
  PictColor black_{0, 0, 0};
  PictColor white_{0xFFFF, 0xFFFF, 0xFFFF};
  PictColor opColor_;
};
