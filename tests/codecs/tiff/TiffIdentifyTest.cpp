// Identification of TIFF files under the three codec modes, frame counting
// of the read file, and the codec's fixed answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffReadFile.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "oxel/DataModel.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

// One file with its expected identify answer for each mode and the frame count for each.
// Throughout the table a non-zero answer comes with no frames, and an answer of 0 with at least
// one.
struct IdentifyCase {
  const char* file;
  int answer[3];   // by codec mode 0, 1, 2
  // Two entries serve three modes, because modes 1 and 2 must agree; the test picks the entry by
  // whether the mode is 0.
  int frames[2];   // of the read file: mode 0, modes 1 and 2
};

const IdentifyCase kCases[] = {
    {"pil_gray8.tif", {0, 0, 0}, {1, 1}},
    {"pil_rgb.tif", {0, 0, 0}, {1, 1}},
    {"pil_palette8.tif", {0, 0, 0}, {1, 1}},
    {"pil_bw1.tif", {0, 0, 0}, {1, 1}},
    {"pil_float32.tif", {0, 0, 0}, {1, 1}},
    {"cp_rgb_lzw.tif", {1, 0, 0}, {0, 1}},
    {"cp_gray8_be.tif", {0, 0, 0}, {1, 1}},
    {"cp_bw1_g4.tif", {0, 0, 0}, {1, 1}},
    {"cp_rgb300_jpeg_tiled.tif", {0, 0, 0}, {1, 1}},
    {"im_gray4.tif", {0, 0, 0}, {1, 1}},
    {"raw_gray16.tif", {0, 0, 0}, {1, 1}},
    {"own_ojpeg.tif", {1, 1, 1}, {0, 0}},
    {"own_huffword.tif", {0, 0, 0}, {1, 1}},
    {"own_norowsperstrip_lzw.tif", {1, 0, 0}, {0, 1}},
    {"own_full_plus_reduced.tif", {0, 0, 0}, {2, 2}},
    {"own_reduced_only.tif", {0, 0, 0}, {2, 2}},
    {"own_bandlist4.tif", {2, 2, 2}, {0, 0}},
    {"own_bandlist4_16.tif", {2, 2, 2}, {0, 0}},
    {"own_bandlist3.tif", {0, 0, 0}, {1, 1}},
    {"own_gray3.tif", {0, 0, 0}, {3, 3}},
    {"own_rgb3.tif", {0, 0, 0}, {1, 1}},
    {"own_bits4_spp2.tif", {1, 1, 1}, {0, 0}},
    {"own_tiled16.tif", {1, 1, 1}, {0, 0}},
    {"own_uint32.tif", {1, 1, 1}, {0, 0}},
    {"own_int32.tif", {0, 0, 0}, {1, 1}},
    {"own_photometric4.tif", {1, 1, 1}, {0, 0}},
    {"own_large_gray.tif", {1, 1, 1}, {0, 0}},
    {"own_large_rgb_packbits.tif", {0, 0, 0}, {1, 1}},
    {"own_tiled_gray3.tif", {0, 0, 0}, {3, 3}},
    {"bad_truncated_ifd.tif", {2, 2, 2}, {0, 0}},
    {"bad_ifd_loop.tif", {0, 0, 0}, {2, 2}},
    {"make_fixtures.sh", {2, 2, 2}, {0, 0}},
};

class TiffIdentify : public testing::TestWithParam<IdentifyCase> {};

TEST_P(TiffIdentify, AnswerAndFramesByMode) {
  const IdentifyCase& c = GetParam();
  for (int mode = 0; mode < 3; ++mode) {
    // A new codec for each turn, since the mode is fixed by the constructor. It is declared before
    // the file and so outlives it.
    TiffFormatCodec codec(mode);
    EXPECT_EQ(codec.identify(TiffTest::fixtureSpec(c.file), nullptr), c.answer[mode])
        << "mode " << mode;
    std::unique_ptr<Oxel::ReadImageFileInterface> file(
        codec.openReadFileNoResolver(TiffTest::fixtureSpec(c.file)));
    // Opening is expected to succeed even for a file that identify refuses; the refusal shows as a
    // frame count of 0.
    ASSERT_TRUE(file);
    // Modes 1 and 2 both read frames[1].
    EXPECT_EQ(file->getFrameCount(), c.frames[mode == 0 ? 0 : 1]) << "mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffIdentify, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<IdentifyCase>& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// An empty specifier, a missing path and a description held in memory all get the ordinary
// negative answer, not an error.
TEST(TiffIdentify, NamesThatAreNoFile) {
  TiffFormatCodec codec(2);
  EXPECT_EQ(codec.identify(Oxel::FileSpecifier(), nullptr), IdentifyResultNotThisFormat);
  EXPECT_EQ(codec.identify(widePath("/nonexistent/x.tif"), nullptr), IdentifyResultNotThisFormat);
  const Oxel::FileSpecifier description(Oxel::AsciiStringBuffer("<image/>"),
                                        FileSpecifierDescription);
  EXPECT_EQ(codec.identify(description, nullptr), IdentifyResultNotThisFormat);
}

TEST(TiffReadFile, FramesOutsideTheTableAreNull) {
  // Two frames have the indices 0 and 1, so 2 is the first one outside the table. The helper still
  // returns an object whose file can be asked.
  auto o = TiffTest::open("own_full_plus_reduced.tif", 2);
  EXPECT_EQ(o->file->getFrameCount(), 2);
  EXPECT_EQ(o->frame, nullptr);
  EXPECT_EQ(o->file->openFrame(-1), nullptr);
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> second(o->file->openFrame(1));
  ASSERT_TRUE(second);
  int h = 0, w = 0;
  // Height comes before width in the argument list.
  second->getSize(h, w);
  EXPECT_EQ(w, 4);  // the reduced page
  EXPECT_EQ(second->getFrameIndex(), 1);
}

TEST(TiffReadFile, FrameDirectoriesAndBands) {
  TiffFormatCodec codec(2);
  // Built directly instead of through the codec, because findFrameDirectory is called on the
  // concrete class.
  TiffReadFile file(&codec, TiffTest::fixtureSpec("own_gray3.tif"), nullptr);
  // Starting from -1 and false shows that a successful call sets all three outputs.
  int directory = -1, band = -1;
  bool several = false;
  // The three frames of this file are the bands of one directory: frame 2 lies in directory 0 as
  // band 2, and the last output tells that the directory gives more than one frame.
  ASSERT_TRUE(file.findFrameDirectory(2, directory, band, several));
  EXPECT_EQ(directory, 0);
  EXPECT_EQ(band, 2);
  EXPECT_TRUE(several);
  // Frame 3 is one past the end. The outputs are not checked after a failure, so nothing is
  // promised about them.
  EXPECT_FALSE(file.findFrameDirectory(3, directory, band, several));
}

TEST(TiffReadFile, RemovedFileGivesNoFrame) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("gone.tif");
  // Works on a copy, since the test deletes its file.
  std::filesystem::copy_file(TiffTest::fixture("pil_gray8.tif"), path);
  TiffFormatCodec codec(2);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(path)));
  // Counted while the file still exists, so the null below comes from the removal and not from an
  // empty table.
  ASSERT_EQ(file->getFrameCount(), 1);
  std::filesystem::remove(path);
  // The read file stays usable after the removal; opening a frame has to go back to the path and
  // reports failure as null.
  EXPECT_EQ(file->openFrame(0), nullptr);
}

TEST(TiffFormatCodec, FixedAnswers) {
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(TiffFormatCodec(mode).getGeoTiffMode(), mode);
  TiffFormatCodec codec(2);
  int major = 0, minor = 0, build = 0;
  // The returned number and the outputs are separate values: 103 is returned while major and minor
  // combine to 105, for instance 1 and 5.
  EXPECT_EQ(codec.getVersion(major, minor, build), 103);
  EXPECT_EQ(major * 100 + minor, 105);
  codec.getApiVersion(major, minor);
  EXPECT_EQ(major * 100 + minor, 600);
  EXPECT_EQ(codec.getCapabilities(), 17);
  // Features run from 0 to 6, so both ends are tested together with the first number beyond each.
  EXPECT_TRUE(codec.supportsFeature(0));
  EXPECT_TRUE(codec.supportsFeature(6));
  EXPECT_FALSE(codec.supportsFeature(7));
  EXPECT_FALSE(codec.supportsFeature(-1));
  const Oxel::AsciiStringBuffer any("whatever");
  // Property kinds 2 to 6 are accepted whatever the name passed with them.
  for (int kind = 2; kind <= 6; ++kind) EXPECT_TRUE(codec.supportsProperty(kind, &any));
  EXPECT_FALSE(codec.supportsProperty(7, &any));
  EXPECT_FALSE(codec.supportsProperty(0, nullptr));
  EXPECT_EQ(codec.getExtensionCount(), 2);
  Oxel::StringBuffer name;
  // 16 is the last index that has a name and 17 the first without one.
  EXPECT_TRUE(codec.getCustomPropertyName(16, name));
  EXPECT_FALSE(codec.getCustomPropertyName(17, name));
  // The cast gives the null the type of a stream pointer, so the stream version is the one called.
  // A null stream yields a null result, not an exception.
  EXPECT_EQ(codec.createWriteFile(static_cast<Oxel::DataStreamInterface*>(nullptr)), nullptr);
  EXPECT_EQ(codec.openReadFile(static_cast<Oxel::DataStreamInterface*>(nullptr)), nullptr);
}

TEST(TiffFormatCodec, CanCreateFileLeavesNothingBehind) {
  ScratchDirectory scratch;
  TiffFormatCodec codec(2);
  const std::string path = scratch.file("new.tif");
  // A yes must leave no trace, so the path is looked up afterwards.
  EXPECT_TRUE(codec.canCreateFile(widePath(path)));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A file that already exists is answered with false.
  EXPECT_FALSE(codec.canCreateFile(widePath(TiffTest::fixture("pil_gray8.tif"))));
}

TEST(TiffFormatCodec, WritableModels) {
  struct Case {
    DataModelType model;
    SampleFormat format;
    DataType type;
    int width, height;
    bool expected;
  };
  // The plain model depends on format and width together: 32 bits are writable as signed or float
  // but not as unsigned, and unsigned 8 bits are refused. Sizes must be at least 1 and below
  // 0x7FFFFFFF: the largest accepted side is 0x7FFFFFFE.
  const Case cases[] = {
      {DataModelTypeBitonal, SampleFormatUnsigned, DataType1Bit, 1, 1, true},
      {DataModelTypeGray, SampleFormatUnsigned, DataType8Bit, 5, 5, true},
      {DataModelTypePalette, SampleFormatUnsigned, DataType8Bit, 5, 5, true},
      {DataModelTypeRgb, SampleFormatUnsigned, DataType32Bit, 5, 5, true},
      {DataModelTypePlain, SampleFormatUnsigned, DataType16Bit, 5, 5, true},
      {DataModelTypePlain, SampleFormatFloat, DataType32Bit, 5, 5, true},
      {DataModelTypePlain, SampleFormatSigned, DataType16Bit, 5, 5, true},
      {DataModelTypePlain, SampleFormatSigned, DataType32Bit, 0x7FFFFFFE, 0x7FFFFFFE, true},
      {DataModelTypePlain, SampleFormatUnsigned, DataType8Bit, 5, 5, false},
      {DataModelTypePlain, SampleFormatUnsigned, DataType32Bit, 5, 5, false},
      {DataModelTypeGray, SampleFormatUnsigned, DataType8Bit, 0, 5, false},
      {DataModelTypeGray, SampleFormatUnsigned, DataType8Bit, 5, 0x7FFFFFFF, false},
  };
  TiffFormatCodec codec(2);
  for (const Case& c : cases)
    EXPECT_EQ(codec.canWrite(Oxel::DataModel(c.model, c.format, c.type), c.width, c.height),
              c.expected)
        << c.model << " " << c.format << " " << c.type << " " << c.width;
}

}  // namespace
