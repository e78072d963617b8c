/*
 * Checks the values a correlation holds when nothing has been read from an image or side file: its
 * defaults, its setters and its clones. Values go in through setters and come out through getters
 * that fill a caller's variable. The derived geographic type adds optional codes with matching
 * has-queries, and its clone is checked for what it keeps and what it drops.
 */
#include <gtest/gtest.h>

#include <memory>

#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecGeoCorrelation.h"

using namespace Oxel;

namespace {

TEST(FormatCodecCorrelation, Defaults) {
  const FormatCodecCorrelation c;
  // Each output starts at a value that differs from the expected default, so a getter that wrote
  // nothing would fail the checks below.
  Point3d origin(7, 7, 7);
  Vector2d scale(5, 5), pixel(5, 5);
  double rotation = 9;
  int units = 9;
  c.getOrigin(origin);
  c.getScale(scale);
  c.getPixelSize(pixel);
  c.getRotation(rotation);
  c.getUnits(units);
  EXPECT_TRUE(c.isValid());
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(origin.z, 0);
  EXPECT_EQ(scale.x, 1);
  EXPECT_EQ(scale.y, 1);
  EXPECT_EQ(pixel.x, 1);
  EXPECT_EQ(pixel.y, 1);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(units, 0);
  EXPECT_EQ(c.getKind(), PropertyKindCorrelation);
  EXPECT_EQ(c.getValueType(), PropertyValueTypeStructured);
  EXPECT_EQ(c.getAccess(), PropertyAccessReadOnly);
  EXPECT_EQ(c.getVersion(), 1);
  EXPECT_FALSE(c.isRequired());
  EXPECT_FALSE(c.hasCoordinateSystem());
  // Filled beforehand, so an empty result proves the getter cleared the buffer; 4 counts the three
  // letters and the terminator.
  StringBuffer name(4, "abc", StringEncoding8Bit);
  c.getCoordinateSystemName(name);
  EXPECT_TRUE(name.isEmpty());
}

TEST(FormatCodecCorrelation, SettersAndClone) {
  FormatCodecCorrelation c;
  c.setOrigin(Point3d(999, 4701.5, 0));
  c.setScale(Vector2d(2, 0.5));
  c.setPixelSize(Vector2d(3, 4));
  c.setRotation(1.25);
  c.setUnits(CorrelationUnitInch);
  std::unique_ptr<FormatCodecCorrelation> copy(c.clone());
  Point3d origin;
  Vector2d scale, pixel;
  double rotation = 0;
  int units = 0;
  copy->getOrigin(origin);
  copy->getScale(scale);
  copy->getPixelSize(pixel);
  copy->getRotation(rotation);
  copy->getUnits(units);
  // The fractions used here, such as 4701.5 and 0.5, are exact in binary, so plain equality is
  // enough.
  EXPECT_EQ(origin.x, 999);
  EXPECT_EQ(origin.y, 4701.5);
  EXPECT_EQ(scale.x, 2);
  EXPECT_EQ(scale.y, 0.5);
  EXPECT_EQ(pixel.x, 3);
  EXPECT_EQ(pixel.y, 4);
  EXPECT_EQ(rotation, 1.25);
  EXPECT_EQ(units, CorrelationUnitInch);
  EXPECT_TRUE(copy->isValid());
}

TEST(FormatCodecGeoCorrelation, CopyLeavesTheAuxiliaryValueBehind) {
  FormatCodecGeoCorrelation g;
  int v = 0;
  g.getRasterType(v);
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(g.hasCoordinateSystemCode());
  EXPECT_FALSE(g.hasVerticalCoordinateSystem());
  EXPECT_FALSE(g.hasVerticalUnits());
  EXPECT_FALSE(g.hasCitation());
  EXPECT_FALSE(g.hasAuxiliaryValue());

  g.setRasterType(2);
  g.setCoordinateSystemCode(32633);
  g.setVerticalCoordinateSystem(5703);
  g.setImageSize(640, 480);
  g.setVerticalUnits(9001);
  g.setAuxiliaryValue(0.25);
  g.setCitation(AsciiStringBuffer("UTM zone 33N"));
  g.setOrigin(Point3d(1, 2, 0));
  EXPECT_TRUE(g.hasAuxiliaryValue());

  std::unique_ptr<FormatCodecGeoCorrelation> copy(g.clone());
  double aux = 0;
  copy->getAuxiliaryValue(aux);
  // The clone reports no auxiliary value, and its getter gives the default 1.0 instead of the 0.25
  // set on the source.
  EXPECT_FALSE(copy->hasAuxiliaryValue());
  EXPECT_EQ(aux, 1.0);
  int w = 0, h = 0;
  copy->getImageSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  copy->getRasterType(v);
  EXPECT_EQ(v, 2);
  copy->getCoordinateSystemCode(v);
  EXPECT_EQ(v, 32633);
  copy->getVerticalCoordinateSystem(v);
  EXPECT_EQ(v, 5703);
  copy->getVerticalUnits(v);
  EXPECT_EQ(v, 9001);
  StringBuffer citation;
  copy->getCitation(citation);
  EXPECT_STREQ(static_cast<const char*>(citation.getData()), "UTM zone 33N");
  Point3d origin;
  copy->getOrigin(origin);
  EXPECT_EQ(origin.y, 2);
  EXPECT_FALSE(copy->hasCoordinateSystem());
}

}  // namespace
