/*
 * Checks how an image handle behaves before any image is constructed, and how the eight
 * orientation codes map delivered pixels to image pixels. The handle tests share the fixture's
 * session, whose image count shows when an implementation is registered and when it is gone. They
 * reach the implementation through getHandleImp and compare its answers with those of an empty
 * image. The orientation tests need no session, since they call the free functions orientedSize
 * and orientedPixel with plain numbers.
 */
#include "oxel/Image.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/filters/FakeRowProvider.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/ImageContext.h"

namespace {

using Oxel::Image;
using Oxel::ImageImp;

class ImageHandleTest : public SessionTest {};

TEST_F(ImageHandleTest, NullImageIsRegisteredAndEmpty) {
  {
    Image image;
    ImageImp* imp = Oxel::getHandleImp(image);
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(session->getImageCount(), 1);
    EXPECT_GE(imp->getRegistrationId(), 0);
    EXPECT_EQ(session->getImage(imp->getRegistrationId()), imp);
    EXPECT_FALSE(image.isConstructed());
    EXPECT_EQ(imp->getSize(), (Size{0, 0}));
    // Arbitrary nonzero values, so the checks below can tell outputs left alone from outputs set
    // to zero.
    int down = 7, across = 9;
    EXPECT_EQ(imp->getTileCount(down, across), 0);
    EXPECT_EQ(down, 7);
    EXPECT_EQ(across, 9);
    EXPECT_EQ(imp->getDataModel()->getDataType(), DataType1Bit);
    EXPECT_EQ(imp->getDataModel()->getBitsPerPixel(), 1);
    EXPECT_EQ(imp->getClearColor().tag, PixelTypeData1);
    EXPECT_EQ(imp->getFileReadDescriptor(), nullptr);
    EXPECT_FALSE(imp->isStatic());
    EXPECT_FALSE(imp->disableTileLocking(true));
    EXPECT_EQ(imp->read(Size{1, 1}, Offset{}), nullptr);
  }
  EXPECT_EQ(session->getImageCount(), 0);  // unregistered before deletion
}

// Copying a null handle yields a second implementation with its own registration, yet isSameImage
// still reports the two as equal.
TEST_F(ImageHandleTest, CopyOfTheNullImageIsAnotherNullImage) {
  Image first;
  Image second(first);
  ImageImp* a = Oxel::getHandleImp(first);
  ImageImp* b = Oxel::getHandleImp(second);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->getRegistrationId(), b->getRegistrationId());
  EXPECT_EQ(session->getImageCount(), 2);
  EXPECT_TRUE(a->isSameImage(*b));
}

// paste takes ownership of the provider even when it throws: the log must show one deletion and no
// row read.
TEST_F(ImageHandleTest, PasteIntoTheNullImageFailsAndStillTakesTheSource) {
  Image image;
  OxelTest::ProviderLog log;
  Oxel::DataModel model(static_cast<SampleFormat>(0), DataType8Bit, 8);
  try {
    image.paste(new OxelTest::FakeRowProvider(model, 4, 2, &log), Offset{}, false);
    ADD_FAILURE() << "no error";
  } catch (Oxel::ImageException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 5);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Attempted access of a non-constructed image"));
  }
  EXPECT_EQ(log.reads, 0);
  EXPECT_EQ(log.deletions, 1);
}

TEST_F(ImageHandleTest, ContextOfAnImageWithoutContextsIsEmpty) {
  Image image;
  // The result is a real object to be deleted, but one with no implementation behind it.
  std::unique_ptr<Oxel::ImageContext> context(image.createContext(0, Size{1, 1}, Offset{}, 4));
  ASSERT_NE(context, nullptr);
  EXPECT_FALSE(context->isConstructed());
  EXPECT_EQ(Oxel::getHandleImp(*context), nullptr);
}

TEST(Orientation, CodesMapDeliveredPixelsToTheImage) {
  // A region 3 wide and 2 high at (10, 20).
  const Size region{3, 2};
  const Offset origin{10, 20};
  // In the table, bit 1 of a code starts at the right edge (10 + 3 - 1 = 12), bit 2 at the bottom
  // edge (20 + 2 - 1 = 21), and bit 4 swaps the axes, so a delivered row runs along an image
  // column.
  struct Case {
    int code;
    Size delivered;
    Offset firstRowStart, firstRowNext;  // pixels (0, 0) and (1, 0)
  };
  const Case cases[] = {
      {0, {3, 2}, {10, 20}, {11, 20}}, {1, {3, 2}, {12, 20}, {11, 20}},
      {2, {3, 2}, {10, 21}, {11, 21}}, {3, {3, 2}, {12, 21}, {11, 21}},
      {4, {2, 3}, {10, 20}, {10, 21}}, {5, {2, 3}, {12, 20}, {12, 21}},
      {6, {2, 3}, {10, 21}, {10, 20}}, {7, {2, 3}, {12, 21}, {12, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Oxel::orientedSize(c.code, region), c.delivered);
    EXPECT_EQ(Oxel::orientedPixel(c.code, region, origin, 0, 0), c.firstRowStart);
    EXPECT_EQ(Oxel::orientedPixel(c.code, region, origin, 1, 0), c.firstRowNext);
  }
}

TEST(Orientation, WritesWithACodeAreUndoneByItsInverse) {
  const Size square{4, 4};
  // Codes 5 and 6 undo each other; the others undo themselves. With code 5, (1, 0) goes to (3, 1),
  // and code 6 takes (3, 1) back to (1, 0). The region is square so that one size serves both
  // directions.
  const int inverse[] = {0, 1, 2, 3, 4, 6, 5, 7};
  for (int code = 0; code < 8; ++code)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const Offset once = Oxel::orientedPixel(code, square, Offset{}, c, r);
        const Offset back = Oxel::orientedPixel(inverse[code], square, Offset{}, once.x, once.y);
        EXPECT_EQ(back, (Offset{c, r})) << "code " << code;
      }
}

}  // namespace
