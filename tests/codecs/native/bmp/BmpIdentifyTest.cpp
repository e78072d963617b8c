// Identification answers of the BMP codec, case by case, and its fixed answers.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"

namespace {

using BmpTest::BmpBuilder;

// Rows are padded to four bytes: width 3 is 72 bits, and (72 + 31) / 32 * 4 gives 12 bytes. A
// negative height means top-down rows, so its absolute value sizes the data. A width of zero or
// less leaves the pixels empty, which lets the damaged-header cases use this helper as well.
BmpBuilder rgb24(int width, int height) {
  BmpBuilder b;
  b.width = width;
  b.height = height;
  b.bitCount = 24;
  if (width > 0)
    b.pixels.assign(static_cast<std::size_t>((width * 24 + 31) / 32 * 4 * std::abs(height)), 0x55);
  return b;
}

// The pixel data from rgb24 is replaced to fit the new depth: two rows of two pixels take 8 bytes
// at 16 bits and 16 bytes at 32 bits.
BmpBuilder bitFields(int bits, std::vector<std::uint32_t> masks) {
  BmpBuilder b = rgb24(2, 2);
  b.bitCount = bits;
  b.compression = 3;
  b.masks = std::move(masks);
  b.pixels.assign(static_cast<std::size_t>((2 * bits + 31) / 32 * 4 * 2), 0);
  return b;
}

// The large size is deliberate: 4000 x 3000 pixels with two data bytes can only be accepted if the
// length of run-length data is not checked against the dimensions. The palette has 4 bytes for
// each of 2^bits entries, 1024 bytes at 8 bits.
BmpBuilder rle(int compression, int bits, std::vector<std::uint8_t> data) {
  BmpBuilder b;
  b.width = 4000;
  b.height = 3000;
  b.bitCount = bits;
  b.compression = static_cast<std::uint32_t>(compression);
  b.palette.assign(4 * (std::size_t{1} << bits), 0);
  b.pixels = std::move(data);
  return b;
}

// The name serves as test name and as file name, so it must be unique and hold only letters,
// digits or underscores.
struct IdentifyCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  IdentifyResult expected;
};

// Works on its own copy, so the caller's bytes stay whole. less must not exceed the size, or the
// unsigned subtraction wraps.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t less) {
  bytes.resize(bytes.size() - less);
  return bytes;
}

std::vector<IdentifyCase> identifyCases() {
  std::vector<IdentifyCase> cases;
  auto add = [&](const char* name, std::vector<std::uint8_t> bytes, IdentifyResult expected) {
    cases.push_back({name, std::move(bytes), expected});
  };
  add("plain24", rgb24(3, 2).build(), IdentifyResultThisFormat);
  // Uncompressed data must be complete: a single missing byte changes the answer from this format
  // to damaged.
  add("oneByteShort", cut(rgb24(3, 2).build(), 1), IdentifyResultDamaged);
  BmpBuilder topDown = rgb24(3, -2);
  add("topDownOneByteShort", cut(topDown.build(), 1), IdentifyResultDamaged);
  add("topDown", topDown.build(), IdentifyResultThisFormat);
  {
    BmpBuilder b = rgb24(2, 2);
    b.compression = 4;
    add("compression4", b.build(), IdentifyResultUnsupportedVariant);
  }
  {
    BmpBuilder b = rgb24(2, 2);
    b.compression = 3;
    b.masks = {0xFF0000, 0xFF00, 0xFF};
    add("bitFields24", b.build(), IdentifyResultUnsupportedVariant);
  }
  add("bitFields16x555", bitFields(16, {0x7C00, 0x03E0, 0x001F}).build(), IdentifyResultThisFormat);
  add("bitFields16x565", bitFields(16, {0xF800, 0x07E0, 0x001F}).build(), IdentifyResultThisFormat);
  add("bitFields16x444", bitFields(16, {0x0F00, 0x00F0, 0x000F}).build(),
      IdentifyResultUnsupportedVariant);
  add("bitFields32Bgr", bitFields(32, {0xFF0000, 0xFF00, 0xFF}).build(), IdentifyResultThisFormat);
  add("bitFields32Rgb", bitFields(32, {0xFF, 0xFF00, 0xFF0000}).build(),
      IdentifyResultUnsupportedVariant);
  {
    std::vector<std::uint8_t> noMasks = bitFields(16, {}).build();
    // Leaves 6 bytes after the 54 header bytes, while three masks of 4 bytes would reach offset
    // 66. The file ends in the middle of the second mask.
    noMasks.resize(60);
    add("bitFieldsMasksCut", noMasks, IdentifyResultDamaged);
  }
  add("rle8TinyData", rle(1, 8, {0, 1}).build(), IdentifyResultThisFormat);
  add("rle4TinyData", rle(2, 4, {0, 1}).build(), IdentifyResultThisFormat);
  // Each run-length compression goes with one depth, 1 with 8 bits and 2 with 4 bits; the crossed
  // pairs count as damaged, not as unsupported.
  add("rle8With4Bits", rle(1, 4, {0, 1}).build(), IdentifyResultDamaged);
  add("rle4With8Bits", rle(2, 8, {0, 1}).build(), IdentifyResultDamaged);
  {
    BmpBuilder b = rle(1, 8, {0, 1});
    // 2,097,152 columns. Run-length data is not measured against the size, so the width has to be
    // refused on its own account.
    b.width = 1 << 21;
    add("rleAbsurdWidth", b.build(), IdentifyResultDamaged);
  }
  {
    // 2^31 rows, top-down: more rows than a frame can count.
    BmpBuilder b = rle(1, 8, {0, 1});
    b.height = INT32_MIN;
    add("rleHeightPastTheRowCount", b.build(), IdentifyResultDamaged);
  }
  // A 1 x 1 file has 54 header bytes and one padded row of 4, so cutting 7 leaves 51. Too short
  // for the headers means not this format, even though the signature is there.
  add("fewerThan54", cut(rgb24(1, 1).build(), 7), IdentifyResultNotThisFormat);
  {
    std::vector<std::uint8_t> bytes = rgb24(2, 2).build();
    bytes[0] = 'P';
    add("noSignature", bytes, IdentifyResultNotThisFormat);
  }
  // A depth of 0 counts as damaged, while other depths the codec does not read count as an
  // unsupported variant.
  for (int bits : {0, 2, 3, 5})  {
    BmpBuilder b = rgb24(2, 2);
    b.bitCount = bits;
    add(bits == 0 ? "bitCount0" : bits == 2 ? "bitCount2" : bits == 3 ? "bitCount3" : "bitCount5",
        b.build(), bits == 0 ? IdentifyResultDamaged : IdentifyResultUnsupportedVariant);
  }
  add("width0", rgb24(0, 2).build(), IdentifyResultDamaged);
  add("widthNegative", rgb24(-3, 2).build(), IdentifyResultDamaged);
  add("height0", rgb24(2, 0).build(), IdentifyResultDamaged);
  {
    BmpBuilder b = rgb24(2, 2);
    // Set after rgb24 has run, so the helper does not try to size pixel data for it. A row of this
    // width needs more bits than a 32-bit integer can count.
    b.width = 0x7FFFFFFF;
    add("absurdWidth", b.build(), IdentifyResultDamaged);
  }
  {
    BmpBuilder b = rgb24(2, 2);
    // The header places the pixels at offset 1,048,576, far beyond the 100 bytes the file is cut
    // to.
    b.dataOffset = 1 << 20;
    std::vector<std::uint8_t> bytes = b.build();
    bytes.resize(100);
    add("offsetPastTheEnd", bytes, IdentifyResultDamaged);
  }
  {
    BmpBuilder b = rgb24(2, 2);
    b.headerSize = 108;
    add("v4Header", b.build(), IdentifyResultThisFormat);
    std::vector<std::uint8_t> bytes = b.build();
    // The 14-byte file header and the 108-byte info header end at 122, so a 100-byte file stops
    // inside the second.
    bytes.resize(100);
    add("v4HeaderCut", bytes, IdentifyResultDamaged);
  }
  {
    BmpBuilder b;
    b.width = 2;
    b.height = 2;
    b.bitCount = 8;
    b.palette.assign(4 * 256, 0);
    b.pixels.assign(8, 0);
    add("palette8", b.build(), IdentifyResultThisFormat);
    std::vector<std::uint8_t> bytes = b.build();
    // Keeps 100 of the 256 palette entries, so the file ends at byte 454, before any pixel.
    bytes.resize(54 + 4 * 100);
    add("paletteCut", bytes, IdentifyResultDamaged);
  }
  {
    BmpBuilder b;
    // The 12-byte header variant puts the pixels at 14 + 12 = 26, and losing one byte of them is
    // enough to be damaged.
    b.headerSize = 12;
    b.width = 5;
    b.height = 4;
    b.bitCount = 24;
    b.pixels.assign(64, 0);  // 4 rows of 16 bytes from offset 26
    add("coreHeader", b.build(), IdentifyResultThisFormat);
    add("coreHeaderShort", cut(b.build(), 1), IdentifyResultDamaged);
  }
  return cases;
}

class BmpIdentifyTest : public ::testing::TestWithParam<IdentifyCase> {};

// Each case goes through a real file, because identify takes a file specifier and not bytes.
TEST_P(BmpIdentifyTest, Answers) {
  const IdentifyCase& c = GetParam();
  const std::string path = BmpTest::writeTemp(std::string(c.name) + ".bmp", c.bytes);
  BmpFormatCodec codec;
  EXPECT_EQ(codec.identify(BmpTest::pathOf(path), nullptr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpIdentifyTest, ::testing::ValuesIn(identifyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpIdentify, NamesThatAreNoFileAnswerNotThisFormat) {
  BmpFormatCodec codec;
  EXPECT_EQ(codec.identify(BmpTest::pathOf("/nonexistent/dir/x.bmp"), nullptr),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(BmpTest::pathOf(""), nullptr), IdentifyResultNotThisFormat);
  const std::string path = BmpTest::writeTemp("kind.bmp", rgb24(1, 1).build());
  // Names an existing, valid BMP but with the description kind, so it is the kind of the specifier
  // that leads to the refusal.
  Oxel::FileSpecifier description(BmpTest::pathOf(path).getName(), FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);
}

TEST(BmpCodec, FixedAnswers) {
  BmpFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(codec.getCapabilities(), 17);
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_TRUE(codec.supportsFeature(6));
  EXPECT_FALSE(codec.supportsFeature(1));
  EXPECT_TRUE(codec.supportsProperty(PropertyKindDensity, nullptr));
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCorrelation, nullptr));
  EXPECT_FALSE(codec.supportsProperty(PropertyKindTransparency, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 3);
  EXPECT_FALSE(codec.hasWeakSignature());
  EXPECT_FALSE(codec.referencesOtherFiles());
  // Starts with "x" so that the empty result below proves the codec replaced the text and did not
  // just leave it alone.
  Oxel::StringBuffer credit(Oxel::AsciiStringBuffer("x"));
  codec.getCreditText(credit);
  EXPECT_STREQ(static_cast<const char*>(credit.getData()), "");
  // The cast to the general interface comes first, so the streaming interface is looked up as a
  // caller holding only an ImageFormatCodec would do it.
  EXPECT_NE(dynamic_cast<Oxel::ImageFormatCodecStreamingInterface*>(
                static_cast<Oxel::ImageFormatCodec*>(&codec)),
            nullptr);
}

// An existing file is refused and left in place; a free name is accepted, and no file may remain
// from the check.
TEST(BmpCodec, CanCreateFileProbesWithoutLeavingAFile) {
  BmpFormatCodec codec;
  const std::string existing = BmpTest::writeTemp("exists.bmp", {1, 2, 3});
  EXPECT_FALSE(codec.canCreateFile(BmpTest::pathOf(existing)));
  EXPECT_TRUE(std::filesystem::exists(existing));
  const std::string fresh =
      (std::filesystem::path(existing).parent_path() / "fresh.bmp").string();
  // Clears a leftover of that name, which would otherwise make canCreateFile answer false.
  std::filesystem::remove(fresh);
  EXPECT_TRUE(codec.canCreateFile(BmpTest::pathOf(fresh)));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_FALSE(codec.canCreateFile(BmpTest::pathOf("/nonexistent/dir/x.bmp")));
}

}  // namespace
