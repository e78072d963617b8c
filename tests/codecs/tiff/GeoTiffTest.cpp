// GeoTIFF georeferencing: correlations read from GDAL's and hand-made files,
// checked against gdalinfo, written back through libtiff write handles.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "codecs/tiff/geotiff/GeoTIFFUtils.h"
#include "codecs/tiff/geotiff/GeoTiffCorrelation.h"
#include "codecs/tiff/geotiff/GeoTiffTables.h"
#include "codecs/tiff/geotiff/GeoTiffUnits.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

// Expected values for one fixture. The origin is the lower-left corner in model units, the pixel
// sizes are positive even where the file's scale is negative, the rotation is in radians, and
// units holds the codec's own unit code, not the EPSG one.
struct GeoCase {
  const char* file;
  double originX, originY, pixelX, pixelY, rotation;
  int units, csCode;
  const char* name;  // null: not checked
  int orientation;
};

// Lower-left corner of the rotated fixture. Its left edge is 20 units long and starts at (1000,
// 5000); turned by 0.5 radians it ends at about (1009.589, 4982.448).
const double kRotX = 1000 + 20 * std::sin(0.5), kRotY = 5000 - 20 * std::cos(0.5);

// Orientation works like a bit set: 1 for a flipped x, 2 for a flipped y, 3 for both. In the
// "nounits" rows the unit follows from the coordinate system, so 2000 leads to 9001 and code 4,
// and 2222 to 9002 and code 7. Code 4326 alone gives 9108, which has no unit code, hence 0.
const GeoCase kGeo[] = {
    {"own_geo_scale_tie.tif", 1000, 4800, 2, 2, 0, 4, 26917, "NAD83 UTM zone 17N", 0},
    {"own_geo_neg_y.tif", 1000, 5000, 2, 2, 0, 4, 26917, nullptr, 2},
    {"own_geo_neg_x.tif", 1000, 4800, 2, 2, 0, 4, 26917, nullptr, 1},
    {"own_geo_neg_xy.tif", 1000, 5000, 2, 2, 0, 4, 26917, nullptr, 3},
    {"own_geo_2000_nounits.tif", 0, -10, 1, 1, 0, 4, 2000, nullptr, 0},
    {"own_geo_2222_nounits.tif", 0, -10, 1, 1, 0, 7, 2222, nullptr, 0},
    {"own_geo_missing_pcs.tif", 0, -10, 1, 1, 0, 4, 3999, nullptr, 0},
    {"own_geo_4326_bare.tif", -80, 35, 0.5, 0.5, 0, 0, 4326, "WGS 84", 0},
    {"own_geo_missing_gcs.tif", -80, 35, 0.5, 0.5, 0, 25, 4999, nullptr, 0},
    {"gdal_utm17.tif", 500000, 4499800, 10, 20, 0, 4, 26917, "NAD83 UTM zone 17N", 0},
    {"gdal_utm33.tif", 300000, 4999980, 2, 2, 0, 4, 32633, "WGS84 UTM zone 33N", 0},
    {"gdal_wgs84.tif", -80, 39.9, 0.01, 0.01, 0, 25, 4326, "WGS 84", 0},
    {"gdal_rotated.tif", kRotX, kRotY, 2, 2, 0.5, 4, 26917, nullptr, 0},
    {"gdal_yflip.tif", 1000, 5000, 2, 2, 0, 4, 26917, nullptr, 2},
};

// Searches the frame's properties for the first correlation and returns null if there is none. The
// iterator is owned here and dies on return, so the caller gets a clone that does not depend on
// it.
std::unique_ptr<GeoTiffCorrelation> correlationOf(TiffReadFileFrame& frame) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame.getProperties());
  for (set->reset(); !set->isDone(); set->next())
    if (auto* c = dynamic_cast<GeoTiffCorrelation*>(set->getCurrent())) return std::unique_ptr<GeoTiffCorrelation>(c->clone());
  return nullptr;
}

class GeoTiffRead : public testing::TestWithParam<GeoCase> {};

TEST_P(GeoTiffRead, Correlation) {
  const GeoCase& c = GetParam();
  auto o = TiffTest::open(c.file);
  ASSERT_TRUE(o->frame);
  // Reading must not print anything, so stderr is captured around the two calls that evaluate the
  // tags. Opening the file happens before and is not covered.
  testing::internal::CaptureStderr();
  auto geo = correlationOf(*o->frame);
  const int orientation = o->frame->getOrientation();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(geo);
  EXPECT_TRUE(geo->isValid());
  Point3d origin;
  Oxel::Vector2d pixel;
  double rotation = 0;
  // Zero is a valid unit code in the table, so -1 is used to expose a getter that leaves its
  // output untouched.
  int units = -1, code = -1;
  geo->getOrigin(origin);
  geo->getPixelSize(pixel);
  geo->getRotation(rotation);
  geo->getUnits(units);
  geo->getCoordinateSystemCode(code);
  EXPECT_NEAR(origin.x, c.originX, 1e-6);
  EXPECT_NEAR(origin.y, c.originY, 1e-6);
  EXPECT_NEAR(pixel.x, c.pixelX, 1e-9);
  EXPECT_NEAR(pixel.y, c.pixelY, 1e-9);
  EXPECT_NEAR(rotation, c.rotation, 1e-9);
  EXPECT_EQ(units, c.units);
  EXPECT_EQ(code, c.csCode);
  EXPECT_EQ(orientation, c.orientation);
  if (c.name) {
    Oxel::StringBuffer name;
    geo->getCoordinateSystemName(name);
    EXPECT_TRUE(stringBuffersEqual(name, Oxel::AsciiStringBuffer(c.name)))
        << static_cast<const char*>(name.getData());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GeoTiffRead, testing::ValuesIn(kGeo),
                         [](const testing::TestParamInfo<GeoCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so "gdal_utm17.tif" becomes "gdal_utm17_tif". The names must
                           // also be unique, which means a fixture may appear only once in kGeo.
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The six numbers of gdalinfo's "geoTransform" (its corner texts are rounded).
std::vector<double> geoTransform(const std::string& json) {
  std::vector<double> out;
  const std::size_t at = json.find("\"geoTransform\"");
  // Missing output gives an empty vector, which the caller's size check turns into a failure that
  // names the file.
  if (at == std::string::npos) return out;
  const char* p = json.c_str() + json.find('[', at) + 1;
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    out.push_back(std::strtod(p, &end));
    // strtod skips leading blanks and line breaks by itself; the extra 1 steps over the comma.
    p = end + 1;
  }
  return out;
}

TEST(GeoTiff, CornersMatchGdalinfo) {
  // GDAL reads a negative pixel-scale y as positive, so that file is checked
  // by the table above only.
  for (const char* file : {"gdal_utm17.tif", "gdal_wgs84.tif", "gdal_rotated.tif",
                           "gdal_yflip.tif", "own_geo_scale_tie.tif"}) {
    const std::vector<double> gt =
        geoTransform(TiffTest::run("gdalinfo -json " + TiffTest::fixture(file)));
    ASSERT_EQ(gt.size(), 6u) << file;
    auto o = TiffTest::open(file);
    auto geo = correlationOf(*o->frame);
    ASSERT_TRUE(geo) << file;
    int w = 0, h = 0;
    geo->getImageSize(w, h);
    // Column and row of the four raster corners, in the order in which the corners are fetched
    // below.
    const double raster[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
    double corners[4][2];
    geo->getTopLeftCorner(corners[0][0], corners[0][1]);
    geo->getTopRightCorner(corners[1][0], corners[1][1]);
    geo->getBottomLeftCorner(corners[2][0], corners[2][1]);
    geo->getBottomRightCorner(corners[3][0], corners[3][1]);
    for (int i = 0; i < 4; ++i) {
      const double i0 = raster[i][0], j0 = raster[i][1];
      // GDAL's affine formula: x = gt[0] + column * gt[1] + row * gt[2], and y likewise with gt[3]
      // to gt[5]. For own_geo_scale_tie.tif, 100 rows at -2 from y = 5000 put the bottom corners
      // at 4800.
      EXPECT_NEAR(corners[i][0], gt[0] + i0 * gt[1] + j0 * gt[2], 1e-6) << file << " " << i;
      EXPECT_NEAR(corners[i][1], gt[3] + i0 * gt[4] + j0 * gt[5], 1e-6) << file << " " << i;
    }
  }
}

// The model corner of a listgeo -d "Corner Coordinates" line ("Upper Left" ...).
void listgeoCorner(const std::string& text, const std::string& label, double& x, double& y) {
  const std::size_t at = text.find(label + " ");
  // GoogleTest's fatal assertions need a function returning void, hence the output references. A
  // failure leaves only this helper; the caller goes on with the values it had.
  ASSERT_NE(at, std::string::npos) << label << "\n" << text;
  const char* p = text.c_str() + text.find('(', at) + 1;
  char* end = nullptr;
  x = std::strtod(p, &end);
  // The second number starts behind the comma at which the first one ended.
  y = std::strtod(end + 1, nullptr);
}

TEST(GeoTiff, FlippedCornersMatchListgeo) {
  // listgeo prints three decimals. (It moves the corners of pixel-is-point
  // files, such as own_geo_neg_x.tif, by half a pixel; the corners here are
  // the raster corners as they are.)
  for (const char* file : {"own_geo_neg_y.tif", "own_geo_neg_xy.tif", "gdal_yflip.tif"}) {
    const std::string text = TiffTest::run("listgeo -d " + TiffTest::fixture(file));
    auto o = TiffTest::open(file);
    auto geo = correlationOf(*o->frame);
    ASSERT_TRUE(geo) << file;
    double x = 0, y = 0, ex = 0, ey = 0;
    // Top left means the raster's first row and column, even if the file is flipped and that row
    // has the smaller y.
    geo->getTopLeftCorner(x, y);
    listgeoCorner(text, "Upper Left", ex, ey);
    EXPECT_NEAR(x, ex, 1e-3) << file;
    EXPECT_NEAR(y, ey, 1e-3) << file;
    geo->getBottomRightCorner(x, y);
    listgeoCorner(text, "Lower Right", ex, ey);
    EXPECT_NEAR(x, ex, 1e-3) << file;
    EXPECT_NEAR(y, ey, 1e-3) << file;
  }
}

TEST(GeoTiff, RasterTypes) {
  struct Case {
    const char* file;
    // 1 is pixel-is-area and 2 is pixel-is-point. The file that stores 3 is reported as 1, so
    // callers of the correlation see a usable type.
    int type;
  } cases[] = {{"own_geo_scale_tie.tif", 1}, {"own_geo_neg_x.tif", 2}, {"own_geo_raster3.tif", 1}};
  for (const Case& c : cases) {
    auto o = TiffTest::open(c.file);
    auto geo = correlationOf(*o->frame);
    ASSERT_TRUE(geo) << c.file;
    int type = 0;
    geo->getRasterType(type);
    EXPECT_EQ(type, c.type) << c.file;
  }
}

TEST(GeoTiff, NoTagsNoCorrelationAndRasterTypeThree) {
  auto plain = TiffTest::open("pil_gray8.tif");
  EXPECT_EQ(correlationOf(*plain->frame), nullptr);
  auto raster3 = TiffTest::open("own_geo_raster3.tif");
  GeoTIFFUtils utils(raster3->frame->handle(), false);
  int type = -1;
  // The utilities reject the stored 3, while the correlation for the same file falls back to 1.
  // Code that uses the utilities directly has to check the result.
  EXPECT_FALSE(utils.getRasterType(type));
}

// A new write handle with the basic tags of a small grey image.
TIFF* newImage(const std::string& path, std::uint32_t width, std::uint32_t height) {
  // XTIFFOpen is the GeoTIFF variant of TIFFOpen and makes the georeferencing tags known to the
  // handle. The caller adds the geo keys next and then passes the handle to finishImage(), which
  // closes it.
  TIFF* tif = XTIFFOpen(Platform::toUtf16(path).c_str(), "w");
  // TIFFSetField is variadic and converts nothing, so the size must already have the 32-bit type
  // that the tag expects.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t{8});
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t{PHOTOMETRIC_MINISBLACK});
  return tif;
}

// Writes black rows, one byte per pixel as set up by newImage(). TIFFClose writes the directory,
// so tags have to be set before this call, and the file can be read only after it.
void finishImage(TIFF* tif, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> row(width);
  for (std::uint32_t r = 0; r < height; ++r) TIFFWriteScanline(tif, row.data(), r, 0);
  TIFFClose(tif);
}

// The handle is closed before the correlation is returned, so its getters have to work from values
// taken during construction.
std::unique_ptr<GeoTiffCorrelation> readBack(const std::string& path) {
  TIFF* tif = XTIFFOpen(Platform::toUtf16(path).c_str(), "r");
  auto geo = std::make_unique<GeoTiffCorrelation>(tif, false);
  TIFFClose(tif);
  return geo;
}

TEST(GeoTiff, WrittenBackAsTheSameTags) {
  ScratchDirectory scratch;
  struct Case {
    const char* file;
    std::uint32_t width, height;
    // True if the file needs a full matrix. Rotation cannot be expressed by a pixel scale and a
    // tie point, so the two forms exclude each other.
    bool transformation;
  } cases[] = {{"own_geo_scale_tie.tif", 10, 100, false}, {"gdal_rotated.tif", 20, 10, true},
               {"gdal_wgs84.tif", 20, 10, false}};
  for (const Case& c : cases) {
    auto o = TiffTest::open(c.file);
    auto geo = correlationOf(*o->frame);
    ASSERT_TRUE(geo);
    const std::string path = scratch.file(std::string("w_") + c.file);
    TIFF* tif = newImage(path, c.width, c.height);
    // The keys go in between the basic tags and the pixel rows, while the directory can still be
    // changed.
    geo->writeGeoKeys(tif);
    finishImage(tif, c.width, c.height);
    const std::string dump = TiffTest::run("tiffdump " + path);
    // 34264 is the transformation matrix, 33550 the pixel scale and 34735 the geo key directory.
    // Exactly one of the first two may be present; the directory is needed in both cases.
    EXPECT_EQ(dump.find("34264 (0x85d8)") != std::string::npos, c.transformation) << dump;
    EXPECT_EQ(dump.find("33550 (0x830e)") != std::string::npos, !c.transformation) << dump;
    EXPECT_NE(dump.find("34735 (0x87af)"), std::string::npos) << dump;
    if (std::string(c.file) == "own_geo_scale_tie.tif") {
      EXPECT_NE(dump.find("33550 (0x830e) DOUBLE (12) 3<2 2 0>"), std::string::npos) << dump;
      // The tie point binds raster (0, 0) to the upper-left corner while the correlation keeps the
      // lower-left one: 4800 + 100 rows * 2 = 5000.
      EXPECT_NE(dump.find("33922 (0x8482) DOUBLE (12) 6<0 0 0 1000 5000 0>"), std::string::npos)
          << dump;
    }
    // The round trip is compared through the getters first, then GDAL and listgeo have to accept
    // the file, so an error made alike in writing and reading would not go unnoticed.
    auto again = readBack(path);
    Point3d a, b;
    geo->getOrigin(a);
    again->getOrigin(b);
    EXPECT_NEAR(a.x, b.x, 1e-6) << c.file;
    EXPECT_NEAR(a.y, b.y, 1e-6) << c.file;
    double ra = 0, rb = 0;
    geo->getRotation(ra);
    again->getRotation(rb);
    EXPECT_NEAR(ra, rb, 1e-9) << c.file;
    int ua = 0, ub = 0, ca = 0, cb = 0;
    geo->getUnits(ua);
    again->getUnits(ub);
    geo->getCoordinateSystemCode(ca);
    again->getCoordinateSystemCode(cb);
    EXPECT_EQ(ua, ub) << c.file;
    EXPECT_EQ(ca, cb) << c.file;
    const std::string json = TiffTest::run("gdalinfo -json " + path);
    EXPECT_NE(json.find("\"geoTransform\""), std::string::npos) << json;
    const std::string keys = TiffTest::run("listgeo -no_norm " + path);
    EXPECT_NE(keys.find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"), std::string::npos)
        << keys;
    // A geographic code must go into a different key than a projected one. Of the three files only
    // gdal_wgs84.tif has 4326; the other two carry 26917.
    EXPECT_NE(keys.find(ca == 4326 ? "GeographicTypeGeoKey (Short,1): GCS_WGS_84"
                                   : "ProjectedCSTypeGeoKey (Short,1): PCS_NAD83_UTM_zone_17N"),
              std::string::npos)
        << keys;
  }
}

TEST(GeoTiff, RasterTypeZeroIsStoredAsArea) {
  ScratchDirectory scratch;
  auto o = TiffTest::open("own_geo_scale_tie.tif");
  auto geo = correlationOf(*o->frame);
  // Zero is neither area nor point, so the writer has to replace it by 1.
  geo->setRasterType(0);
  const std::string path = scratch.file("r.tif");
  TIFF* tif = newImage(path, 10, 100);
  geo->writeGeoKeys(tif);
  finishImage(tif, 10, 100);
  tif = XTIFFOpen(Platform::toUtf16(path).c_str(), "r");
  {
    // The inner block ends the utilities' life before the handle they were built on is closed.
    GeoTIFFUtils utils(tif, false);
    int type = 0;
    // True shows that the key is really stored, not that a default was filled in.
    EXPECT_TRUE(utils.getRasterType(type));
    EXPECT_EQ(type, 1);
  }
  TIFFClose(tif);
}

TEST(GeoTiff, ReadingOnAWriteHandleWritesNothing) {
  ScratchDirectory scratch;
  const std::string path = scratch.file("n.tif");
  TIFF* tif = newImage(path, 4, 4);
  {
    // The correlation is built and destroyed on a handle that is still being written. It has to
    // count as valid without being georeferenced, since the image has no geo tags yet.
    GeoTiffCorrelation geo(tif, true);
    EXPECT_TRUE(geo.isValid());
    EXPECT_FALSE(geo.isGeoreferenced());
  }
  finishImage(tif, 4, 4);
  const std::string dump = TiffTest::run("tiffdump " + path);
  // Neither the geo key directory nor the pixel scale may turn up in the finished file; had the
  // correlation left keys on the handle, TIFFClose would have written them.
  EXPECT_EQ(dump.find("(0x87af)"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("(0x830e)"), std::string::npos) << dump;
}

TEST(GeoTiff, DamagedKeysAndValuesAreHarmless) {
  for (const char* file : {"bad_geo_keys.tif", "bad_geo_counts.tif", "bad_geo_nan.tif"}) {
    auto o = TiffTest::open(file);
    ASSERT_TRUE(o->frame) << file;
    testing::internal::CaptureStderr();
    // For these files it is open whether a correlation results. Required is only that the frame
    // opens and that both calls return without printing.
    auto geo = correlationOf(*o->frame);
    o->frame->getOrientation();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << file;
  }
  auto counts = TiffTest::open("bad_geo_counts.tif");
  EXPECT_EQ(correlationOf(*counts->frame), nullptr);  // no usable scale or transformation
}

TEST(GeoTiff, TwoThreadsReadCorrelationsAtOnce) {
  auto work = [](const char* file) {
    // Each thread opens a file of its own because a libtiff handle must not be shared. What the
    // threads have in common is the process-wide state behind the reads, and the repeated rounds
    // give them time to overlap there.
    auto o = TiffTest::open(file);
    for (int i = 0; i < 20; ++i) {
      auto geo = correlationOf(*o->frame);
      EXPECT_TRUE(geo);
    }
  };
  std::thread a(work, "gdal_utm17.tif"), b(work, "own_geo_scale_tie.tif");
  a.join();
  b.join();
}

TEST(GeoTiff, UnitMapsTablesAndBuiltInAnswers) {
  // The two arrays are paired by index. Several EPSG units share code 7, and 0 means that there is
  // no unit code, as for 9108 and the unknown 1234.
  const int epsg[] = {9001, 9002, 9003, 9004, 9005, 9006, 9101, 9102, 9104, 9108, 1234};
  const int code[] = {4, 7, 8, 7, 7, 7, 23, 25, 24, 0, 0};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(epsgUnitToUnitCode(epsg[i]), code[i]) << epsg[i];
  // The reverse map is not an exact inverse: 9002, 9004, 9005 and 9006 all became 7, so the
  // original cannot be told from the code. Code 0 gives 32767, and an unmapped code such as 5
  // gives 0.
  EXPECT_EQ(unitCodeToEpsgUnit(0), 32767);
  EXPECT_EQ(unitCodeToEpsgUnit(25), 9102);
  EXPECT_EQ(unitCodeToEpsgUnit(5), 0);
  EXPECT_TRUE(isProjectedCsCode(2000));
  EXPECT_FALSE(isProjectedCsCode(4326));
  EXPECT_TRUE(isProjectedCsCode(32766));
  EXPECT_EQ(projectedCsUnit(2000), 9001);
  EXPECT_EQ(projectedCsUnit(2222), 9002);
  EXPECT_EQ(projectedCsUnit(2263), 9003);
  EXPECT_EQ(geographicCsUnit(4326), 9108);
  EXPECT_EQ(geographicCsUnit(4807), 9105);
  // Zero reports a coordinate system without a known unit.
  EXPECT_EQ(geographicCsUnit(4999), 0);
  char* name = nullptr;
  short datum = 0, pm = 0, uom = 0;
  ASSERT_TRUE(GeoTiffTables::GTIFGetGCSInfo(4326, &name, &datum, &pm, &uom));
  EXPECT_STREQ(name, "WGS 84");
  EXPECT_EQ(datum, 6326);
  EXPECT_EQ(pm, 8901);
  EXPECT_EQ(uom, 9108);
  GTIFFreeMemory(name);
  // Code 2000 has a known unit above but no built-in name record, so this lookup fails as long as
  // no table folder is set.
  EXPECT_FALSE(GeoTiffTables::GTIFGetPCSInfo(2000, nullptr, nullptr, nullptr, nullptr));
  short ellipsoid = 0;
  ASSERT_TRUE(GeoTiffTables::GTIFGetDatumInfo(6326, &name, &ellipsoid));
  EXPECT_STREQ(name, "World Geodetic System 1984");
  EXPECT_EQ(ellipsoid, 7030);
  GTIFFreeMemory(name);
  double metres = 0;
  ASSERT_TRUE(GeoTiffTables::GTIFGetUOMLengthInfo(9001, &name, &metres));
  EXPECT_STREQ(name, "metre");
  EXPECT_EQ(metres, 1.0);
  GTIFFreeMemory(name);
}

}  // namespace

namespace {

TEST(GeoTiff, UnitsWithoutACoordinateSystemCode) {
  ScratchDirectory scratch;
  auto o = TiffTest::open("own_geo_scale_tie.tif");
  auto geo = correlationOf(*o->frame);
  // Without a code no unit can be derived from the coordinate system, so the unit survives only if
  // it is written itself.
  geo->setCoordinateSystemCode(0);
  // The angular code 25 is included on purpose: it too is stored under the linear units key and
  // must come back as 25. The same correlation is reused, with a new file for each unit.
  for (int units : {4, 7, 25}) {
    geo->setUnits(units);
    const std::string path = scratch.file("u" + std::to_string(units) + ".tif");
    TIFF* tif = newImage(path, 10, 100);
    geo->writeGeoKeys(tif);
    finishImage(tif, 10, 100);
    const std::string keys = TiffTest::run("listgeo -no_norm " + path);
    EXPECT_NE(keys.find("ProjLinearUnitsGeoKey"), std::string::npos) << keys;
    auto again = readBack(path);
    int read = -1;
    again->getUnits(read);
    EXPECT_EQ(read, units) << keys;
  }
}

}  // namespace
