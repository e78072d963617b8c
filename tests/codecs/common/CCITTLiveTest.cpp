// The encoder's modified Huffman and T.4 output, wrapped in a one-strip TIFF,
// decoded live by libtiff (tiffcp) and by Pillow. Both tools are installed by
// scripts/build; a missing tool fails these tests.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/common/CCITTTestSupport.h"
#include "codecs/common/OutsideTools.h"
#include "platform/LittleEndian.h"
#include "platform/ScratchDirectory.h"

namespace {

using CCITTTest::Bytes;
using CCITTTest::rowBytes;
using OutsideTools::readFile;
using OutsideTools::writeFile;

// Appends the low 16 bits of v, dropping anything above them. The pointer is taken after the
// resize, because growing the vector may move its storage.
void put16(Bytes& out, std::uint32_t v) {
  out.resize(out.size() + 2);
  LittleEndian::storeU16(out.data() + out.size() - 2, static_cast<std::uint16_t>(v));
}
void put32(Bytes& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  LittleEndian::storeU32(out.data() + out.size() - 4, v);
}

// A little-endian one-strip bilevel TIFF (MinIsWhite) around coded data.
Bytes wrapInTiff(int width, int height, int compression, int t4Options, int fillOrder,
                 const Bytes& strip) {
  // There is no count field because every entry is written with a count of 1.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  // TIFF wants directory entries in ascending tag order, so a new tag must go in at its sorted
  // place. The 0 for tag 273 (strip offset) is a placeholder, since the offset depends on how many
  // entries there are.
  std::vector<Entry> entries = {{256, 4, static_cast<std::uint32_t>(width)},
                                {257, 4, static_cast<std::uint32_t>(height)},
                                {258, 3, 1},
                                {259, 3, static_cast<std::uint32_t>(compression)},
                                {262, 3, 0},
                                {266, 3, static_cast<std::uint32_t>(fillOrder)},
                                {273, 4, 0},
                                {277, 3, 1},
                                {278, 4, static_cast<std::uint32_t>(height)},
                                {279, 4, static_cast<std::uint32_t>(strip.size())}};
  // Only Compression 3 uses T4Options. Tag 292 is the highest here, so appending it keeps the
  // order.
  if (compression == 3) entries.push_back({292, 4, static_cast<std::uint32_t>(t4Options)});
  // Header, entry count, 12 bytes per entry and the next-directory offset come before the strip: 8
  // + 2 + 120 + 4 = 134 with ten entries, 146 with eleven. Compute this only after the last entry
  // has been added.
  const std::uint32_t dataOffset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  Bytes out = {'I', 'I', 42, 0};
  put32(out, 8);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, 1);
    const std::uint32_t value = e.tag == 273 ? dataOffset : e.value;
    // A 16-bit value sits in the first two bytes of the four-byte value field; the zero padding
    // keeps the entry at 12 bytes.
    if (e.type == 3) {
      put16(out, value);
      put16(out, 0);
    } else {
      put32(out, value);
    }
  }
  // A zero offset ends the chain of directories, and the strip then starts exactly at dataOffset.
  put32(out, 0);
  out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

// The one strip of a little-endian TIFF (empty when there are several).
Bytes uncompressedStrip(const Bytes& tiff) {
  // Input that can't be parsed gives an empty result, which the callers see as a mismatch because
  // their expected bytes are never empty.
  if (tiff.size() < 8 || tiff[0] != 'I') return {};
  const std::uint32_t ifd = LittleEndian::loadU32(tiff.data() + 4);
  if (ifd + 2 > tiff.size()) return {};
  const std::uint16_t count = LittleEndian::loadU16(tiff.data() + ifd);
  std::uint32_t offset = 0, size = 0;
  // Entry i occupies the bytes from ifd + 2 + 12 * i up to ifd + 14 + 12 * i, so the loop stops
  // before an entry that the file cuts short.
  for (std::uint16_t i = 0; i < count && ifd + 14 + 12u * i <= tiff.size(); ++i) {
    const std::uint8_t* e = tiff.data() + ifd + 2 + 12 * i;
    const std::uint16_t tag = LittleEndian::loadU16(e);
    const std::uint16_t type = LittleEndian::loadU16(e + 2);
    const std::uint32_t value =
        type == 3 ? LittleEndian::loadU16(e + 8) : LittleEndian::loadU32(e + 8);
    // With a count other than 1 the field doesn't hold the offset or size of a single strip.
    if ((tag == 273 || tag == 279) && LittleEndian::loadU32(e + 4) != 1) return {};
    if (tag == 273) offset = value;
    if (tag == 279) size = value;
  }
  // The sum is formed in 64 bits so that two large 32-bit values can't wrap around and pass the
  // check.
  if (static_cast<std::uint64_t>(offset) + size > tiff.size()) return {};
  return Bytes(tiff.begin() + offset, tiff.begin() + offset + size);
}

std::vector<Bytes> testImages(int width, int height) {
  // Seeding with the width gives the same noise on every run.
  std::mt19937 random(static_cast<unsigned>(width));
  Bytes noise(static_cast<std::size_t>(rowBytes(width)) * height);
  // ANDing two draws leaves about a quarter of the bits set, so white runs tend to be longer than
  // black ones.
  for (auto& b : noise) b = static_cast<std::uint8_t>(random() & random());
  Bytes spans(noise.size(), 0);
  // The black span starts one pixel later and ends two pixels earlier on each row. At width 13,
  // row 0 covers pixels 2 to 11, row 3 only pixel 5, and later rows are white.
  for (int y = 0; y < height; ++y)
    for (int x = width / 5 + y; x < width - 1 - 2 * y; ++x)
      spans[static_cast<std::size_t>(y) * rowBytes(width) + x / 8] |=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
  // Padding bits clear: they are not pixels.
  for (Bytes* image : {&noise, &spans})
    for (int y = 0; y < height; ++y)
      (*image)[static_cast<std::size_t>(y + 1) * rowBytes(width) - 1] &=
          static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  return {noise, spans};
}

// mode and options go to the encoder, compression and t4Options into the TIFF tags; both pairs
// must describe the same coding.
struct Wrapping {
  const char* name;
  int mode, options, compression, t4Options;
};

TEST(CCITTLive, LibtiffAndPillowDecodeTheEncodersOutput) {
  // In T4Options, 1 marks two-dimensional coding and 4 marks fill bits, hence 5 for both.
  // Compression 2 has byte-aligned rows without end-of-line codes, which is why mode 0 runs with
  // 0x1010.
  const Wrapping wrappings[] = {
      {"MH byte-aligned", 0, 0x1010, 2, 0},
      {"T.4 1-D", 1, 0, 3, 0},               {"T.4 1-D filled", 1, 0x1, 3, 4},
      {"T.4 2-D", 2, 0, 3, 1},               {"T.4 2-D filled", 2, 0x1, 3, 5},
  };
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string plain = scratch.file("plain.tif");
  // Pillow reads every file in one run, one line of pixels per file.
  std::vector<std::string> files, expectedPixels, names;
  for (int width : {13, 1728, 2900}) {
    const int height = 7;
    for (const Bytes& rows : testImages(width, height))
      for (const Wrapping& w : wrappings)
        for (int bitOrder : {0, 1}) {
          const std::string what = std::string(w.name) + " width " + std::to_string(width) +
                                   " bit order " + std::to_string(bitOrder);
          // Each coded file needs its own name because Pillow reads them all after the loops;
          // plain.tif is overwritten every time.
          const std::string coded = scratch.file("coded" + std::to_string(files.size()) + ".tif");
          const Bytes strip = CCITTTest::encode(w.mode, bitOrder, w.options, width, rows);
          writeFile(coded, wrapInTiff(width, height, w.compression, w.t4Options,
                                      bitOrder == 1 ? 1 : 2, strip));
          int status = 0;
          // -r with the full height keeps the output in one strip, as uncompressedStrip requires.
          OutsideTools::runWithStatus("tiffcp -c none -f msb2lsb -r " + std::to_string(height) + " " + coded + " " + plain +
                  " 2>&1",
              status);
          EXPECT_EQ(status, 0) << "tiffcp, " << what;
          EXPECT_EQ(uncompressedStrip(readFile(plain)), rows) << "tiffcp, " << what;

          std::string pixels;
          // Pixel x is bit 7 - x % 8 of byte x / 8, so x = 9 is bit 6 of byte 1. Black gives '1'.
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              pixels += (rows[static_cast<std::size_t>(y) * rowBytes(width) + x / 8] >> (7 - x % 8)) & 1
                            ? '1'
                            : '0';
          files.push_back(coded);
          expectedPixels.push_back(pixels);
          names.push_back(what);
        }
  }
  // Pillow reports black as 0, hence the inverted test. The newline after the import is needed
  // because Python doesn't allow a for statement after a semicolon.
  std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
      "for f in sys.argv[1:]: print(''.join('1' if p == 0 else '0' for p in Image.open(f).getdata()))\"";
  for (const std::string& f : files) command += " " + f;
  int status = 0;
  std::istringstream lines(OutsideTools::runWithStatus(command, status));
  EXPECT_EQ(status, 0) << "Pillow";
  // Output lines follow argument order. If the script stops early, line stays empty and every
  // remaining file is reported by name.
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, expectedPixels[i]) << "Pillow, " << names[i];
  }
}

// libtiff's decoder misreads word-aligned rows (Compression 32771): it aligns
// on the bits left in its reserve, not on the strip position its encoder
// aligns to. So the 16-bit aligned output is compared with libtiff's encoder
// through Pillow ("tiff_raw_16", stored MinIsBlack: the complement).
TEST(CCITTLive, WordAlignedRowsEqualPillowsOutput) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string source = scratch.file("source.tif");
  const std::string coded = scratch.file("coded.tif");
  for (int width : {1, 7, 13, 1728, 2900}) {
    const int height = 7;
    for (const Bytes& rows : testImages(width, height)) {
      // Compression 1 stores the rows uncoded, as the source image for Pillow.
      Bytes plain = wrapInTiff(width, height, 1, 0, 1, rows);
      writeFile(source, plain);
      int status = 0;
      OutsideTools::runWithStatus("/usr/bin/python3 -c \"import sys; from PIL import Image; "
          "Image.open(sys.argv[1]).save(sys.argv[2], compression='tiff_raw_16')\" " +
              source + " " + coded + " 2>&1",
          status);
      // Stops here, since coded.tif could otherwise still hold the previous image's strip.
      ASSERT_EQ(status, 0) << "Pillow, width " << width;
      Bytes complement = rows;
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes(width); ++i) {
          std::uint8_t& b = complement[static_cast<std::size_t>(y) * rowBytes(width) + i];
          b = static_cast<std::uint8_t>(~b);
          // Complementing also sets the padding bits, so they are cleared again: width 13 has
          // three, giving the mask 0xF8, while width 1728 has none and keeps 0xFF.
          if (i == rowBytes(width) - 1) b &= static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
        }
      // uncompressedStrip copies the strip's bytes without decoding them, so this compares coded
      // data with coded data.
      EXPECT_EQ(CCITTTest::encode(0, 1, 0x1100, width, complement), uncompressedStrip(readFile(coded)))
          << "width " << width;
    }
  }
}

}  // namespace
