// The facade's start-up and codec list: the built-in codecs in their order,
// registration of host codecs, the codec for a source format, one creation
// under concurrent first calls, and a failed start-up tried again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/cals/CalsFormatCodec.h"
#include "codecs/native/flic/FlicFormatCodec.h"
#include "codecs/native/gif/GifFormatCodec.h"
#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "codecs/native/pcx/PcxFormatCodec.h"
#include "codecs/native/pict/PictFormatCodec.h"
#include "codecs/native/rlc/RlcFormatCodec.h"
#include "codecs/native/targa/TargaFormatCodec.h"
#include "codecs/png/PngFormatCodec.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "core/codec/TestCodec.h"
#include "facade/FacadeState.h"
#include "oxel/OXELSession.h"
#include "oxel/Velorin.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

// Every test starts and ends without a facade or a session.
class FacadeStart : public ::testing::Test {
 protected:
  void SetUp() override { resetFacadeForTesting(); }
  void TearDown() override {
    resetFacadeForTesting();
    if (savedTmp_) ::setenv("TMPDIR", savedTmp_->c_str(), 1);
  }
  // Points the temporary folder elsewhere for this test.
  void useTemporaryFolder(const std::string& folder) {
    if (!savedTmp_) {
      const char* now = std::getenv("TMPDIR");
      savedTmp_ = std::make_unique<std::string>(now ? now : "");
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
  }

 private:
  std::unique_ptr<std::string> savedTmp_;
};

TEST_F(FacadeStart, BuiltInCodecsComeInTheirOrder) {
  const unsigned int count = Velorin::GetNumCodecs();
  ASSERT_EQ(count, 12u);
  // Each at the position its Velorin::ImageFormat value names.
  EXPECT_NE(dynamic_cast<BmpFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatBmp)), nullptr);
  EXPECT_NE(dynamic_cast<CalsFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatCals)), nullptr);
  EXPECT_NE(dynamic_cast<FlicFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatFlic)), nullptr);
  EXPECT_NE(dynamic_cast<GifFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatGif)), nullptr);
  EXPECT_NE(dynamic_cast<Ig4FormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatIg4)), nullptr);
  EXPECT_NE(dynamic_cast<JfifFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatJfif)), nullptr);
  EXPECT_NE(dynamic_cast<PcxFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatPcx)), nullptr);
  EXPECT_NE(dynamic_cast<PictFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatPict)), nullptr);
  EXPECT_NE(dynamic_cast<PngFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatPng)), nullptr);
  EXPECT_NE(dynamic_cast<RlcFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatRlc)), nullptr);
  EXPECT_NE(dynamic_cast<TargaFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatTarga)), nullptr);
  EXPECT_NE(dynamic_cast<TiffFormatCodec*>(Velorin::GetCodec(Velorin::ImageFormatTiff)), nullptr);
  EXPECT_EQ(Velorin::GetCodec(count), nullptr);
  EXPECT_EQ(Velorin::GetCodec(~0u), nullptr);
  // The session knows the same codecs, in the same order.
  Oxel::OXELSession* session = Oxel::OXELSession::getInstance();
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->getNumCodecs(), static_cast<int>(count));
  for (unsigned int i = 0; i < count; ++i)
    EXPECT_EQ(session->getCodec(static_cast<int>(i)), Velorin::GetCodec(i)) << i;
}

TEST_F(FacadeStart, CodecsForSourceFormats) {
  struct Case {
    Velorin::ImageFormat format;
    bool found;
  } cases[] = {
      {Velorin::ImageFormatCals, true},   {Velorin::ImageFormatJfif, true},
      {Velorin::ImageFormatPng, true},    {Velorin::ImageFormatTiff, true},
      {Velorin::ImageFormatBmp, false},   {Velorin::ImageFormatFlic, false},
      {Velorin::ImageFormatGif, false},   {Velorin::ImageFormatIg4, false},
      {Velorin::ImageFormatPcx, false},   {Velorin::ImageFormatPict, false},
      {Velorin::ImageFormatRlc, false},   {Velorin::ImageFormatTarga, false},
      {static_cast<Velorin::ImageFormat>(12), false},
      {static_cast<Velorin::ImageFormat>(-1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findCodecForFormat(c.format) != nullptr, c.found) << c.format;
  EXPECT_NE(dynamic_cast<CalsFormatCodec*>(findCodecForFormat(Velorin::ImageFormatCals)), nullptr);
  EXPECT_NE(dynamic_cast<JfifFormatCodec*>(findCodecForFormat(Velorin::ImageFormatJfif)), nullptr);
  EXPECT_NE(dynamic_cast<PngFormatCodec*>(findCodecForFormat(Velorin::ImageFormatPng)), nullptr);
  // By type, not by position: a codec registered later does not disturb it.
  ASSERT_EQ(Velorin::RegisterFormatCodec(new PngFormatCodec()), S_OK);
  EXPECT_EQ(findCodecForFormat(Velorin::ImageFormatPng),
            Velorin::GetCodec(static_cast<unsigned int>(
                std::find_if(getFacadeState()->codecs.begin(), getFacadeState()->codecs.end(),
                             [](auto* c) { return dynamic_cast<PngFormatCodec*>(c); }) -
                getFacadeState()->codecs.begin())));
}

TEST_F(FacadeStart, RegisteredCodecsAreListedAndRefusedOnesNeverIdentify) {
  const unsigned int before = Velorin::GetNumCodecs();
  EXPECT_EQ(Velorin::RegisterFormatCodec(nullptr), E_INVALIDARG);
  EXPECT_EQ(Velorin::GetNumCodecs(), before);

  // A host codec of another interface version claims every file; the
  // session refuses it, the facade still lists it.
  const ScratchDirectory dir;
  const std::string path = dir.file("any.img");
  std::ofstream(path) << "anything";
  TestCodecs::CodecSpec spec;
  spec.apiMajor = 7;
  auto* foreign = new TestCodecs::TestCodec(spec);
  foreign->addFile(Platform::toUtf16(path), {IdentifyResultThisFormat, {}});
  ASSERT_EQ(Velorin::RegisterFormatCodec(foreign), S_OK);
  EXPECT_EQ(Velorin::GetNumCodecs(), before + 1);
  EXPECT_EQ(Velorin::GetCodec(before), foreign);
  Oxel::ImageFormatCodec* chosen = nullptr;
  Oxel::OXELSession::getInstance()->findCodec(TestCodecs::pathOf(Platform::toUtf16(path)), &chosen);
  EXPECT_NE(chosen, foreign);
}

TEST_F(FacadeStart, ConcurrentFirstCallsMakeOneState) {
  std::vector<std::thread> threads;
  std::vector<FacadeState*> seen(8, nullptr);
  std::vector<unsigned int> counts(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      counts[t] = Velorin::GetNumCodecs();
      seen[t] = getFacadeState();
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(counts[t], counts[0]);
  }
  EXPECT_EQ(Oxel::OXELSession::getInstance()->getNumCodecs(), static_cast<int>(counts[0]));
}

// A start-up that cannot make its paging file answers as a failure, leaves
// no file behind, and the next call starts again; no codec is registered twice.
TEST_F(FacadeStart, AFailedStartUpIsTriedAgain) {
  const ScratchDirectory dir;
  useTemporaryFolder(dir.file("missing"));
  EXPECT_EQ(Velorin::GetNumCodecs(), 0u);
  EXPECT_EQ(Velorin::GetCodec(0), nullptr);
  EXPECT_EQ(Velorin::RegisterFormatCodec(nullptr), E_FAIL);
  EXPECT_EQ(Oxel::OXELSession::getInstance(), nullptr);

  std::filesystem::create_directory(dir.file("missing"));
  const unsigned int count = Velorin::GetNumCodecs();
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(Oxel::OXELSession::getInstance()->getNumCodecs(), static_cast<int>(count));
  // The session's paging file is unlinked once opened: the folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("missing")));
  const std::u16string& named = getFacadeState()->pagingFilePath;
  EXPECT_EQ(named.rfind(Platform::toUtf16(dir.file("missing") + "/IMG"), 0), 0u);
}

}  // namespace
