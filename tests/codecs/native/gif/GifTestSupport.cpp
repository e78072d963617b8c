/*
 * Builds small GIF files in memory for the reader tests. The builder writes the parts in file
 * order: signature, screen descriptor, global table, extra blocks, image descriptor, local table
 * and pixel data. It joins the listed codes into bytes, then cuts these into sub-blocks. Nothing
 * is checked, so a test can describe a broken file as easily as a good one.
 */
#include "codecs/native/gif/GifTestSupport.h"

#include "platform/OutsideTools.h"

namespace GifTest {

std::string fixtureDir() {
  return OutsideTools::fixtureDir("gif");
}

namespace {

void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Finds the smallest power of two of colours that holds the table: 12 bytes give 2 bits, 48 give
// 4. A table of another size is declared larger than what is written.
int bitsOf(std::size_t tableBytes) {
  int bits = 1;
  while ((std::size_t{3} << bits) < tableBytes) ++bits;
  return bits;
}

}  // namespace

std::vector<std::uint8_t> GifBuilder::build() const {
  std::vector<std::uint8_t> out(signature, signature + 6);
  put16(out, width);
  put16(out, height);
  out.push_back(static_cast<std::uint8_t>((globalTable.empty() ? 0 : 0x80) |
                                          (globalTable.empty() ? screenBits - 1
                                                               : bitsOf(globalTable.size()) - 1)));
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), globalTable.begin(), globalTable.end());
  out.insert(out.end(), beforeImage.begin(), beforeImage.end());
  out.push_back(0x2C);
  put16(out, 0);
  put16(out, 0);
  put16(out, width);
  put16(out, height);
  out.push_back(static_cast<std::uint8_t>((localTable.empty() ? 0 : 0x80 | (bitsOf(localTable.size()) - 1)) |
                                          (interlaced ? 0x40 : 0)));
  out.insert(out.end(), localTable.begin(), localTable.end());
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  std::vector<std::uint8_t> data;
  std::uint32_t acc = 0;
  int held = 0;
  for (const auto& [code, bits] : codes) {
    // New bits go above those still held: codes 4, 1, 6 of 3 bits make 0x18C, so 0x8C is stored
    // and one bit waits.
    acc |= static_cast<std::uint32_t>(code) << held;
    held += bits;
    while (held >= 8) {
      data.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) data.push_back(static_cast<std::uint8_t>(acc));
  // The size must be 1 to 255: zero would never advance, and a larger count does not fit its
  // length byte.
  for (std::size_t i = 0; i < data.size(); i += static_cast<std::size_t>(subBlockBytes)) {
    const std::size_t n = std::min(data.size() - i, static_cast<std::size_t>(subBlockBytes));
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
               data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  if (terminated) {
    out.push_back(0);
    out.push_back(0x3B);
  }
  return out;
}

std::vector<std::uint8_t> graphicControl(int packed, int index) {
  return {0x21, 0xF9, 4, static_cast<std::uint8_t>(packed), 0, 0, static_cast<std::uint8_t>(index),
          0};
}

}  // namespace GifTest
