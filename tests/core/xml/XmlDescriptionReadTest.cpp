// An image description read end to end: a one-component description opens
// through a file read descriptor to the rows its path gives, and a frame the
// file does not have gives the read descriptor's error.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace {

// Builds a description with one component. A null frame leaves the attribute out altogether, which
// is not the same text as frame="0". The path goes in without escaping, so it must not contain a
// quote, an ampersand or a less-than sign.
Oxel::FileSpecifier describing(const std::string& path, const char* frame) {
  const std::string text = "<?xml version=\"1.0\"?><description><image><component><data><file path=\"" +
                           path + "\"" + (frame ? std::string(" frame=\"") + frame + "\"" : "") +
                           "/></data></component></image></description>";
  return Oxel::FileSpecifier(Oxel::AsciiStringBuffer(text.c_str()), FileSpecifierDescription);
}

// Reads the rows one after another until the provider has none left. One buffer serves for all of
// them, so each row is copied out before the next call overwrites it.
std::vector<std::vector<std::uint8_t>> rowsOf(const Oxel::FileReadDescriptor& descriptor) {
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  std::vector<std::vector<std::uint8_t>> rows;
  Oxel::DataBuffer row(provider->getRowBytes());
  while (provider->getRowsRemaining() > 0) {
    provider->getNextRow(row);
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
  }
  return rows;
}

class XmlDescriptionReadTest : public SessionTest {};

// The description and the plain path are opened side by side and must give identical rows, so the
// test needs no stored pixels. The size check then ties both to the fixture's 13 by 10 image.
TEST_F(XmlDescriptionReadTest, DescriptionReadsLikeItsPath) {
  JfifFormatCodec codec;
  ASSERT_TRUE(session->registerCodec(&codec));
  const std::string path = JpegTest::fixture("rgb_w13.jpg");
  EXPECT_EQ(session->getComponentCount(describing(path, nullptr)), 1);
  Oxel::FileReadDescriptor byDescription(describing(path, "0"));
  Oxel::FileReadDescriptor byPath(widePath(path));
  EXPECT_EQ(byDescription.getCodec(), &codec);
  EXPECT_EQ(rowsOf(byDescription), rowsOf(byPath));
  Size size;
  byDescription.getFrameSize(size);
  EXPECT_EQ(size.width, 13);
  EXPECT_EQ(size.height, 10);
}

// Frames count from 0, so "1" asks for a second frame. The constructor must throw, and reaching
// the line after it is the failure.
TEST_F(XmlDescriptionReadTest, MissingFrameIsTheDescriptorsError) {
  JfifFormatCodec codec;
  ASSERT_TRUE(session->registerCodec(&codec));
  try {
    Oxel::FileReadDescriptor descriptor(describing(JpegTest::fixture("rgb_w13.jpg"), "1"));
    ADD_FAILURE() << "frame 1 opened";
  } catch (Oxel::FileDescriptorException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 1);
  }
}

}  // namespace
