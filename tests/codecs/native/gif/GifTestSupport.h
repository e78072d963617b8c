#pragma once

// Shared pieces of the GIF reader tests: the fixture folder and a builder of
// small GIF files from LZW codes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>


namespace GifTest {

std::string fixtureDir();

// A GIF file made field by field. Codes are packed least significant bit
// first with the bit count given beside each.
struct GifBuilder {
  const char* signature = "GIF89a";
  int width = 3;
  int height = 1;
  std::vector<std::uint8_t> globalTable = {0, 0, 0, 255, 255, 255, 1, 2, 3, 4, 5, 6};
  int screenBits = 2;                  // packed & 7 is bits - 1
  std::vector<std::uint8_t> beforeImage;  // extensions and the like, as stored
  std::vector<std::uint8_t> localTable;
  bool interlaced = false;
  int minCodeSize = 2;
  std::vector<std::pair<int, int>> codes;  // (code, bits)
  int subBlockBytes = 255;
  bool terminated = true;  // block terminator and trailer

  std::vector<std::uint8_t> build() const;
};

// A graphic-control extension with that packed byte and index.
std::vector<std::uint8_t> graphicControl(int packed, int index);

}  // namespace GifTest
