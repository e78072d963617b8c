// The TIFF codec registered with a session: chosen for TIFF files and read
// through file read descriptors, by path and by stream.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "core/codec/TestCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/Geometry.h"

namespace {

class TiffSessionTest : public SessionTest {};

TEST_F(TiffSessionTest, SessionChoosesTheCodecAndDescriptorsOpen) {
  TiffFormatCodec codec(2);
  ASSERT_TRUE(session->registerCodec(&codec));
  Oxel::ImageFormatCodec* chosen = nullptr;
  // The address handed back is compared with the registered object, so another codec that also
  // accepts TIFF would not pass.
  EXPECT_EQ(session->findCodec(TiffTest::fixtureSpec("set_density300.tif"), &chosen),
            IdentifyResultThisFormat);
  EXPECT_EQ(chosen, &codec);

  // No codec is named here, so the descriptor has to find the registered one itself. The stream
  // variant below is given its codec.
  Oxel::FileReadDescriptor byPath(TiffTest::fixtureSpec("set_density300.tif"));
  EXPECT_EQ(byPath.getCodec(), &codec);
  Size size;
  byPath.getFrameSize(size);
  EXPECT_EQ(size.width, 20);
  EXPECT_EQ(size.height, 10);
  EXPECT_EQ(byPath.getDataModel()->getDataModelType(), DataModelTypeGray);
  // The caller owns the returned property. The cast then checks that this kind really is the
  // density.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> density(byPath.getPropertyByKind(3));
  auto* d = dynamic_cast<Oxel::FormatCodecDensity*>(density.get());
  ASSERT_TRUE(d);
  double x = 0, y = 0;
  d->getDensity(x, y);
  EXPECT_EQ(x, 300.0);

  const std::string bytes = TiffTest::readBytes(TiffTest::fixture("own_gray3.tif"));
  // Declared before the descriptor that reads from it, so that it is destroyed after it. The same
  // holds for the codec at the top, which both descriptors use.
  TestCodecs::MemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  Oxel::FileReadDescriptor byStream(&stream, &codec);
  byStream.getFrameSize(size);
  EXPECT_EQ(size.width, 8);
  EXPECT_EQ(size.height, 4);
  EXPECT_EQ(byStream.getDataModel()->getDataModelType(), DataModelTypeGray);
}

}  // namespace
