// Cross-checks of world and .tab files against GDAL's command-line tools
// (Debian's gdal-bin, installed by scripts/build): GDAL must read the world
// files written here to the same corners, and world files that GDAL writes
// must be read here to the same placement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "codecs/native/georef/FormatCodecTabCorrelation.h"
#include "codecs/native/georef/FormatCodecWorldCorrelation.h"
#include "codecs/native/georef/SideFileTestSupport.h"
#include "platform/OutsideTools.h"

using namespace sidefiles;
using OutsideTools::run;

namespace {

// The coordinates start as NaN because no comparison with NaN holds, so a corner that was never
// filled in fails the test.
struct Corner {
  double x = NAN, y = NAN;
};

struct Corners {
  Corner lowerLeft, lowerRight, upperLeft, upperRight;
};

// The corners of an image from the geotransform in gdalinfo's JSON report
// (printed in full precision, unlike its rounded corner coordinates).
Corners gdalCorners(const std::string& image, int rows, int columns) {
  const std::string json = run("gdalinfo -json '" + image + "'");
  // If the report has no geotransform, these stay NaN and the corner checks fail, where zeros
  // might pass for a real position.
  double gt[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
  const std::size_t key = json.find("\"geoTransform\"");
  // A key that was not found carries npos through, so the single test below covers a missing key
  // and a missing bracket.
  const std::size_t open = key == std::string::npos ? key : json.find('[', key);
  if (open != std::string::npos) {
    const char* p = json.c_str() + open + 1;
    for (double& v : gt) {
      char* end = nullptr;
      v = std::strtod(p, &end);
      // strtod skips leading blanks but stops at a comma, so the separators are passed by hand
      // before the next number.
      p = end;
      while (*p == ' ' || *p == ',' || *p == '\n') ++p;
    }
  }
  // Columns and rows count from the image's outer upper-left corner, so whole numbers are pixel
  // edges. For 100, 1.5, 0, 200, 0, -1.5 with 20 columns and 10 rows, the lower-left corner is
  // (100, 185) and the upper-right one (130, 200).
  const auto at = [&](double col, double row) {
    return Corner{gt[0] + col * gt[1] + row * gt[2], gt[3] + col * gt[4] + row * gt[5]};
  };
  return {at(0, rows), at(columns, rows), at(0, 0), at(columns, 0)};
}

// The outer corners of an image placed by a correlation.
Corners cornersOf(const Oxel::FormatCodecCorrelation& c, int rows, int columns) {
  Point3d o;
  Oxel::Vector2d scale, pixel;
  double t = 0;
  c.getOrigin(o);
  c.getScale(scale);
  c.getPixelSize(pixel);
  c.getRotation(t);
  // The origin is the outer lower-left corner. The width runs along the rotation, in radians
  // counterclockwise, and the height at a right angle to it; the fourth corner completes the
  // parallelogram. Origin (999, 4701.5) with pixels 2 by 3, 100 rows and 200 columns puts the
  // upper-right corner at (1399, 5001.5).
  const double w = columns * scale.x * pixel.x, h = rows * scale.y * pixel.y;
  Corners k;
  k.lowerLeft = {o.x, o.y};
  k.lowerRight = {o.x + w * std::cos(t), o.y + w * std::sin(t)};
  k.upperLeft = {o.x - h * std::sin(t), o.y + h * std::cos(t)};
  k.upperRight = {k.lowerRight.x + k.upperLeft.x - o.x, k.lowerRight.y + k.upperLeft.y - o.y};
  return k;
}

// The shift is added to the first set before comparing, so it is what leads from a to b. The
// tolerance is absolute, in world units.
void expectSameCorners(const Corners& a, const Corners& b, double dx, double dy,
                       const std::string& what) {
  const Corner pa[4] = {a.lowerLeft, a.lowerRight, a.upperLeft, a.upperRight};
  const Corner pb[4] = {b.lowerLeft, b.lowerRight, b.upperLeft, b.upperRight};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pa[i].x + dx, pb[i].x, 1e-6) << what << " corner " << i;
    EXPECT_NEAR(pa[i].y + dy, pb[i].y, 1e-6) << what << " corner " << i;
  }
}

void createBlankTiff(const std::string& path, int columns, int rows) {
  // GDAL takes columns before rows, the reverse of setImageSize; swapping them would move the
  // corners of any image that is not square.
  run("gdal_create -of GTiff -outsize " + std::to_string(columns) + " " + std::to_string(rows) +
      " -bands 1 '" + path + "'");
}

TEST(WorldFileGdal, GdalReadsTheWorldFilesWrittenHere) {
  ASSERT_TRUE(OutsideTools::have("gdalinfo")) << "gdal-bin is needed (scripts/build installs it)";
  const struct {
    double x, y, scaleX, scaleY, pixelX, pixelY, rotation;
  } cases[] = {
      {999, 4701.5, 1, 1, 2, 3, 0},
      {-1234.25, 98765.5, 2, 0.5, 1.5, 4, 0.5},
      {500000.125, 4100000.75, 1, 1, 0.25, 0.25, 3.5},
      {10, -20, 1, 1, 1, 2, 5.5},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    FormatCodecWorldCorrelation w(pathSpecifier(dir.file("photo.tif")));
    w.setOrigin(Point3d(c.x, c.y, 0));
    // A world file has no separate scale, so the two sizes are multiplied: in the second case the
    // pixels become 2 * 1.5 = 3 wide and 0.5 * 4 = 2 high.
    w.setScale(Oxel::Vector2d(c.scaleX, c.scaleY));
    w.setPixelSize(Oxel::Vector2d(c.pixelX, c.pixelY));
    w.setRotation(c.rotation);
    // Has to come before the write: the file describes the upper-left pixel, which is found from
    // the lower-left origin by way of the row count.
    w.setImageSize(100, 200);
    w.write();
    // The blank image carries no position of its own, so what gdalinfo reports comes from the
    // world file beside it.
    createBlankTiff(dir.file("photo.tif"), 200, 100);
    expectSameCorners(cornersOf(w, 100, 200), gdalCorners(dir.file("photo.tif"), 100, 200), 0, 0,
                      "rotation " + std::to_string(c.rotation));
  }
}

TEST(WorldFileGdal, WorldFilesWrittenByGdalAreReadHere) {
  ASSERT_TRUE(OutsideTools::have("gdalinfo")) << "gdal-bin is needed (scripts/build installs it)";
  // Geotransforms without skew; b and d (GT2 and GT4) never have opposite signs.
  const struct {
    // The last case is a turn of 2 radians with pixels 1 by 3. Its column terms are cos 2 =
    // -0.4161468 and sin 2 = 0.9092974, and its row terms are 3 sin 2 and -3 cos 2.
    const char* transform;
    int columns, rows;
  } cases[] = {
      {"100, 1.5, 0, 200, 0, -1.5", 20, 10},
      {"0, 0.25, 0, 50, 0, -4", 7, 13},
      {"1000, 1.9106677, 0.5910404, 2000, 0.5910404, -1.9106677", 30, 20},
      {"-50, -0.4161468, 2.7278923, 75, 0.9092974, 1.2484405", 16, 9},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    dir.write("in.vrt", "<VRTDataset rasterXSize=\"" + std::to_string(c.columns) +
                            "\" rasterYSize=\"" + std::to_string(c.rows) + "\"><GeoTransform>" +
                            c.transform +
                            "</GeoTransform><VRTRasterBand dataType=\"Byte\" band=\"1\"/>"
                            "</VRTDataset>");
    // TFW=YES makes GDAL put a world file beside the image, and that file is what the correlation
    // reads.
    run("gdal_translate -q -of GTiff -co TFW=YES '" + dir.file("in.vrt") + "' '" +
        dir.file("out.tif") + "'");
    ASSERT_TRUE(dir.exists("out.tfw")) << c.transform;
    FormatCodecWorldCorrelation w(nullptr, pathSpecifier(dir.file("out.tif")), nullptr);
    // The row count must be known before the read, which turns the upper-left pixel centre into
    // the lower-left origin.
    w.setImageSize(c.rows, c.columns);
    w.read();
    ASSERT_TRUE(w.isValid()) << c.transform;
    expectSameCorners(cornersOf(w, c.rows, c.columns), gdalCorners(dir.file("out.tif"), c.rows, c.columns), 0, 0,
                      c.transform);
  }
}

TEST(WorldFileGdal, TabFilesAgreeWithGdalUpToHalfAPixel) {
  ASSERT_TRUE(OutsideTools::have("gdalinfo")) << "gdal-bin is needed (scripts/build installs it)";
  // GDAL takes .tab pixel coordinates as pixel corners, this reader as pixel
  // centres, so GDAL's corners lie half a pixel inwards: (0.5 / rx, 0.5 / ry).
  const struct {
    const char* points;
    int columns, rows;
    // Pixels per world unit on each axis. In the second case 40 pixels span 20 units, giving 2,
    // and 20 pixels span -40 units, giving -0.5.
    double rx, ry;
  } cases[] = {
      {"(1000,2000) (0,0) Label \"1\",\n(1200,1800) (200,200) Label \"2\",\n"
       "(1200,2000) (200,0) Label \"3\"\n",
       200, 200, 1, -1},
      {"(500,100) (0,0) Label \"1\",\n(520,60) (40,20) Label \"2\",\n"
       "(540,100) (80,0) Label \"3\"\n",
       80, 40, 2, -0.5},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    createBlankTiff(dir.file("map.tif"), c.columns, c.rows);
    dir.write("map.tab", std::string("!table\n!version 300\n!charset WindowsLatin1\n\n"
                                     "Definition Table\n  File \"map.tif\"\n  Type \"RASTER\"\n") +
                             c.points + "  CoordSys NonEarth Units \"m\"\n  Units \"m\"\n");
    FormatCodecTabCorrelation t(nullptr, pathSpecifier(dir.file("map.tif")), nullptr);
    t.setImageSize(c.rows, c.columns);
    t.read();
    ASSERT_TRUE(t.isValid());
    // For the second case the shift is 0.25 and -1: this reader's lower-left corner (499.75, 21)
    // becomes GDAL's (500, 20).
    expectSameCorners(cornersOf(t, c.rows, c.columns), gdalCorners(dir.file("map.tif"), c.rows, c.columns),
                      0.5 / c.rx, 0.5 / c.ry, c.points);
  }
}

}  // namespace
