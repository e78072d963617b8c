// Host bitmaps of image files: DIB sections, packed bitmaps and device
// bitmaps, checked field by field and pixel by pixel against Pillow's
// decoding of the same files (tests/data/bitmaps).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codecs/png/PngTestSupport.h"
#include "facade/BitmapFixtures.h"
#include "facade/FacadeState.h"
#include "facade/FakeStreams.h"
#include "facade/PrivateTemporaryFolder.h"
#include "oxel/Velorin.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

using PngTest::Rgba;
using PngTest::RgbaImage;

using BitmapFixtures::dataFile;
using BitmapFixtures::wide;

// Every test starts and ends without a facade (other suites want no session).
class HostBitmaps : public ::testing::Test {
 protected:
  void SetUp() override { resetFacadeForTesting(); }
  void TearDown() override { resetFacadeForTesting(); }
};

// The pixel at (x, y), top row first, of bottom-up rows under the header.
Rgba pixelOf(const BITMAPINFO& info, const std::uint8_t* bits, int stride, int x, int y) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  // Rows are stored bottom row first, so the top image row is the last one in memory: with
  // biHeight 3, y = 0 reads at offset 2 * stride and y = 2 at offset 0. This only works for a
  // positive biHeight, which expectBitmap checks before it reads pixels.
  const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(h.biHeight - 1 - y) * stride;
  // Looks a pixel up in the colour table behind the header. The index check reports a row value
  // that points past the biClrUsed entries.
  auto entry = [&](unsigned index) -> Rgba {
    EXPECT_LT(index, h.biClrUsed);
    const RGBQUAD& q = info.bmiColors[index];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
  };
  switch (h.biBitCount) {
    case 32:
      // Stored order is blue, green, red, fourth byte; the result is put red first so that it
      // compares index by index with the PAM pixels.
      return {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
    case 24:
      // A 24-bit row has no fourth byte, so 0 stands in for it.
      return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 0};
    case 8:
      return entry(row[x]);
    default:
      // One-bit rows keep the leftmost pixel in the highest bit: x = 9 is byte 1, shifted right by
      // 6. Any depth other than 32, 24 and 8 ends up here.
      return entry((row[x / 8] >> (7 - x % 8)) & 1u);
  }
}

// One fixture with the DIB it must give. A fixture may appear twice, plain and with force32, and
// both rows are then compared with the same PAM file.
struct Case {
  const char* name;    // fixture stem: NAME.bmp or NAME.png, and NAME.pam
  const char* suffix;  // ".bmp" or ".png"
  // Handed on to CreateBitmap. Rows that set it expect 32 bits and no colour table, whatever the
  // depth of the plain bitmap.
  bool force32;
  int bits;            // expected biBitCount of the DIB
  int entries;         // expected biClrUsed
  bool alpha;          // the fourth byte is the image's alpha
};

// Many widths do not fill a multiple of 4 bytes, so a wrong stride shows up as wrong pixels: 5
// pixels of 8 bits need a stride of 8, and 13 one-bit pixels use 2 of 4 bytes.
const Case kCases[] = {
    {"pil_rgb24_w3", ".bmp", false, 32, 0, false},
    {"pil_rgba_w3", ".png", false, 32, 0, true},
    {"pil_gray_w1", ".png", false, 8, 256, false},
    {"pil_gray_w3", ".png", false, 8, 256, false},
    {"pil_gray_w5", ".png", false, 8, 256, false},
    {"pil_gray_w5", ".png", true, 32, 0, false},
    {"pil_pal_w6", ".bmp", false, 8, 5, false},
    {"pil_pal_w6", ".bmp", true, 32, 0, false},
    {"pil_bw_b0_w1", ".bmp", false, 1, 2, false},
    {"pil_bw_b0_w9", ".bmp", false, 1, 2, false},
    {"pil_bw_b0_w13", ".bmp", false, 1, 2, false},
    {"pil_bw_w0_w1", ".bmp", false, 1, 2, false},
    {"pil_bw_w0_w9", ".bmp", false, 1, 2, false},
    {"pil_bw_w0_w13", ".bmp", false, 1, 2, false},
    {"pil_bw_b0_w13", ".bmp", true, 32, 0, false},
    {"pil_bw_w0_w9", ".bmp", true, 32, 0, false},
};

// Some fixtures are listed twice under one name, so the trace adds force32 to tell which row
// failed.
std::string traceOf(const Case& c) {
  return std::string(c.name) + (c.force32 ? " force32" : "");
}

// Header fields, colour table and every pixel of a bitmap of the case.
void expectBitmap(const Case& c, const BITMAPINFO& info, const std::uint8_t* bits, int stride,
                  int bitCount, int entries) {
  const RgbaImage want = PngTest::readPam(dataFile(std::string(c.name) + ".pam"));
  const BITMAPINFOHEADER& h = info.bmiHeader;
  // The colour table starts right after these 40 bytes; the offsets computed in the tests below
  // count on that size.
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, want.width);
  EXPECT_EQ(h.biHeight, want.height);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, bitCount);
  // 0 is BI_RGB, uncompressed rows, for which the format allows biSizeImage to be 0 as well.
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 1);
  EXPECT_EQ(h.biYPelsPerMeter, 1);
  EXPECT_EQ(h.biClrUsed, static_cast<std::uint32_t>(entries));
  EXPECT_EQ(h.biClrImportant, 0u);
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes.
  EXPECT_EQ(stride, (want.width * bitCount + 31) / 32 * 4);
  for (std::uint32_t i = 0; i < h.biClrUsed; ++i) EXPECT_EQ(info.bmiColors[i].rgbReserved, 0);
  // A full table of 256 entries must be the gray ramp. The palette fixture has 5 entries and skips
  // this; its colours are checked through the pixels.
  if (bitCount == 8 && entries == 256)
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = info.bmiColors[i];
      EXPECT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i) << "gray entry " << i;
    }
  // Every one-bit bitmap must have white at entry 0 and black at entry 1. As the table is fixed,
  // the bits in the rows have to agree with it, or the pixel comparison below fails.
  if (bitCount == 1) {
    const RGBQUAD& paper = info.bmiColors[0];
    const RGBQUAD& ink = info.bmiColors[1];
    EXPECT_TRUE(paper.rgbRed == 255 && paper.rgbGreen == 255 && paper.rgbBlue == 255);
    EXPECT_TRUE(ink.rgbRed == 0 && ink.rgbGreen == 0 && ink.rgbBlue == 0);
  }
  // Counts wrong pixels over the whole bitmap but reports just the first five, so a completely
  // wrong bitmap does not flood the log.
  int wrong = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const Rgba got = pixelOf(info, bits, stride, x, y);
      const Rgba& w = want.at(y, x);
      bool same = got[0] == w[0] && got[1] == w[1] && got[2] == w[2];
      // The fourth byte counts only where it is the image's alpha; for the other cases this loop
      // leaves it unchecked.
      if (c.alpha) same = same && got[3] == w[3];
      if (!same && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got[0] << " " << got[1] << " "
                      << got[2] << " " << got[3] << ", want " << w[0] << " " << w[1] << " "
                      << w[2] << " " << w[3];
    }
}

// Goes through CreateBitmap's handle form and reads the result back with GetBitmapData. A failed
// ASSERT ends the whole test, while a mismatch found in expectBitmap lets the remaining cases run.
TEST_F(HostBitmaps, DibSectionsHoldEveryPixelBottomUp) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(traceOf(c));
    const std::u16string path = wide(dataFile(std::string(c.name) + c.suffix));
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(Velorin::CreateBitmap(bitmap, path.c_str(), c.force32), S_OK);
    ASSERT_NE(bitmap, nullptr);
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    int stride = 0;
    // The header and row pointers are borrowed from the bitmap, so all checks come before
    // DeleteBitmap.
    ASSERT_EQ(Velorin::GetBitmapData(bitmap, &info, &bits, &stride), S_OK);
    expectBitmap(c, *info, static_cast<const std::uint8_t*>(bits), stride, c.bits, c.entries);
    Velorin::DeleteBitmap(bitmap);
  }
}

// The packed form returns a single BITMAPINFO block and no separate row pointer or stride, so the
// test derives both from the header and the expected table size.
TEST_F(HostBitmaps, PackedBitmapsAreOneBlockWithRowsAfterTheTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(traceOf(c));
    const std::u16string path = wide(dataFile(std::string(c.name) + c.suffix));
    BITMAPINFO* dib = nullptr;
    ASSERT_EQ(Velorin::CreateBitmap(&dib, path.c_str(), c.force32), S_OK);
    ASSERT_NE(dib, nullptr);
    const int stride = (dib->bmiHeader.biWidth * dib->bmiHeader.biBitCount + 31) / 32 * 4;
    // Rows follow the 40-byte header and 4 bytes for each table entry: at byte 60 for the 5-entry
    // palette, at 1064 for 256 grays and at 40 for 32 bits.
    const auto* rows = reinterpret_cast<const std::uint8_t*>(dib) + 40 + 4 * c.entries;
    expectBitmap(c, *dib, rows, stride, c.bits, c.entries);
    Velorin::FreeDib(dib);
  }
}

TEST_F(HostBitmaps, DeviceBitmapsTakeTheDevicesDepth) {
  for (int depth : {32, 24}) {
    Velorin::DeviceContext dc{depth};
    for (const Case& c : kCases) {
      // CreateCompatibleBitmap has no force32 argument, so these rows would only repeat the plain
      // ones.
      if (c.force32) continue;
      SCOPED_TRACE(traceOf(c) + " on " + std::to_string(depth));
      const std::u16string path = wide(dataFile(std::string(c.name) + c.suffix));
      HBITMAP bitmap = nullptr;
      ASSERT_EQ(Velorin::CreateCompatibleBitmap(bitmap, path.c_str(), &dc), S_OK);
      const BITMAPINFO* info = nullptr;
      const void* bits = nullptr;
      int stride = 0;
      ASSERT_EQ(Velorin::GetBitmapData(bitmap, &info, &bits, &stride), S_OK);
      // The colours as the DIB has them; no table; the fourth byte of a
      // 32-bit device is the image's (alpha) or 0 from a table.
      Case asDevice = c;
      // On a 24-bit device there is no fourth byte and pixelOf returns 0 for it, so alpha can be
      // compared on the 32-bit device only.
      asDevice.alpha = depth == 32 && c.alpha;
      // The depth of the device and an empty table replace the case's own bits and entries; the
      // expected colours stay those of the PAM file.
      expectBitmap(asDevice, *info, static_cast<const std::uint8_t*>(bits), stride, depth, 0);
      // For sources that had a colour table the fourth byte must be 0. This looks at the first
      // stored row, which is the bottom row of the image.
      if (depth == 32 && c.bits < 32) {
        const auto* b = static_cast<const std::uint8_t*>(bits);
        for (int x = 0; x < info->bmiHeader.biWidth; ++x) EXPECT_EQ(b[4 * x + 3], 0);
      }
      Velorin::DeleteBitmap(bitmap);
    }
  }
}

// A packed bitmap behind a 14-byte file header is a BMP file; Pillow reads
// it as it reads the source.
TEST_F(HostBitmaps, PackedBitmapsAreBmpFilesToPillow) {
  if (!OutsideTools::have("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const ScratchDirectory dir;
  for (const Case& c : kCases) {
    if (c.alpha) continue;  // Pillow drops the fourth byte of 32-bit rows
    SCOPED_TRACE(traceOf(c));
    BITMAPINFO* dib = nullptr;
    ASSERT_EQ(Velorin::CreateBitmap(&dib, wide(dataFile(std::string(c.name) + c.suffix)).c_str(),
                                    c.force32),
              S_OK);
    const std::uint32_t stride = (dib->bmiHeader.biWidth * dib->bmiHeader.biBitCount + 31) / 32 * 4;
    // Where the rows start in the file: 14 bytes of file header, 40 of info header, then the
    // table. The 5-entry palette gives 14 + 40 + 20 = 74.
    const std::uint32_t offset = 14 + 40 + 4 * dib->bmiHeader.biClrUsed;
    const std::uint32_t size = offset + stride * static_cast<std::uint32_t>(dib->bmiHeader.biHeight);
    // The vector starts zeroed, which leaves the reserved bytes 6 to 9 of the file header at 0.
    // The file size goes to byte 2 and the row offset to byte 10.
    std::vector<std::uint8_t> file(14);
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    const auto* block = reinterpret_cast<const std::uint8_t*>(dib);
    // size counts the file header too, so the packed block itself is size - 14 bytes long. It has
    // to be copied before FreeDib releases it.
    file.insert(file.end(), block, block + (size - 14));
    Velorin::FreeDib(dib);
    // The _32 suffix keeps the forced bitmap's file apart from the plain one of the same fixture.
    const std::string bmp = dir.file(std::string(c.name) + (c.force32 ? "_32" : "") + ".bmp");
    OutsideTools::writeFile(bmp, file);
    const std::string source = dataFile(std::string(c.name) + c.suffix);
    // Both images are converted to RGB first, so a palette, gray or one-bit source compares by
    // colour and not by stored value. The sizes are compared as well, because equal bytes alone
    // would not prove an equal shape.
    const std::string same = OutsideTools::run(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "a = Image.open(sys.argv[1]).convert('RGB'); b = Image.open(sys.argv[2]).convert('RGB'); "
        "print(a.size == b.size and a.tobytes() == b.tobytes())\" '" + bmp + "' '" + source + "'");
    EXPECT_EQ(same, "True\n");
  }
}

// 16-bit RGB: no bitmap without force32; with it, the right colours (to
// within a 5-bit step) or no bitmap, never garbage.
TEST_F(HostBitmaps, FiveBitRgbNeedsForce32) {
  const std::u16string path = wide(dataFile("im_rgb555_w7.bmp"));
  // The handle starts as a non-null value, its own address, so that the null check afterwards
  // proves the call cleared it. The tests below use the same trick.
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
  EXPECT_EQ(Velorin::CreateBitmap(bitmap, path.c_str(), false), E_FAIL);
  EXPECT_EQ(bitmap, nullptr);
  BITMAPINFO* dib = reinterpret_cast<BITMAPINFO*>(&dib);
  EXPECT_EQ(Velorin::CreateBitmap(&dib, path.c_str(), false), E_FAIL);
  EXPECT_EQ(dib, nullptr);
  Velorin::DeviceContext dc{32};
  bitmap = reinterpret_cast<HBITMAP>(&bitmap);
  EXPECT_EQ(Velorin::CreateCompatibleBitmap(bitmap, path.c_str(), &dc), E_FAIL);
  EXPECT_EQ(bitmap, nullptr);

  // Two outcomes are accepted here: E_FAIL with a null handle, or S_OK with a 32-bit bitmap whose
  // colours are close enough. Any other result fails at the ASSERT.
  const HRESULT hr = Velorin::CreateBitmap(bitmap, path.c_str(), true);
  if (hr == E_FAIL) {
    EXPECT_EQ(bitmap, nullptr);
    return;
  }
  ASSERT_EQ(hr, S_OK);
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
  int stride = 0;
  ASSERT_EQ(Velorin::GetBitmapData(bitmap, &info, &bits, &stride), S_OK);
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  const RgbaImage want = PngTest::readPam(dataFile("im_rgb555_w7.pam"));
  ASSERT_EQ(info->bmiHeader.biWidth, want.width);
  ASSERT_EQ(info->bmiHeader.biHeight, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const Rgba got = pixelOf(*info, static_cast<const std::uint8_t*>(bits), stride, x, y);
      // The tolerance allows for different ways to widen 5 bits to 8: the value 31 becomes 248 by
      // shifting but 255 by scaling, 7 apart. The fourth byte is not compared.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want.at(y, x)[k], 8) << x << "," << y;
    }
  Velorin::DeleteBitmap(bitmap);
}

// Plain 16-bit and float samples have no colours to show: no bitmap, also
// with force32, rather than samples read as pixels.
TEST_F(HostBitmaps, DataSamplesGiveNoBitmap) {
  Velorin::DeviceContext dc{32};
  for (const char* name : {"raw_gray16.tif", "pil_float32.tif"}) {
    SCOPED_TRACE(name);
    const std::u16string path = wide(dataFile(name, "tiff"));
    // force32 must make no difference for these samples; both forms of CreateBitmap have to fail
    // and clear their output either way.
    for (bool force32 : {false, true}) {
      HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
      EXPECT_EQ(Velorin::CreateBitmap(bitmap, path.c_str(), force32), E_FAIL);
      EXPECT_EQ(bitmap, nullptr);
      BITMAPINFO* dib = reinterpret_cast<BITMAPINFO*>(&dib);
      EXPECT_EQ(Velorin::CreateBitmap(&dib, path.c_str(), force32), E_FAIL);
      EXPECT_EQ(dib, nullptr);
    }
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
    EXPECT_EQ(Velorin::CreateCompatibleBitmap(bitmap, path.c_str(), &dc), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
  }
}

TEST_F(HostBitmaps, BadArgumentsAndFiles) {
  const ScratchDirectory dir;
  const std::string text = dir.file("not-an-image.bmp");
  // The unnamed stream is destroyed at the end of this statement, so the text is written and the
  // file closed before CreateBitmap opens it.
  std::ofstream(text) << "just text, no image here\n";
  const std::u16string notImage = wide(text);
  const std::u16string missing = wide(dir.file("missing.png"));
  const std::u16string huge = wide(dataFile("own_gray_huge.png"));
  // 0xD800 is the first half of a surrogate pair, but 'x' follows instead of the second half, so
  // the path is not valid UTF-16.
  const char16_t loneSurrogate[] = {u'/', u't', u'm', u'p', u'/', 0xD800, u'x', 0};
  const char16_t empty[] = {0};
  // The entries point into the strings above, which must outlive the loop. A null path belongs to
  // this group: it is expected to give E_FAIL, not E_INVALIDARG.
  const std::vector<const char16_t*> bad = {nullptr, empty, loneSurrogate, notImage.c_str(),
                                            missing.c_str(), huge.c_str()};
  Velorin::DeviceContext dc{32};
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // The trace shows the position in bad: 0 is the null path, 2 the lone surrogate, 4 the missing
    // file.
    SCOPED_TRACE(i);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
    EXPECT_EQ(Velorin::CreateBitmap(bitmap, bad[i], false), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    bitmap = reinterpret_cast<HBITMAP>(&bitmap);
    EXPECT_EQ(Velorin::CreateBitmap(bitmap, bad[i], true), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    BITMAPINFO* dib = reinterpret_cast<BITMAPINFO*>(&dib);
    EXPECT_EQ(Velorin::CreateBitmap(&dib, bad[i], false), E_FAIL);
    EXPECT_EQ(dib, nullptr);
    bitmap = reinterpret_cast<HBITMAP>(&bitmap);
    EXPECT_EQ(Velorin::CreateCompatibleBitmap(bitmap, bad[i], &dc), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
  }
  const std::u16string good = wide(dataFile("pil_gray_w3.png"));
  // The cast selects the overload for packed bitmaps. With nowhere to put the result, the call
  // reports a bad argument even though the path is good.
  EXPECT_EQ(Velorin::CreateBitmap(static_cast<BITMAPINFO**>(nullptr), good.c_str(), false),
            E_INVALIDARG);
  // A missing device and depths of 16 and 8 are refused as arguments. The handle is still cleared
  // on this path road, unlike on the stream roads, where a missing device leaves it alone.
  for (Velorin::DeviceContext* device :
       {static_cast<Velorin::DeviceContext*>(nullptr), new Velorin::DeviceContext{16},
        new Velorin::DeviceContext{8}}) {
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
    EXPECT_EQ(Velorin::CreateCompatibleBitmap(bitmap, good.c_str(), device), E_INVALIDARG);
    EXPECT_EQ(bitmap, nullptr);
    delete device;
  }
  EXPECT_EQ(Velorin::GetBitmapData(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  // Deleting null handles and blocks must simply do nothing; reaching the end of the test is the
  // check.
  Velorin::DeleteBitmap(nullptr);
  Velorin::FreeDib(nullptr);
}

// The header, table and rows of a bitmap, as bytes.
std::vector<std::uint8_t> contentOf(HBITMAP bitmap) {
  // Copies everything out, so the result stays usable after the bitmap is deleted. A bitmap that
  // gives no data yields an empty vector.
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
  int stride = 0;
  if (Velorin::GetBitmapData(bitmap, &info, &bits, &stride) != S_OK) return {};
  const auto* header = reinterpret_cast<const std::uint8_t*>(info);
  std::vector<std::uint8_t> bytes(header, header + 40 + 4 * info->bmiHeader.biClrUsed);
  const auto* rows = static_cast<const std::uint8_t*>(bits);
  // Whole strides are copied, so comparing two results also compares the padding bytes at the row
  // ends.
  bytes.insert(bytes.end(), rows, rows + stride * info->bmiHeader.biHeight);
  return bytes;
}

// An IUnknown that offers no IStream.
class NoStream : public IUnknown {
 public:
  virtual ~NoStream() = default;
  // Clears the output along with the refusal, as COM expects of a failed QueryInterface.
  HRESULT QueryInterface(const IID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the test's stack and is never freed by
  // Release.
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
};

// The IStream and host-stream roads give the path road's bitmap, and leave
// no temporary copy behind, also when they fail.
TEST_F(HostBitmaps, StreamRoadsGiveThePathRoadsBitmap) {
  ASSERT_EQ(Velorin::GetNumCodecs(), 12u);  // the paging file stays in the usual folder
  const PrivateTemporaryFolder tmp;
  Velorin::DeviceContext dc{32};
  for (const char* name : {"pil_gray_w5.png", "pil_bw_w0_w13.bmp", "pil_rgba_w3.png"}) {
    SCOPED_TRACE(name);
    const std::string path = dataFile(name);
    const std::vector<std::uint8_t> bytes = OutsideTools::readFile(path);
    // Runs each fixture twice over all three roads: 0 uses CreateBitmap, 1 uses
    // CreateCompatibleBitmap with the 32-bit device.
    for (int compatible = 0; compatible < 2; ++compatible) {
      HBITMAP byPath = nullptr;
      ASSERT_EQ(compatible ? Velorin::CreateCompatibleBitmap(byPath, wide(path).c_str(), &dc)
                           : Velorin::CreateBitmap(byPath, wide(path).c_str(), false),
                S_OK);
      const std::vector<std::uint8_t> want = contentOf(byPath);
      Velorin::DeleteBitmap(byPath);

      // Has no script, so its reads deliver the bytes in order and answer S_FALSE once fewer are
      // left than asked for.
      FacadeTest::ScriptedIStream stream(bytes);
      HBITMAP byStream = nullptr;
      // The cast picks the IUnknown overload. The stream hands out its IStream through
      // QueryInterface, which adds a reference.
      ASSERT_EQ(compatible ? Velorin::CreateCompatibleBitmap(byStream, static_cast<IUnknown*>(&stream), &dc)
                           : Velorin::CreateBitmap(byStream, static_cast<IUnknown*>(&stream), false),
                S_OK);
      EXPECT_EQ(contentOf(byStream), want);
      // The stream starts with one reference, so a count of 1 means that each reference taken
      // during the call was released.
      EXPECT_EQ(stream.references, 1u);
      Velorin::DeleteBitmap(byStream);

      // Reads deliver at most 100 bytes, so the copy has to go on after short reads: 250 bytes
      // would arrive as 100, 100 and 50.
      FacadeTest::ScriptedKVFStream host(bytes, 100);
      HBITMAP byHost = nullptr;
      ASSERT_EQ(compatible ? Velorin::CreateCompatibleBitmap(byHost, &host, &dc)
                           : Velorin::CreateBitmap(byHost, &host, false),
                S_OK);
      EXPECT_EQ(contentOf(byHost), want);
      Velorin::DeleteBitmap(byHost);
      EXPECT_TRUE(tmp.temporaryCopies().empty());
    }
  }

  // Bytes no codec reads: copied, refused, the copy deleted, no bitmap.
  const std::vector<std::uint8_t> text = {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'};
  FacadeTest::ScriptedIStream textStream(text);
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(&bitmap);
  EXPECT_EQ(Velorin::CreateBitmap(bitmap, static_cast<IUnknown*>(&textStream), true), E_FAIL);
  EXPECT_EQ(bitmap, nullptr);
  FacadeTest::ScriptedKVFStream textHost(text);
  bitmap = reinterpret_cast<HBITMAP>(&bitmap);
  EXPECT_EQ(Velorin::CreateCompatibleBitmap(bitmap, &textHost, &dc), E_FAIL);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_TRUE(tmp.temporaryCopies().empty());

  // Failed copies and sources without a stream leave the variable as it was.
  const HBITMAP sentinel = reinterpret_cast<HBITMAP>(&bitmap);
  // The first read delivers 4 of the 8 bytes and the second fails, so the copy breaks off when
  // part of it has already arrived.
  FacadeTest::ScriptedIStream failing(text, {{S_OK, 4}, {E_FAIL, 0}});
  FacadeTest::ScriptedKVFStream throwing(text, 2);
  // With chunks of 2 bytes the first read succeeds and the second throws, again in the middle of
  // the copy.
  throwing.throwAt = 2;
  NoStream noStream;
  // Each road pairs a call with its expected code. The codes differ for null sources: a null
  // IUnknown gives E_FAIL, a null host stream E_INVALIDARG.
  struct Road {
    const char* what;
    HRESULT result;
    std::function<HRESULT(HBITMAP&)> call;
  } roads[] = {
      {"failing read", E_FAIL, [&](HBITMAP& b) { return Velorin::CreateBitmap(b, static_cast<IUnknown*>(&failing), false); }},
      {"host exception", E_FAIL, [&](HBITMAP& b) { return Velorin::CreateBitmap(b, &throwing, false); }},
      {"no IStream", E_FAIL, [&](HBITMAP& b) { return Velorin::CreateBitmap(b, &noStream, false); }},
      {"null IUnknown", E_FAIL, [&](HBITMAP& b) { return Velorin::CreateBitmap(b, static_cast<IUnknown*>(nullptr), false); }},
      {"null host stream", E_INVALIDARG, [&](HBITMAP& b) { return Velorin::CreateBitmap(b, static_cast<KVFCore::KVFInputStream*>(nullptr), false); }},
      {"compatible, no IStream", E_FAIL, [&](HBITMAP& b) { return Velorin::CreateCompatibleBitmap(b, &noStream, &dc); }},
      {"compatible, no device", E_INVALIDARG, [&](HBITMAP& b) { return Velorin::CreateCompatibleBitmap(b, &textHost, nullptr); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    // Set again before every call, so that a road that changed the variable cannot affect the
    // check of the next one.
    bitmap = sentinel;
    EXPECT_EQ(road.call(bitmap), road.result);
    EXPECT_EQ(bitmap, sentinel);
  }
  // The reference taken for the copy must be given back on the failing road too.
  EXPECT_EQ(failing.references, 1u);
  EXPECT_TRUE(tmp.temporaryCopies().empty());
}

}  // namespace
