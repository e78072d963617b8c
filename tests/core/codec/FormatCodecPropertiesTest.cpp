// The generic property classes: their codes, value rules and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "oxel/FormatCodecAssociation.h"
#include "oxel/FormatCodecBooleanProperty.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/FormatCodecDataOrganization.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecDoubleProperty.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/FormatCodecStringProperty.h"
#include "oxel/FormatCodecTransparency.h"
#include "oxel/FormatCodecVoidDataProperty.h"

using namespace Oxel;

namespace {

class TestDensity : public FormatCodecDensity {
 public:
  // The two default densities differ, so an x and y swapped anywhere between constructor, clone
  // and getter would show up in the tests.
  TestDensity() : FormatCodecDensity(72.0, 96.0, DensityUnitInch) {}
  TestDensity* clone() const override { return new TestDensity(*this); }
  // Only this class returns 42, so reading 42 through a base pointer shows that the object is
  // still a TestDensity.
  int getCodecDensityCode() const override { return 42; }
};

// A codec's organisation, which supplies the defaults.
class TestOrganization : public FormatCodecDataOrganization {
 public:
  // The base constructor takes only the organisation, so the default sizes are filled in the body.
  // The three numbers are all different, so a getter that read the wrong field would be noticed.
  TestOrganization() : FormatCodecDataOrganization(DataOrganizationTiles) {
    defaultTileWidth_ = 256;
    defaultTileHeight_ = 128;
    defaultRowsPerStrip_ = 8;
  }
  TestOrganization* clone() const override { return new TestOrganization(*this); }
};

// Checks go through the interface pointer, so they exercise the virtual functions of each class. A
// property class added to the table needs its kind, value type and access code; the remaining
// expectations are shared by all rows.
TEST(FormatCodecProperties, CodesOfEachClass) {
  const struct {
    const char* name;
    std::shared_ptr<FormatCodecPropertyInterface> property;
    int kind, valueType, access;
  } cases[] = {
      {"int", std::make_shared<FormatCodecIntProperty>(0, 1, 0), 0, 3, -1},
      {"double", std::make_shared<FormatCodecDoubleProperty>(0.0, 1.0, 0.0), 0, 4, -1},
      {"boolean", std::make_shared<FormatCodecBooleanProperty>(true), 0, 2, -1},
      {"string", std::make_shared<FormatCodecStringProperty>(AsciiStringBuffer("x"), 8), 0, 5, -1},
      {"density", std::make_shared<TestDensity>(), 3, 9, -1},
      {"organisation", std::make_shared<FormatCodecDataOrganization>(0), 4, 9, -1},
      {"association", std::make_shared<FormatCodecAssociation>(1, 2), 5, 9, -1},
      {"transparency", std::make_shared<FormatCodecTransparency>(0), 6, 9, -1},
      {"colour", std::make_shared<FormatCodecColorProperty>(ColorRoleBackground), 8, 9, -1},
      {"sample format", std::make_shared<FormatCodecSampleFormatProperty>(3), 14, 9, -1},
      {"void data", std::make_shared<FormatCodecVoidDataProperty>(), 15, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.property->getKind(), c.kind);
    EXPECT_EQ(c.property->getValueType(), c.valueType);
    EXPECT_EQ(c.property->getAccess(), c.access);
    EXPECT_EQ(c.property->getVersion(), 1);
    EXPECT_FALSE(c.property->isRequired());
    EXPECT_FALSE(c.property->dependsOnImageData());
    EXPECT_EQ(c.property->getName().getLength(), 1);
    // clone makes an object of the same class.
    std::unique_ptr<FormatCodecPropertyInterface> copy(c.property->clone());
    // typeid on a dereferenced polymorphic pointer gives the dynamic type. A class that merely
    // inherited clone from its base would return a base object and fail here.
    EXPECT_EQ(typeid(*copy), typeid(*c.property));
    EXPECT_EQ(copy->getKind(), c.kind);
  }
}

TEST(FormatCodecProperties, IntegerRange) {
  FormatCodecIntProperty p(0, 100, 75);
  const struct {
    int value;
    bool accepted;
    // The value expected after the step, whether it was accepted or refused.
    int after;
  } steps[] = {{101, false, 75}, {-1, false, 75}, {0, true, 0}, {100, true, 100}};
  // The steps share one property, so their order matters: 101 and -1 must leave the initial 75 in
  // place, and only then do the two bounds, 0 and 100, replace it.
  for (const auto& s : steps) {
    EXPECT_EQ(p.setValue(s.value), s.accepted) << s.value;
    EXPECT_EQ(p.getValue(), s.after) << s.value;
  }
  int d = 0, lo = 0, hi = 0;
  p.getDefaultValue(d);
  p.getRange(lo, hi);
  EXPECT_EQ(d, 75);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
}

TEST(FormatCodecProperties, DoubleRangeIsInclusiveAndRefusesNaN) {
  FormatCodecDoubleProperty p(-1.5, 2.5, 1.0);
  // NaN compares false with every number, so a check that only refuses values below the minimum or
  // above the maximum would let it in. The range test has to refuse it all the same.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    bool accepted;
  } steps[] = {{-1.5, true}, {2.5, true}, {nan, false}, {2.5000001, false}, {-INFINITY, false}};
  double v = 0;
  for (const auto& s : steps) {
    p.getValue(v);
    // Taken before the call, so that a refused step can be compared with the value the previous
    // step left. For NaN that is 2.5, the upper bound accepted one step earlier.
    const double before = v;
    EXPECT_EQ(p.setValue(s.value), s.accepted) << s.value;
    p.getValue(v);
    EXPECT_EQ(v, s.accepted ? s.value : before);
  }
  p.getDefaultValue(v);
  EXPECT_EQ(v, 1.0);
}

TEST(FormatCodecProperties, BooleanAndString) {
  FormatCodecBooleanProperty b(false);
  // Starts as the opposite of the expected value, so a getter that leaves its output untouched is
  // caught.
  bool v = true;
  b.getValue(v);
  EXPECT_FALSE(v);
  b.setValue(true);
  b.getValue(v);
  EXPECT_TRUE(v);

  FormatCodecStringProperty s(AsciiStringBuffer("abc"), 40);
  EXPECT_TRUE(s.setValue(AsciiStringBuffer("defg")));
  EXPECT_FALSE(s.setValue(StringBuffer()));  // a copy without bytes
  EXPECT_TRUE(s.setValue(AsciiStringBuffer("xy")));
  // Copied after the value has moved away from the default, so the copy has to carry both strings:
  // "xy" as the value and "abc" as the default.
  FormatCodecStringProperty copy(s);
  StringBuffer out;
  copy.getValue(out);
  // EXPECT_STREQ reads up to a zero byte, so this also relies on the stored text being terminated.
  EXPECT_STREQ(static_cast<const char*>(out.getData()), "xy");
  copy.getDefaultValue(out);
  EXPECT_STREQ(static_cast<const char*>(out.getData()), "abc");
  EXPECT_EQ(copy.getMaxLength(), 40);
  EXPECT_EQ(copy.getTextKind(), 0);
}

TEST(FormatCodecProperties, DensityStartsAtItsDefaults) {
  TestDensity d;
  double x = 0, y = 0;
  int unit = -1;
  d.getDensity(x, y);
  d.getUnit(unit);
  EXPECT_EQ(x, 72.0);
  EXPECT_EQ(y, 96.0);
  EXPECT_EQ(unit, DensityUnitInch);
  // Value and unit are both moved off their defaults before cloning. The clone must then show 300
  // by 200 per centimetre as current, and still 72 per inch as its default.
  EXPECT_TRUE(d.setDensity(300, 200));
  EXPECT_TRUE(d.setUnit(DensityUnitCentimetre));
  std::unique_ptr<FormatCodecPropertyInterface> copy(d.clone());
  // clone is called here for an interface pointer, so the density methods need a cast. The
  // assertion after it ends the test before a null pointer could be used.
  auto* c = dynamic_cast<FormatCodecDensity*>(copy.get());
  ASSERT_NE(c, nullptr);
  c->getDensity(x, y);
  c->getUnit(unit);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(unit, DensityUnitCentimetre);
  c->getDefaultDensity(x, y);
  c->getDefaultUnit(unit);
  EXPECT_EQ(x, 72.0);
  EXPECT_EQ(unit, DensityUnitInch);
  EXPECT_EQ(c->getCodecDensityCode(), 42);
}

TEST(FormatCodecProperties, DataOrganizationFallsBackToDefaults) {
  TestOrganization o;
  int w = 0, h = 0, rows = 0;
  // Nothing has been set yet, and the call still succeeds, because the defaults of the derived
  // class count as an answer.
  EXPECT_TRUE(o.getTileSize(w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  EXPECT_TRUE(o.getRowsPerStrip(rows));
  EXPECT_EQ(rows, 8);
  // Zero is not a usable size. One bad dimension is enough to refuse the pair, even though 16
  // alone would be fine.
  EXPECT_FALSE(o.setTileSize(0, 16));
  EXPECT_FALSE(o.setRowsPerStrip(0));
  EXPECT_TRUE(o.setTileSize(64, 32));
  EXPECT_TRUE(o.setRowsPerStrip(3));
  // Once set, the object's own sizes take precedence over the defaults of 256 by 128 and 8 rows.
  o.getTileSize(w, h);
  o.getRowsPerStrip(rows);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(o.getOrganization(), DataOrganizationTiles);
  EXPECT_TRUE(o.setOrganization(DataOrganizationStrips));
  EXPECT_EQ(o.getOrganization(), DataOrganizationStrips);

  // Without a codec's defaults every size reads as unset.
  FormatCodecDataOrganization plain(DataOrganizationOneBlock);
  // The variables still hold 64, 32 and 3 from above, so a -1 can only have been written by these
  // calls.
  plain.getTileSize(w, h);
  plain.getRowsPerStrip(rows);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(rows, -1);
}

TEST(FormatCodecProperties, ColourAssociationAndSampleFormat) {
  FormatCodecColorProperty c(ColorRoleForeground);
  // A property built from a role alone starts with this tag and an all-zero value.
  EXPECT_EQ(c.getColor().tag, PixelTypeData1);
  EXPECT_EQ(c.getColor().getWord64(), 0u);
  PixelValue red(PixelTypeRgb);
  red.setWord32(0xFF0000FF);
  // One call replaces both colour and role. The role was foreground at construction, so the
  // background read from the copy proves that the second argument was stored.
  EXPECT_TRUE(c.setColor(red, ColorRoleBackground));
  FormatCodecColorProperty copy(c);
  EXPECT_EQ(copy.getColor().getWord32(), 0xFF0000FFu);
  EXPECT_EQ(copy.getColor().tag, PixelTypeRgb);
  EXPECT_EQ(copy.getColorRole(), ColorRoleBackground);

  FormatCodecAssociation a(1, 2);
  a.setAssociation(3);
  a.setSecondValue(4);
  EXPECT_EQ(a.getAssociation(), 3);
  EXPECT_EQ(a.getSecondValue(), 4);
}

// The tag selects the single type that setters and getters answer for; calls for another type
// return false. The tag must therefore be set before the value.
TEST(FormatCodecProperties, VoidDataAnswersOnlyForItsTag) {
  FormatCodecVoidDataProperty p;
  std::int16_t s = 0;
  std::int32_t i = 0;
  float f = 0;
  double d = 0;
  EXPECT_FALSE(p.setShort(5));  // tag 0 at construction
  EXPECT_TRUE(p.setValueTag(FormatCodecVoidDataProperty::TagInt));
  EXPECT_TRUE(p.setInt(-9999));
  EXPECT_FALSE(p.setShort(1));
  EXPECT_FALSE(p.getShort(s));
  EXPECT_FALSE(p.getFloat(f));
  EXPECT_FALSE(p.getDouble(d));
  std::unique_ptr<FormatCodecVoidDataProperty> copy(p.clone());
  EXPECT_TRUE(copy->getInt(i));
  EXPECT_EQ(i, -9999);
  // The clone held an integer until now. Changing its tag makes the float calls succeed and getInt
  // fail, as the last check shows.
  copy->setValueTag(FormatCodecVoidDataProperty::TagFloat);
  EXPECT_TRUE(copy->setFloat(-3.5f));
  EXPECT_TRUE(copy->getFloat(f));
  EXPECT_EQ(f, -3.5f);
  EXPECT_FALSE(copy->getInt(i));
}

// The width of the last accepted setter decides which getter answers. The test runs on one object,
// so each block starts from the keys the previous one left.
TEST(FormatCodecTransparency, KeysByWidth) {
  FormatCodecTransparency t(TransparencyKeys);
  const std::uint8_t keys24[] = {2, 3, 4, 5, 6, 7};
  std::uint8_t out[16] = {};
  std::uint32_t words[2] = {};
  EXPECT_FALSE(t.getKeys24(out));  // no entries yet
  ASSERT_TRUE(t.setKeys24(2, keys24));
  EXPECT_EQ(t.getEntryCount(), 2);
  EXPECT_EQ(t.getKeyBits(), 24);
  EXPECT_FALSE(t.getKeys16(out));
  EXPECT_FALSE(t.getKeys32(out));
  ASSERT_TRUE(t.getKeysAsRgb32(words));
  // The first byte of a 24-bit key lands in the low byte of the word: 2, 3, 4 become 2 + (3 << 8)
  // + (4 << 16) = 0x00040302, with the top byte zero.
  EXPECT_EQ(words[0], 0x00040302u);
  EXPECT_EQ(words[1], 0x00070605u);
  ASSERT_TRUE(t.getKeys24(out));
  EXPECT_EQ(std::memcmp(out, keys24, 6), 0);

  const std::uint16_t keys16[] = {0x1234, 0xABCD};
  // Setting keys of another width replaces the old ones entirely, so the 24-bit getter and the
  // conversion to 32-bit words, which worked a moment ago, now refuse.
  ASSERT_TRUE(t.setKeys16(2, keys16));
  EXPECT_FALSE(t.getKeys24(out));
  EXPECT_FALSE(t.getKeysAsRgb32(words));
  std::uint16_t back[2] = {};
  ASSERT_TRUE(t.getKeys16(back));
  EXPECT_EQ(back[1], 0xABCD);

  // The array holds just two 16-bit values. The call has to be refused on its negative count,
  // before any key is read.
  EXPECT_FALSE(t.setKeys64(-1, keys16));
  EXPECT_FALSE(t.setKeys32(1, nullptr));
  EXPECT_EQ(t.getKeyBits(), 16);  // refused calls changed nothing
  // A null pointer is accepted when the count is zero, and the call empties the object. The getter
  // of that same width then fails, because there are no entries to give.
  EXPECT_TRUE(t.setKeys32(0, nullptr));
  EXPECT_EQ(t.getEntryCount(), 0);
  EXPECT_FALSE(t.getKeys32(out));
}

TEST(FormatCodecTransparency, TablesBelongToTheirType) {
  std::uint8_t table[256];
  // The table runs backwards, from 255 at index 0 to 0 at index 255, so it differs from both a
  // zeroed buffer and an identity table.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
  std::uint8_t out[256] = {};

  FormatCodecTransparency palette(TransparencyPaletteAlpha);
  EXPECT_FALSE(palette.getPaletteAlpha(out));  // no table yet
  EXPECT_FALSE(palette.setGrayAlpha(table));
  EXPECT_FALSE(palette.setKeys16(1, table));
  ASSERT_TRUE(palette.setPaletteAlpha(table));
  EXPECT_EQ(palette.getEntryCount(), 256);
  EXPECT_FALSE(palette.getGrayAlpha(out));

  // The copy owns a block of its own.
  std::unique_ptr<FormatCodecTransparency> copy(palette.clone());
  // Changes the source after cloning. If both objects shared one block, the copy would read 7 at
  // index 0 in place of 255.
  table[0] = 7;
  palette.setPaletteAlpha(table);
  ASSERT_TRUE(copy->getPaletteAlpha(out));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[255], 0);

  FormatCodecTransparency gray(TransparencyGrayAlpha);
  ASSERT_TRUE(gray.setGrayAlpha(table));
  ASSERT_TRUE(gray.getGrayAlpha(out));
  // The buffer held 255 here after the palette check, so 7 must come from the gray table just set.
  EXPECT_EQ(out[0], 7);
  EXPECT_FALSE(gray.getPaletteAlpha(out));

  FormatCodecTransparency alpha(TransparencyAlphaChannel);
  EXPECT_FALSE(alpha.setPaletteAlpha(table));
  EXPECT_FALSE(alpha.getKeys64(out));
}

}  // namespace
