// The JPEG codec in a session: chosen by identification, read through file
// read descriptors over a path and over a stream, written through a file
// write descriptor.

#include <gtest/gtest.h>

#include <memory>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/TestCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/Geometry.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RowProviderInterface.h"

namespace {

using namespace JpegTest;

// The descriptor's rows as samples (RGB words or gray bytes).
Image descriptorImage(const Oxel::FileReadDescriptor& descriptor) {
  Size size;
  descriptor.getFrameSize(size);
  const bool gray = descriptor.getDataModel()->getDataModelType() == DataModelTypeGray;
  Image image{size.height, size.width, gray ? 1 : 3, {}};
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  // One buffer, sized by the provider's own row length, serves for each row. The loop relies on
  // getNextRow bringing getRowsRemaining down to zero.
  Oxel::DataBuffer row(provider->getRowBytes());
  while (provider->getRowsRemaining() > 0) {
    provider->getNextRow(row);
    // Only size.width pixels are taken, so bytes past the last pixel of a row don't reach the
    // image. RGB pixels lie four bytes apart and the fourth is dropped: the pixel at x = 2 comes
    // from bytes 8 to 10.
    for (int x = 0; x < size.width; ++x) {
      if (gray)
        image.samples.push_back(row.getData()[x]);
      else
        image.samples.insert(image.samples.end(), row.getData() + 4 * x, row.getData() + 4 * x + 3);
    }
  }
  return image;
}

class JfifSessionTest : public SessionTest {};

TEST_F(JfifSessionTest, SessionChoosesTheCodecAndDescriptorsRead) {
  JfifFormatCodec codec;
  // The session gets a pointer to the local codec, so the checks that follow can compare addresses
  // to prove that this very object was chosen.
  ASSERT_TRUE(session->registerCodec(&codec));
  Oxel::ImageFormatCodec* chosen = nullptr;
  EXPECT_EQ(session->findCodec(widePath(fixture("rgb_w13.jpg")), &chosen), IdentifyResultThisFormat);
  EXPECT_EQ(chosen, &codec);

  // No codec is passed here, so the descriptor has to find the registered one by identification.
  // The stream descriptor further down is handed its codec instead.
  Oxel::FileReadDescriptor byPath(widePath(fixture("rgb_w13.jpg")));
  EXPECT_EQ(byPath.getCodec(), &codec);
  EXPECT_EQ(descriptorImage(byPath), readPnm(fixture("rgb_w13.ppm")));

  TestCodecs::MemoryStream stream(readBytes(fixture("gray_w7.jpg")));
  Oxel::FileReadDescriptor byStream(&stream, &codec);
  EXPECT_EQ(descriptorImage(byStream), readPnm(fixture("gray_w7.pgm")));
}

}  // namespace

namespace {

// Rows of the image in the model's layout: gray bytes or RGB words.
std::vector<TestCodecs::Row> rowsOf(const Image& image) {
  std::vector<TestCodecs::Row> rows;
  for (int y = 0; y < image.height; ++y) {
    TestCodecs::Row row;
    for (int x = 0; x < image.width; ++x) {
      // Samples are packed without row padding. In a 14 pixel wide RGB image, the pixel at x = 2,
      // y = 1 starts at (14 + 2) * 3 = 48.
      const std::uint8_t* p = image.samples.data() + (y * image.width + x) * image.channels;
      if (image.channels == 1) {
        row.push_back(p[0]);
      } else {
        // The fourth byte only fills the word; descriptorImage skips it on the way back.
        row.insert(row.end(), {p[0], p[1], p[2], 255});
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(JfifWriteDescriptorTest, WrittenThroughADescriptorReadsBackThroughOne) {
  for (int channels : {1, 3}) {
    const Image image = testImage(9, 14, channels);
    const std::string path = tempPath("descriptor" + std::to_string(channels) + ".jpg");
    JfifFormatCodec codec;
    const Oxel::RgbModel rgb(24);
    const Oxel::RgbGrayModel gray;
    // The two models are different classes, so one branch is cast to the base to give the
    // conditional a common type. The reference then binds to the chosen local without a copy.
    const Oxel::DataModel& model = channels == 1 ? static_cast<const Oxel::DataModel&>(gray) : rgb;
    {
      // The inner block destroys the write descriptor before the same path is opened for reading.
      Oxel::FileWriteDescriptor descriptor(&codec);
      ASSERT_TRUE(Oxel::getHandleImp(descriptor)->setOutputFile(widePath(path)));
      ASSERT_TRUE(descriptor.createImageFrame(model, Size{image.width, image.height}));
      JfifCompression best;
      best.setValue(100);
      ASSERT_TRUE(Oxel::getHandleImp(descriptor)->setProperty(best));
      descriptor.writeImage(new TestCodecs::ImageRowsProvider(model, image.width, rowsOf(image)));
    }
    Oxel::FileReadDescriptor read(widePath(path), &codec);
    const Image back = descriptorImage(read);
    // The expected pixels come from djpeg and not from the source image, because JPEG coding is
    // lossy even at quality 100.
    EXPECT_EQ(back, djpeg(path)) << channels;
    const std::vector<Segment> all = segments(readBytes(path));
    bool sof0 = false;
    // In a frame header the component count follows one byte of precision and two each of height
    // and width, hence index 5. A payload that is too short makes at() throw instead of reading
    // past its end.
    for (const Segment& s : all) sof0 = sof0 || (s.marker == 0xC0 && s.payload.at(5) == channels);
    EXPECT_TRUE(sof0) << channels;
  }
}

}  // namespace
