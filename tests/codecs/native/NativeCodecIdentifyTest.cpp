// The native codecs registered side by side in a session: identification
// picks the codec of each file's format, and a read descriptor reads it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "codecs/native/flic/FlicFormatCodec.h"
#include "codecs/native/gif/GifFormatCodec.h"
#include "codecs/native/pict/PictFormatCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFormatCodec.h"

namespace {

using NativeCodecs = SessionTest;

// Checks two routes for each file: a direct identify call, and a descriptor that is given no codec
// and has to find one itself. Both must arrive at the same registered object.
TEST_F(NativeCodecs, IdentificationPicksTheCodecOfEachFormat) {
  BmpFormatCodec bmp;
  GifFormatCodec gif;
  FlicFormatCodec flic;
  PictFormatCodec pict;
  ASSERT_TRUE(session->registerCodec(&bmp));
  ASSERT_TRUE(session->registerCodec(&gif));
  ASSERT_TRUE(session->registerCodec(&flic));
  ASSERT_TRUE(session->registerCodec(&pict));
  // Steps up from the BMP fixture folder to the parent that holds one folder per format.
  const std::string data = BmpTest::fixtureDir() + "/..";
  const struct {
    std::string path;
    // Compared by address, so the answer has to be this very instance and not merely a codec of
    // the same format.
    Oxel::ImageFormatCodec* codec;
    int height;
    int width;
  } cases[] = {
      {data + "/bmp/np_rgb24_w7.bmp", &bmp, 5, 7},
      {data + "/gif/im_interlace_w13.gif", &gif, 10, 13},
      {data + "/flic/flc_prefix_deltas_w64.flc", &flic, 9, 64},
      {data + "/flic/fli_c64_byterun_w13.fli", &flic, 7, 13},
      {data + "/pict/im_rgb32_w70.pict", &pict, 5, 70},
      {data + "/pict/own_v1_bitmap_w21.pict", &pict, 6, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Oxel::ImageFormatCodec* found = nullptr;
    EXPECT_EQ(Oxel::FileReadDescriptor::identify(BmpTest::pathOf(c.path), &found),
              IdentifyResultThisFormat);
    EXPECT_EQ(found, c.codec);
    Oxel::FileReadDescriptor descriptor(BmpTest::pathOf(c.path));
    EXPECT_EQ(descriptor.getCodec(), c.codec);
    // Reading the size proves that the chosen codec can open the file as well as recognise it. The
    // table lists height first, so the w7 file is 5 rows of 7 columns.
    Size size;
    descriptor.getFrameSize(size);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(size.width, c.width);
  }
}

}  // namespace
