// The JPEG codec in a session: chosen by identification, read through file
// read descriptors over a path and over a stream.

#include <gtest/gtest.h>

#include <memory>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "core/codec/TestCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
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
  Oxel::DataBuffer row(provider->getRowBytes());
  while (provider->getRowsRemaining() > 0) {
    provider->getNextRow(row);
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
  ASSERT_TRUE(session->registerCodec(&codec));
  Oxel::ImageFormatCodec* chosen = nullptr;
  EXPECT_EQ(session->findCodec(widePath(fixture("rgb_w13.jpg")), &chosen), IdentifyResultThisFormat);
  EXPECT_EQ(chosen, &codec);

  Oxel::FileReadDescriptor byPath(widePath(fixture("rgb_w13.jpg")));
  EXPECT_EQ(byPath.getCodec(), &codec);
  EXPECT_EQ(descriptorImage(byPath), readPnm(fixture("rgb_w13.ppm")));

  TestCodecs::MemoryStream stream(readBytes(fixture("gray_w7.jpg")));
  Oxel::FileReadDescriptor byStream(&stream, &codec);
  EXPECT_EQ(descriptorImage(byStream), readPnm(fixture("gray_w7.pgm")));
}

}  // namespace
