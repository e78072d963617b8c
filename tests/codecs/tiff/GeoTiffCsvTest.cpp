// The coordinate-system tables: CSV records, the file-name hook, table
// lookups on tiny handwritten tables and the built-in answers without them.

#include <gtest/gtest.h>

#include <geo_normalize.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "codecs/tiff/geotiff/GeoTIFFUtils.h"
#include "codecs/tiff/geotiff/GeoTiffCsv.h"
#include "codecs/tiff/geotiff/GeoTiffTables.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace {

using GeoTiffCsv::Fields;

// The length is in bytes and counts the closing zero that c_str() guarantees: "/tables" has 7
// units, so 2 * 7 + 2 = 16 bytes. An empty text still gives a 2-byte buffer, which differs from a
// default-constructed one.
Oxel::StringBuffer utf16(const std::string& text) {
  const std::u16string wide = Platform::toUtf16(text);
  return Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(),
                            StringEncodingUtf16);
}

// Takes over a name that a table lookup allocated: the text is copied before GTIFFreeMemory
// releases it, and the caller's pointer dangles until the next lookup sets it again. Null becomes
// "<null>", so a missing name shows up as a failed comparison instead of a crash.
std::string taken(char* name) {
  std::string text = name ? name : "<null>";
  if (name) GTIFFreeMemory(name);
  return text;
}

// The tables of tests/data/tiff/csv through the hook, for one test.
class GeoTiffCsvFolder : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(TiffTest::fixture("csv")).string();
    // The folder setting and the hook outlive the test object, so TearDown has to undo both.
    setGeoTiffCsvFolderSetting(utf16(folder_));
    GeoTiffCsv::gtSetCSVFilenameHook(GeoTiffCsv::geoTiffCsvFileName);
  }
  void TearDown() override {
    // Tables stay open between lookups. Closing them and clearing the hook and the folder keeps
    // the open-table counts and the built-in answers independent of test order.
    GeoTiffCsv::gtCSVDeaccess(GeoTiffCsv::kAllTables);
    GeoTiffCsv::gtSetCSVFilenameHook(nullptr);
    setGeoTiffCsvFolderSetting(Oxel::StringBuffer());
  }
  // Gives the same path as the hook does for this folder, so a table opened by a lookup can also
  // be addressed directly.
  std::u16string table(const std::string& name) { return Platform::toUtf16(folder_ + "/" + name); }
  std::string folder_;
};

TEST(GeoTiffCsv, Records) {
  Fields f;
  // One record with every quoting case: a comma inside quotes does not split, a doubled quote
  // stands for one, a line break inside quotes does not end the record, and the comma just before
  // CR LF leaves an empty fifth field.
  const std::string text = "a,\"b,c\",\"say \"\"hi\"\"\",\"two\nlines\",\r\nnext";
  const std::size_t end = GeoTiffCsv::parseCsvRecord(text, 0, f);
  const Fields expected = {"a", "b,c", "say \"hi\"", "two\nlines", ""};
  EXPECT_EQ(f, expected);
  // The returned offset lies behind the CR LF pair, so parsing resumes at "next". The fields are
  // replaced, not appended to, and the end of the text closes a record that has no line break.
  GeoTiffCsv::parseCsvRecord(text, end, f);
  EXPECT_EQ(f, Fields{"next"});
}

TEST(GeoTiffCsv, HookJoinsFolderAndName) {
  // A slash is added only where the folder does not already end in a slash or a backslash; no
  // folder gives an empty path.
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {{"C:\\gis\\tables", "C:\\gis\\tables/pcs.csv"},
               {"C:\\gis\\tables\\", "C:\\gis\\tables\\pcs.csv"},
               {"/data/", "/data/pcs.csv"},
               {"", ""}};
  for (const Case& c : cases) {
    setGeoTiffCsvFolderSetting(c.folder[0] ? utf16(c.folder) : Oxel::StringBuffer());
    EXPECT_EQ(Platform::toUtf8(GeoTiffCsv::geoTiffCsvFileName(u"pcs.csv")), c.expected);
  }
  // 1024 units at most: 1016 + "/" + "pcs.csv" fits, one more does not.
  setGeoTiffCsvFolderSetting(utf16(std::string(1016, 'x')));
  EXPECT_EQ(std::u16string(GeoTiffCsv::geoTiffCsvFileName(u"pcs.csv")).size(), 1024u);
  setGeoTiffCsvFolderSetting(utf16(std::string(1017, 'x')));
  // An overlong path (1017 + 1 + 7 = 1025 units) comes back empty rather than cut off, since a cut
  // path would name another file.
  EXPECT_EQ(std::u16string(GeoTiffCsv::geoTiffCsvFileName(u"pcs.csv")).size(), 0u);
  setGeoTiffCsvFolderSetting(Oxel::StringBuffer());
}

TEST(GeoTiffCsv, UtilitiesInstallTheHookOnlyWithAFolder) {
  // The hook is installed first so that the null below shows that constructing the utilities
  // without a folder removes it, not merely that it was never set.
  GeoTiffCsv::gtSetCSVFilenameHook(GeoTiffCsv::geoTiffCsvFileName);
  { GeoTIFFUtils none(nullptr, false); }
  EXPECT_EQ(GeoTiffCsv::gtCSVFilename(u"pcs.csv"), nullptr);
  {
    GeoTIFFUtils withFolder(nullptr, utf16("/tables"), false);
    // An assertion, because the conversion on the next line needs a real string.
    ASSERT_NE(GeoTiffCsv::gtCSVFilename(u"pcs.csv"), nullptr);
    EXPECT_EQ(Platform::toUtf8(GeoTiffCsv::gtCSVFilename(u"pcs.csv")), "/tables/pcs.csv");
  }
  // This test runs without the fixture, so it must itself remove the hook and the folder that the
  // utilities installed.
  GeoTiffCsv::gtSetCSVFilenameHook(nullptr);
  setGeoTiffCsvFolderSetting(Oxel::StringBuffer());
}

TEST(GeoTiffCsv, BuiltInAnswersWithoutAHook) {
  char* name = nullptr;
  short datum = 0, pm = 0, unit = 0;
  // The lookups return 1 on success and 0 for an unknown code. The assertion makes sure that the
  // name was set before taken() frees it.
  ASSERT_EQ(GeoTiffTables::GTIFGetGCSInfo(4326, &name, &datum, &pm, &unit), 1);
  EXPECT_EQ(taken(name), "WGS 84");
  EXPECT_EQ(datum, 6326);
  EXPECT_EQ(pm, 8901);
  EXPECT_EQ(unit, 9108);
  // Callers may pass null for outputs they do not want, on a failed lookup as well as on a
  // successful one.
  EXPECT_EQ(GeoTiffTables::GTIFGetGCSInfo(4999, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GeoTiffTables::GTIFGetPCSInfo(2000, nullptr, nullptr, nullptr, nullptr), 0);
  double value = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetUOMLengthInfo(9001, &name, &value), 1);
  EXPECT_EQ(taken(name), "metre");
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(GeoTiffTables::GTIFGetUOMLengthInfo(9002, nullptr, &value), 0);
  short ellipsoid = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetDatumInfo(6326, &name, &ellipsoid), 1);
  EXPECT_EQ(taken(name), "World Geodetic System 1984");
  EXPECT_EQ(ellipsoid, 7030);
  double a = 0, b = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetEllipsoidInfo(7019, &name, &a, &b), 1);
  EXPECT_EQ(taken(name), "GRS 1980");
  // The semi-minor axis is derived from the inverse flattening: 6378137 * (1 - 1 / 298.257222101)
  // is about 6356752.3141.
  EXPECT_NEAR(b, 6378137.0 * (1 - 1 / 298.257222101), 1e-6);
  ASSERT_EQ(GeoTiffTables::GTIFGetPMInfo(8901, &name, &value), 1);
  EXPECT_EQ(taken(name), "Greenwich");
  ASSERT_EQ(GeoTiffTables::GTIFGetUOMAngleInfo(9122, &name, &value), 1);
  EXPECT_EQ(taken(name), "degree");
  EXPECT_EQ(GeoTiffTables::GTIFGetProjTRFInfo(16017, nullptr, nullptr, nullptr), 0);
}

TEST_F(GeoTiffCsvFolder, LookupsReadTheTables) {
  char* name = nullptr;
  short op = 0, unit = 0, gcs = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetPCSInfo(26917, &name, &op, &unit, &gcs), 1);
  EXPECT_EQ(taken(name), "NAD83 / UTM zone 17N");
  EXPECT_EQ(op, 16017);
  EXPECT_EQ(unit, 9001);
  EXPECT_EQ(gcs, 4269);
  ASSERT_EQ(GeoTiffTables::GTIFGetPCSInfo(32633, &name, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(taken(name), "WGS 84 / UTM \"zone\" 33N");
  EXPECT_EQ(GeoTiffTables::GTIFGetPCSInfo(2001, nullptr, nullptr, nullptr, nullptr), 0);

  short datum = 0, pm = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetGCSInfo(4326, &name, &datum, &pm, &unit), 1);
  EXPECT_EQ(taken(name), "WGS 84\n(quoted line break)");
  // The table's unit wins over the built-in answer for the same code, which is 9108.
  EXPECT_EQ(unit, 9122);

  double metres = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetUOMLengthInfo(9003, &name, &metres), 1);
  EXPECT_EQ(taken(name), "US survey foot");
  EXPECT_DOUBLE_EQ(metres, 12 / 39.37);
  double degrees = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetUOMAngleInfo(9101, &name, &degrees), 1);
  EXPECT_EQ(taken(name), "radian");
  // The factor converts one unit to degrees, so a radian gives about 57.29578.
  EXPECT_DOUBLE_EQ(degrees, 180 / std::numbers::pi);

  double a = 0, b = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetEllipsoidInfo(7001, &name, &a, &b), 1);
  EXPECT_EQ(taken(name), "Airy 1830");
  // Axes come back in metres although the expected figure starts out in feet: 20923832.37 * 0.3048
  // is about 6377584.106.
  EXPECT_NEAR(a, 20923832.37 * 0.3048, 1e-6);
  EXPECT_NEAR(b, 20923832.37 * 0.3048 * (1 - 1 / 299.3249646), 1e-6);

  short method = 0;
  double parameters[7] = {};
  ASSERT_EQ(GeoTiffTables::GTIFGetProjTRFInfo(16017, &name, &method, parameters), 1);
  EXPECT_EQ(taken(name), "UTM zone 17N");
  EXPECT_EQ(method, 9807);
  EXPECT_DOUBLE_EQ(parameters[1], -81.0);
  EXPECT_DOUBLE_EQ(parameters[4], 0.9996);
  // Lengths among the parameters are converted to metres too, here to about 500000.0001, while the
  // angle and the scale factor above are compared as plain numbers.
  EXPECT_NEAR(parameters[5], 1640416.667 * 0.3048, 1e-6);
  EXPECT_EQ(parameters[2], 0.0);

  // datum.csv's keys do not ascend: found by scanning.
  short ellipsoid = 0;
  ASSERT_EQ(GeoTiffTables::GTIFGetDatumInfo(6277, &name, &ellipsoid), 1);
  EXPECT_EQ(taken(name), "OSGB 1936");
  EXPECT_EQ(ellipsoid, 7001);
}

TEST_F(GeoTiffCsvFolder, NamesAndFieldsIgnoreCaseAndDeaccessCloses) {
  const std::u16string lower = table("pcs.csv");
  EXPECT_EQ(GeoTiffCsv::gtCSVGetFileFieldId(lower.c_str(), "coord_ref_sys_name"), 1);
  EXPECT_EQ(GeoTiffCsv::gtCSVGetFileFieldId(lower.c_str(), "NO_SUCH_FIELD"), -1);
  EXPECT_EQ(GeoTiffCsv::openTableCount(), 1);
  std::u16string upper = lower;
  // Only the last seven units, "pcs.csv", are raised to upper case; the folder keeps its spelling
  // and the dot falls outside the letter range.
  for (std::size_t i = upper.size() - 7; i < upper.size(); ++i)
    if (upper[i] >= u'a' && upper[i] <= u'z') upper[i] = static_cast<char16_t>(upper[i] - 32);
  // The differently spelled path finds the table that is already open, so the count below stays at
  // 1 instead of growing to 2.
  EXPECT_STREQ(GeoTiffCsv::gtCSVGetField(upper.c_str(), "COORD_REF_SYS_CODE", "2000",
                                         GeoTiffCsv::CriteriaInteger, "UOM_CODE"),
               "9001");
  EXPECT_EQ(GeoTiffCsv::openTableCount(), 1);
  EXPECT_STREQ(GeoTiffCsv::gtCSVGetField(lower.c_str(), "COORD_REF_SYS_NAME",
                                         "nad83 / utm zone 17n", GeoTiffCsv::CriteriaApproximate,
                                         "COORD_REF_SYS_CODE"),
               "26917");
  // The exact criterion respects case, unlike the approximate one above, and a failed search gives
  // an empty string, not null.
  EXPECT_STREQ(GeoTiffCsv::gtCSVGetField(lower.c_str(), "COORD_REF_SYS_NAME",
                                         "nad83 / utm zone 17n", GeoTiffCsv::CriteriaExact,
                                         "COORD_REF_SYS_CODE"),
               "");
  // A field index of -1, which the field search gives for an unknown name, can be passed straight
  // on and finds nothing.
  EXPECT_EQ(GeoTiffCsv::gtCSVScanFile(lower.c_str(), -1, "2000", 2), nullptr);
  GeoTiffCsv::gtCSVDeaccess(GeoTiffCsv::kAllTables);
  EXPECT_EQ(GeoTiffCsv::openTableCount(), 0);
  // A lookup after closing opens the table again through the hook.
  EXPECT_EQ(GeoTiffTables::GTIFGetPCSInfo(2000, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(GeoTiffCsv::openTableCount(), 1);
  GeoTiffCsv::gtCSVDeaccess(upper.c_str());
  EXPECT_EQ(GeoTiffCsv::openTableCount(), 0);
  // With nothing open, a null name must simply return.
  GeoTiffCsv::gtCSVDeaccess(nullptr);
}

}  // namespace
