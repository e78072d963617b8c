/*
 * Tests how a set of correlations ties an image to the side files that carry its position. The
 * set's first argument picks the side: 0 builds the world, resource and tab correlations for
 * reading, 1 the world and resource ones for writing. Members start out invalid. The protocol
 * functions then read them and report the valid ones, or write those made valid through their
 * setters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "codecs/native/georef/FormatCodecResourceCorrelation.h"
#include "codecs/native/georef/FormatCodecTabCorrelation.h"
#include "codecs/native/georef/FormatCodecWorldCorrelation.h"
#include "codecs/native/georef/SideFileTestSupport.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"

using namespace sidefiles;

namespace {

// Moves the set's own cursor, so a caller in the middle of a walk loses its place. The index must
// be below the count, and a member of another type gives null.
template <class T>
T* itemAs(CorrelationPropertySetIterator& set, int index) {
  set.reset();
  for (int i = 0; i < index; ++i) set.next();
  return dynamic_cast<T*>(set.getCurrent());
}

TEST(SideFileCorrelations, ReadSideHoldsWorldResourceAndTabInOrder) {
  TempFolder dir;
  CorrelationPropertySetIterator set(0, nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  ASSERT_EQ(set.getCount(), 3);
  ASSERT_NE(itemAs<FormatCodecWorldCorrelation>(set, 0), nullptr);
  ASSERT_NE(itemAs<FormatCodecResourceCorrelation>(set, 1), nullptr);
  ASSERT_NE(itemAs<FormatCodecTabCorrelation>(set, 2), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(itemAs<Oxel::FormatCodecCorrelation>(set, i)->isValid());
  EXPECT_EQ(set.findByKind(PropertyKindCorrelation), itemAs<FormatCodecWorldCorrelation>(set, 0));
}

TEST(SideFileCorrelations, ReadProtocolTakesEachFileBesideTheImage) {
  TempFolder dir;
  dir.write("photo.tfw", "2\n0\n0\n-3\n1000\n5000\n");
  dir.write("photo.tab", "(1000, 2000) (0, 0)\n(1200, 1800) (200, 200)\n");
  {
    // The correlation writes its own file here, so this part of the test relies on its write and
    // read agreeing.
    FormatCodecResourceCorrelation writer(pathSpecifier(dir.file("photo.tif")));
    writer.setOrigin(Point3d(5, 6, 0));
    writer.setImageSize(100, 200);
    writer.setBitsPerPixel(8);
    writer.write();
  }
  std::unique_ptr<CorrelationPropertySetIterator> set(
      Oxel::makeReadCorrelations(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr));
  ASSERT_TRUE(set);
  // The size goes in as rows, then columns. Reading has to come before the valid members are
  // collected, since a member is invalid until its file has been read.
  Oxel::readExternalCorrelations(*set, 100, 200, nullptr);
  Oxel::FormatCodecPropertySetIterator reported;
  Oxel::addValidCorrelations(*set, reported);
  ASSERT_EQ(reported.getCount(), 3);
  // The world file gives the centre of the first pixel, so half of its width 2 comes off: 1000 - 1
  // = 999. The tab points give one pixel per unit, hence 1000 - 0.5 = 999.5. The resource origin
  // comes back unchanged.
  const double expectedX[3] = {999.0, 5.0, 999.5};
  reported.reset();
  for (int i = 0; i < 3; ++i, reported.next()) {
    Point3d origin;
    static_cast<Oxel::FormatCodecCorrelation*>(reported.getCurrent())->getOrigin(origin);
    EXPECT_DOUBLE_EQ(origin.x, expectedX[i]) << i;
  }
}

TEST(SideFileCorrelations, WriteSideNamesTheOutputsSideFiles) {
  TempFolder dir;
  CorrelationPropertySetIterator set(1, nullptr, pathSpecifier(dir.file("out.png")), nullptr);
  ASSERT_EQ(set.getCount(), 2);
  auto* world = itemAs<FormatCodecWorldCorrelation>(set, 0);
  auto* resource = itemAs<FormatCodecResourceCorrelation>(set, 1);
  ASSERT_TRUE(world && resource);
  EXPECT_FALSE(world->isValid());
  EXPECT_FALSE(resource->isValid());
  Oxel::FileSpecifier f;
  world->getFileSpecifier(f);
  // The world file's extension is the first and last letter of the image's extension plus w, so
  // png gives pgw.
  EXPECT_EQ(nameOf(f), dir.file("out.pgw"));
  resource->getFileSpecifier(f);
  EXPECT_EQ(nameOf(f), dir.file("out.res"));

  // A template made valid through its setters is written by the protocol.
  world->setPixelSize(Oxel::Vector2d(0.5, 0.5));
  Oxel::writeExternalCorrelations(set, 4, 4, 8);
  EXPECT_TRUE(dir.exists("out.pgw"));
  EXPECT_FALSE(dir.exists("out.res"));
}

}  // namespace
