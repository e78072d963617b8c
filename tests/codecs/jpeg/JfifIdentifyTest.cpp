// Identification of JPEG files and the codec's fixed answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "oxel/CodecStrings.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/StringBuffer.h"
#include "platform/TestPaths.h"

namespace {

using namespace JpegTest;

// Lets a table row expect the exception in the same way as a returned answer.
constexpr int kThrows8 = -8;

// The answer, or kThrows8 for FormatCodecException "Corrupt image file" (8).
int identifyBytes(const std::string& name, const Bytes& bytes) {
  JfifFormatCodec codec;
  try {
    return codec.identify(widePath(writeTemp(name, bytes)), nullptr);
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    // Another code stays readable in the failure output: code 12 gives -1012.
    return e->getCode() == 8 ? kThrows8 : -1000 - e->getCode();
  }
}

Bytes header(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

struct IdentifyCase {
  const char* name;
  Bytes bytes;
  int answer;
};

Bytes fixtureWith(const std::string& file, std::size_t at, std::initializer_list<std::uint8_t> with) {
  Bytes bytes = readBytes(fixture(file));
  // Overwrites in place, so the length and all later offsets stay as they were. A wrong offset
  // makes at() throw instead of writing past the end.
  for (std::uint8_t b : with) bytes.at(at++) = b;
  return bytes;
}

TEST(JfifIdentifyTest, Answers) {
  const Bytes rgb = readBytes(fixture("rgb_w13.jpg"));
  std::size_t sof = 0;
  // Starts behind the two SOI bytes and stops at the first FF C0 pair, the baseline frame header.
  // The offset stays 0 when there is none.
  for (std::size_t i = 2; i + 1 < rgb.size() && !sof; ++i)
    if (rgb[i] == 0xFF && rgb[i + 1] == 0xC0) sof = i;
  // Patches count from the FF of the frame header: the sample precision is at +4 and the first
  // component's sampling factors are at +11. Writing FF FE over the marker turns the whole header
  // into a comment segment, so the scan begins without a frame.
  const IdentifyCase cases[] = {
      {"baseline", rgb, IdentifyResultThisFormat},
      {"gray", readBytes(fixture("gray_w7.jpg")), IdentifyResultThisFormat},
      {"progressive", readBytes(fixture("progressive_w13.jpg")), IdentifyResultThisFormat},
      {"cmyk", readBytes(fixture("cmyk_w5.jpg")), IdentifyResultThisFormat},
      {"arithmetic", readBytes(fixture("arithmetic_w13.jpg")), IdentifyResultUnsupportedVariant},
      {"ff_d8_fe", header({0xFF, 0xD8, 0xFE, 0x00, 0x10}), IdentifyResultNotThisFormat},
      {"three_bytes", header({0xFF, 0xD8, 0xFF}), IdentifyResultNotThisFormat},
      {"empty", {}, IdentifyResultNotThisFormat},
      {"png", header({0x89, 'P', 'N', 'G', 0x0D, 0x0A}), IdentifyResultNotThisFormat},
      {"bogus_length", readBytes(fixture("bad_length.jpg")), kThrows8},
      {"sos_before_sof", fixtureWith("rgb_w13.jpg", sof, {0xFF, 0xFE}), kThrows8},
      {"bad_sampling", fixtureWith("rgb_w13.jpg", sof + 11, {0x00}), kThrows8},
      // Cut before any image: the library's "no image" error is not a damage code.
      {"header_only", header({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'}), IdentifyResultUnsupportedVariant},
      // 16 bits per sample: the library cannot read it.
      {"precision_16", fixtureWith("rgb_w13.jpg", sof + 4, {16}), IdentifyResultUnsupportedVariant},
  };
  for (const IdentifyCase& c : cases)
    EXPECT_EQ(identifyBytes(std::string("identify_") + c.name + ".jpg", c.bytes), c.answer) << c.name;
}

TEST(JfifIdentifyTest, OnlyReadablePaths) {
  JfifFormatCodec codec;
  EXPECT_EQ(codec.identify(widePath(tempPath("absent.jpg")), nullptr), IdentifyResultNotThisFormat);
  // The parent directory exists but is not a file, which must give the same answer as a missing
  // name.
  EXPECT_EQ(codec.identify(widePath(std::filesystem::path(tempPath("x")).parent_path().string()), nullptr),
            IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(widePath(""), nullptr), IdentifyResultNotThisFormat);
  // A specifier that holds a description instead of a path is answered without an exception.
  const Oxel::FileSpecifier description(Oxel::AsciiStringBuffer("<image/>"), FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);
}

TEST(JfifFormatCodecTest, FixedAnswers) {
  JfifFormatCodec codec;
  int major = 0, minor = 0, build = 0;
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 1);
  // The two variables are used again, so the values checked below come from this call and not from
  // getVersion.
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(codec.getCapabilities(), 17);
  EXPECT_FALSE(codec.hasWeakSignature());
  EXPECT_FALSE(codec.referencesOtherFiles());
  EXPECT_EQ(codec.getExtensionCount(), 2);
  // Goes through the numbers one by one, so a feature wrongly reported as supported fails as well
  // as a missing one.
  for (int feature = 0; feature < 8; ++feature)
    EXPECT_EQ(codec.supportsFeature(feature), feature == 1 || feature == 6) << feature;
  // No name is passed in this loop. The custom property is asked for with its name further down.
  for (int kind = 1; kind < 16; ++kind)
    EXPECT_EQ(codec.supportsProperty(kind, nullptr), kind == 2 || kind == 3 || kind == 7) << kind;
  Oxel::StringBuffer commentName;
  loadCodecString(JfifStringCommentName, commentName);
  EXPECT_TRUE(codec.supportsProperty(PropertyKindCustom, &commentName));
  Oxel::StringBuffer name;
  // Indexes 0 and 1 are the two custom names. Index 2 is the first past the end and has to answer
  // false.
  EXPECT_TRUE(codec.getCustomPropertyName(0, name));
  EXPECT_TRUE(codec.getCustomPropertyName(1, name));
  EXPECT_FALSE(codec.getCustomPropertyName(2, name));
  // The cast selects the overload that takes a stream, and a null stream gives no file object.
  EXPECT_EQ(codec.openReadFile(static_cast<Oxel::DataStreamInterface*>(nullptr)), nullptr);
}

TEST(JfifFormatCodecTest, CanWrite) {
  JfifFormatCodec codec;
  const Oxel::RgbModel rgb24(24);
  const Oxel::RgbModel rgb32(32);
  const Oxel::RgbGrayModel gray;
  EXPECT_TRUE(codec.canWrite(rgb24, 1, 1));
  // 65534 is accepted for both sides, while 65535 for one side is already refused below, as is a
  // side of zero.
  EXPECT_TRUE(codec.canWrite(rgb32, 65534, 65534));
  EXPECT_TRUE(codec.canWrite(gray, 10, 20));
  EXPECT_FALSE(codec.canWrite(rgb24, 65535, 1));
  EXPECT_FALSE(codec.canWrite(gray, 1, 0));
}

TEST(JfifFormatCodecTest, CanCreateFileLeavesNothing) {
  JfifFormatCodec codec;
  const std::string path = tempPath("probe.jpg");
  // The answer may need a trial creation, so the next line checks that no file remains.
  EXPECT_TRUE(codec.canCreateFile(widePath(path)));
  EXPECT_FALSE(std::filesystem::exists(path));
  // With the name taken the answer turns to false, and the probe must not remove the file that was
  // there before it.
  writeTemp("probe.jpg", {1});
  EXPECT_FALSE(codec.canCreateFile(widePath(path)));
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
