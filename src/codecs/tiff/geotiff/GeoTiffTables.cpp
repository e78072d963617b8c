#include "codecs/tiff/geotiff/GeoTiffTables.h"

#include <cpl_serv.h>

namespace GeoTiffTables {

namespace {

void give(char** out, const char* text) {
  if (out) *out = gtCPLStrdup(text);
}

struct Gcs {
  int code;
  const char* name;
  short datum;
};
constexpr Gcs kGcs[] = {{4267, "NAD27", 6267}, {4269, "NAD83", 6269}, {4326, "WGS 84", 6326},
                        {4322, "WGS 72", 6322}};

struct Datum {
  int code;
  const char* name;
  short ellipsoid;
};
constexpr Datum kDatums[] = {{6267, "North American Datum 1927", 7008},
                             {6269, "North American Datum 1983", 7019},
                             {6326, "World Geodetic System 1984", 7030},
                             {6322, "World Geodetic System 1972", 7043}};

struct Ellipsoid {
  int code;
  const char* name;
  double a, b;
};
constexpr Ellipsoid kEllipsoids[] = {
    {7008, "Clarke 1866", 6378206.4, 6356583.8},
    {7019, "GRS 1980", 6378137.0, 6356752.314140356},
    {7030, "WGS 84", 6378137.0, 6356752.314245179},
    {7043, "WGS 72", 6378135.0, 6356750.520016094},
};

}  // namespace

int GTIFGetPCSInfo(int, char**, short*, short*, short*) { return 0; }

int GTIFGetGCSInfo(int code, char** name, short* datum, short* primeMeridian,
                   short* angularUnit) {
  for (const Gcs& g : kGcs) {
    if (g.code != code) continue;
    give(name, g.name);
    if (datum) *datum = g.datum;
    if (primeMeridian) *primeMeridian = 8901;
    if (angularUnit) *angularUnit = 9108;
    return 1;
  }
  return 0;
}

int GTIFGetDatumInfo(int code, char** name, short* ellipsoid) {
  for (const Datum& d : kDatums) {
    if (d.code != code) continue;
    give(name, d.name);
    if (ellipsoid) *ellipsoid = d.ellipsoid;
    return 1;
  }
  return 0;
}

int GTIFGetEllipsoidInfo(int code, char** name, double* semiMajor, double* semiMinor) {
  for (const Ellipsoid& e : kEllipsoids) {
    if (e.code != code) continue;
    give(name, e.name);
    if (semiMajor) *semiMajor = e.a;
    if (semiMinor) *semiMinor = e.b;
    return 1;
  }
  return 0;
}

int GTIFGetPMInfo(int code, char** name, double* offset) {
  if (code != 8901) return 0;
  give(name, "Greenwich");
  if (offset) *offset = 0.0;
  return 1;
}

int GTIFGetUOMLengthInfo(int code, char** name, double* inMetres) {
  if (code != 9001) return 0;
  give(name, "metre");
  if (inMetres) *inMetres = 1.0;
  return 1;
}

int GTIFGetUOMAngleInfo(int, char**, double*) { return 0; }

}  // namespace GeoTiffTables
