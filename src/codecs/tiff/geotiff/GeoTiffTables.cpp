/*
 * Turns numeric coordinate-system codes into names, related codes and numeric values. The lookups
 * get their table's file name from tableFile and then read one column at a time through field,
 * which searches the table again for each column. Column text goes through atoi or atof, so a
 * missing record or a blank column reads as 0, and that zero is what makes a lookup fail or turn
 * to the built-in rows. The projection and ellipsoid lookups call the length-unit lookup to bring
 * their values to metres.
 */
#include "codecs/tiff/geotiff/GeoTiffTables.h"

#include <cpl_serv.h>
#include <geo_normalize.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "codecs/tiff/geotiff/GeoTiffCsv.h"
#include "platform/Utf16.h"

namespace GeoTiffTables {

namespace {

using GeoTiffCsv::CriteriaInteger;

// The caller gets its own duplicate, so text may point into a temporary std::string that ends with
// the calling statement.
void give(char** out, const char* text) {
  if (out) *out = gtCPLStrdup(text);
}

// The hook's file name of a table, copied (the hook's buffer is shared); empty
// without one.
std::u16string tableFile(const char16_t* table) {
  // From here on an empty string stands for "no table"; field and the lookups test for that
  // instead of a null pointer.
  const char16_t* name = GeoTiffCsv::gtCSVFilename(table);
  return name ? std::u16string(name) : std::u16string();
}

// Codes are searched as decimal text. The longest int, -2147483648, needs 12 bytes with its
// terminator, so 16 are enough.
std::string key(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", code);
  return text;
}

// A field of the record whose keyField is code; empty when there is none.
std::string field(const std::u16string& file, const char* keyField, int code, const char* target) {
  // An empty file name gives the same empty text as a missing record, so callers need no separate
  // test for a missing hook.
  if (file.empty()) return "";
  return GeoTiffCsv::gtCSVGetField(file.c_str(), keyField, key(code).c_str(), CriteriaInteger,
                                   target);
}

// 32767 is GeoTIFF's user-defined code. Blank, non-numeric, zero and negative text all give it,
// while "9001" gives 9001.
short shortOrUserDefined(const std::string& text) {
  const int v = std::atoi(text.c_str());
  return static_cast<short>(v < 1 ? 32767 : v);
}

// A built-in geographic system, used when the table yields no datum code for it.
struct Gcs {
  int code;
  const char* name;
  short datum;
};
// Each datum here has a row in kDatums and each ellipsoid there a row in kEllipsoids, so a chain
// such as 4326 to 6326 to 7030 resolves without tables. Keep the three arrays in step.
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

// The semi-major axis is in metres. The shape comes from inverseFlattening when that is not 0,
// otherwise from b.
struct Ellipsoid {
  int code;
  const char* name;
  double a;
  double inverseFlattening;  // 0: b is given
  double b;
};
// For 7030 the semi-minor axis is 6378137 * (1 - 1 / 298.257223563), about 6356752.314; 7008 gives
// its b directly.
constexpr Ellipsoid kEllipsoids[] = {
    {7008, "Clarke 1866", 6378206.4, 0, 6356583.8},
    {7019, "GRS 1980", 6378137.0, 298.257222101, 0},
    {7030, "WGS 84", 6378137.0, 298.257223563, 0},
    {7043, "WGS 72", 6378135.0, 298.26, 0},
};

// EPSG projection parameter codes of each EPSG method, in the seven
// positions the GeoTIFF normaliser gives them.
struct Method {
  // Compared with the record's COORD_OP_METHOD_CODE.
  int code;
  // A 0 marks a position the method does not use; it is answered as 0.0 without a search.
  int parameters[7];
};
constexpr Method kMethods[] = {
    {9801, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Lambert conic 1SP
    {9802, {8821, 8822, 8823, 8824, 0, 8826, 8827}},  // Lambert conic 2SP
    {9803, {8821, 8822, 8823, 8824, 0, 8826, 8827}},  // Lambert conic 2SP Belgium
    {9804, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Mercator 1SP
    {9805, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Mercator 2SP
    {9806, {8801, 8802, 0, 0, 0, 8806, 8807}},        // Cassini-Soldner
    {9807, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Transverse Mercator
    {9808, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Transverse Mercator south oriented
    {9809, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Oblique stereographic
    {9810, {8801, 8802, 0, 0, 8805, 8806, 8807}},     // Polar stereographic
    {9811, {8801, 8802, 0, 0, 0, 8806, 8807}},        // New Zealand map grid
    {9812, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},  // Hotine oblique Mercator
    {9813, {8811, 8812, 8813, 0, 8815, 8816, 8817}},  // Laborde oblique Mercator
    {9815, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},  // Oblique Mercator
};

// The value of a parameter that the record does not carry: 1 for the scale factors, 90 degrees for
// the rectified-grid angle 8814, and 0 for the rest, including the unused code 0.
double defaultParameter(int code) {
  switch (code) {
    case 8805: case 8815: case 8819: return 1.0;
    case 8814: return 90.0;
    default: return 0.0;
  }
}

}  // namespace

int GTIFGetPCSInfo(int code, char** name, short* projection, short* linearUnit, short* gcs) {
  const std::u16string file = tableFile(u"pcs.csv");
  if (file.empty()) return 0;
  const GeoTiffCsv::Fields* record =
      GeoTiffCsv::gtCSVScanFileByName(file.c_str(), "COORD_REF_SYS_CODE", key(code).c_str(),
                                      CriteriaInteger);
  // Only the record's presence matters here. Without this test a missing record would look like
  // one with blank columns and succeed with every code set to 32767.
  if (!record) return 0;
  if (name) give(name, field(file, "COORD_REF_SYS_CODE", code, "COORD_REF_SYS_NAME").c_str());
  if (linearUnit) *linearUnit = shortOrUserDefined(field(file, "COORD_REF_SYS_CODE", code, "UOM_CODE"));
  if (projection)
    *projection = shortOrUserDefined(field(file, "COORD_REF_SYS_CODE", code, "COORD_OP_CODE"));
  if (gcs)
    *gcs = shortOrUserDefined(field(file, "COORD_REF_SYS_CODE", code, "SOURCE_GEOGCRS_CODE"));
  return 1;
}

int GTIFGetGCSInfo(int code, char** name, short* datum, short* primeMeridian,
                   short* angularUnit) {
  // The table is asked first, and a positive datum code there settles the matter: the built-in
  // rows are then not consulted, even if the record fails the test below.
  const std::u16string file = tableFile(u"gcs.csv");
  const int datumCode = std::atoi(field(file, "COORD_REF_SYS_CODE", code, "DATUM_CODE").c_str());
  if (datumCode > 0) {
    // Greenwich stands in when the caller does not want the meridian, so that its column is not
    // read and cannot fail the lookup.
    int pm = 8901;
    if (primeMeridian)
      pm = std::atoi(field(file, "COORD_REF_SYS_CODE", code, "PRIME_MERIDIAN_CODE").c_str());
    const int unit = std::atoi(field(file, "COORD_REF_SYS_CODE", code, "UOM_CODE").c_str());
    // Tested before any output is written, so an incomplete record leaves the caller's variables
    // as they were.
    if (pm <= 0 || unit <= 0) return 0;
    if (datum) *datum = static_cast<short>(datumCode);
    if (primeMeridian) *primeMeridian = static_cast<short>(pm);
    if (angularUnit) *angularUnit = static_cast<short>(unit);
    give(name, field(file, "COORD_REF_SYS_CODE", code, "COORD_REF_SYS_NAME").c_str());
    return 1;
  }
  for (const Gcs& g : kGcs) {
    if (g.code != code) continue;
    give(name, g.name);
    if (datum) *datum = g.datum;
    // GTIFGetPMInfo answers 8901 and GTIFGetUOMAngleInfo answers 9108 without a table, so both
    // codes can be followed up.
    if (primeMeridian) *primeMeridian = 8901;
    if (angularUnit) *angularUnit = 9108;
    return 1;
  }
  return 0;
}

int GTIFGetPMInfo(int code, char** name, double* longitude) {
  if (code == 8901) {
    give(name, "Greenwich");
    if (longitude) *longitude = 0.0;
    return 1;
  }
  const std::u16string file = tableFile(u"prime_meridian.csv");
  const int unit = std::atoi(field(file, "PRIME_MERIDIAN_CODE", code, "UOM_CODE").c_str());
  // The unit tells how the longitude is written, so a record without a positive unit code cannot
  // be read. A missing table or record ends here too.
  if (unit <= 0) return 0;
  // The longitude stays text because some angle units pack degrees, minutes and seconds into the
  // digits: in unit 9110, "2.2014025" means 2 degrees 20 minutes 14.025 seconds, about 2.33723.
  if (longitude)
    *longitude = GTIFAngleStringToDD(
        field(file, "PRIME_MERIDIAN_CODE", code, "GREENWICH_LONGITUDE").c_str(), unit);
  give(name, field(file, "PRIME_MERIDIAN_CODE", code, "PRIME_MERIDIAN_NAME").c_str());
  return 1;
}

int GTIFGetDatumInfo(int code, char** name, short* ellipsoid) {
  std::u16string file = tableFile(u"datum.csv");
  if (!file.empty()) {
    const std::string path = Platform::toUtf8(file);
    // The file is opened only to learn whether it can be read, and closed at once. When it cannot,
    // the other table name is tried.
    if (std::FILE* probe = std::fopen(path.c_str(), "rbe")) std::fclose(probe);
    else file = tableFile(u"gdal_datum.csv");
  }
  if (!file.empty()) {
    const int e = std::atoi(field(file, "DATUM_CODE", code, "ELLIPSOID_CODE").c_str());
    if (ellipsoid) *ellipsoid = static_cast<short>(e);
    // A code of 0 or less means no usable record; the search then goes on to the built-in rows,
    // which set the ellipsoid anew.
    if (e > 0) {
      give(name, field(file, "DATUM_CODE", code, "DATUM_NAME").c_str());
      return 1;
    }
  }
  for (const Datum& d : kDatums) {
    if (d.code != code) continue;
    give(name, d.name);
    if (ellipsoid) *ellipsoid = d.ellipsoid;
    return 1;
  }
  return 0;
}

int GTIFGetUOMLengthInfo(int code, char** name, double* inMetres) {
  // The metre needs no table, which also lets the callers that scale by a unit work with metre
  // values when no hook is set.
  if (code == 9001) {
    give(name, "metre");
    if (inMetres) *inMetres = 1.0;
    return 1;
  }
  const std::u16string file = tableFile(u"unit_of_measure.csv");
  // Looking for the record first separates an unknown unit, which fails, from a known one without
  // factors, which succeeds with 0.0.
  if (file.empty() || !GeoTiffCsv::gtCSVScanFileByName(file.c_str(), "UOM_CODE",
                                                       key(code).c_str(), CriteriaInteger))
    return 0;
  give(name, field(file, "UOM_CODE", code, "UNIT_OF_MEAS_NAME").c_str());
  if (inMetres) {
    // A unit is FACTOR_B / FACTOR_C metres: factors 12 and 39.37 give about 0.3048006. A FACTOR_C
    // of 0 or less gives 0.0 instead of a division.
    const double b = std::atof(field(file, "UOM_CODE", code, "FACTOR_B").c_str());
    const double c = std::atof(field(file, "UOM_CODE", code, "FACTOR_C").c_str());
    *inMetres = c > 0 ? b / c : 0.0;
  }
  return 1;
}

int GTIFGetUOMAngleInfo(int code, char** name, double* inDegrees) {
  switch (code) {
    case 9102: case 9107: case 9108: case 9110: case 9122:
      give(name, "degree");
      if (inDegrees) *inDegrees = 1.0;
      return 1;
    default:
      break;
  }
  const std::u16string file = tableFile(u"unit_of_measure.csv");
  give(name, field(file, "UOM_CODE", code, "UNIT_OF_MEAS_NAME").c_str());
  if (inDegrees) {
    // The ratio is in radians, hence the step to degrees: factors 3.14159265 and 200 give 0.9. A
    // FACTOR_C of 0 gives 1.0.
    const double b = std::atof(field(file, "UOM_CODE", code, "FACTOR_B").c_str());
    const double c = std::atof(field(file, "UOM_CODE", code, "FACTOR_C").c_str());
    *inDegrees = c != 0 ? b / c * 180.0 / std::numbers::pi : 1.0;
  }
  return 1;
}

// The record lists up to seven parameters in numbered columns, in whatever order; this sorts them
// by parameter code into the fixed positions of the method's row.
int GTIFGetProjTRFInfo(int code, char** name, short* method, double* parameters) {
  const std::u16string file = tableFile(u"projop_wparm.csv");
  const int methodCode =
      std::atoi(field(file, "COORD_OP_CODE", code, "COORD_OP_METHOD_CODE").c_str());
  // 0 covers a missing table, a missing record and a blank method alike; no output has been
  // written yet.
  if (methodCode == 0) return 0;
  const Method* m = nullptr;
  // A method without a row leaves m null. The lookup still succeeds with its name and method code,
  // but all seven parameters are 0.0.
  for (const Method& candidate : kMethods)
    if (candidate.code == methodCode) m = &candidate;
  if (parameters) {
    for (int i = 0; i < 7; ++i) {
      const int p = m ? m->parameters[i] : 0;
      // Set before the search, so a parameter that no column carries keeps its default.
      parameters[i] = defaultParameter(p);
      if (p == 0) continue;
      for (int n = 1; n <= 7; ++n) {
        const std::string suffix = std::to_string(n);
        // Method 9807 wants 8805 at index 4: if PARAMETER_CODE_3 is 8805, then PARAMETER_VALUE_3
        // and PARAMETER_UOM_3 supply parameters[4].
        if (std::atoi(field(file, "COORD_OP_CODE", code, ("PARAMETER_CODE_" + suffix).c_str()).c_str()) != p)
          continue;
        const std::string value =
            field(file, "COORD_OP_CODE", code, ("PARAMETER_VALUE_" + suffix).c_str());
        const int uom =
            std::atoi(field(file, "COORD_OP_CODE", code, ("PARAMETER_UOM_" + suffix).c_str()).c_str());
        // The unit code's range picks the conversion: 9100 to 9199 are angles and become degrees,
        // 9001 to 9099 are lengths and become metres, and other values, such as scale factors, are
        // taken as written.
        if (uom >= 9100 && uom < 9200) {
          parameters[i] = GTIFAngleStringToDD(value.c_str(), uom);
        } else if (uom >= 9001 && uom <= 9099) {
          double metres = 1.0;
          // An unknown length unit leaves the value unscaled.
          if (!GTIFGetUOMLengthInfo(uom, nullptr, &metres)) metres = 1.0;
          parameters[i] = std::atof(value.c_str()) * metres;
        } else {
          parameters[i] = std::atof(value.c_str());
        }
        // The first column with the wanted code wins.
        break;
      }
    }
  }
  give(name, field(file, "COORD_OP_CODE", code, "COORD_OP_NAME").c_str());
  if (method) *method = static_cast<short>(methodCode);
  return 1;
}

int GTIFGetEllipsoidInfo(int code, char** name, double* semiMajor, double* semiMinor) {
  const std::u16string file = tableFile(u"ellipsoid.csv");
  const double a = std::atof(field(file, "ELLIPSOID_CODE", code, "SEMI_MAJOR_AXIS").c_str());
  // An axis of 0 means that the table, the record or the value is missing, and the built-in rows
  // are tried.
  if (a != 0.0) {
    const int uom = std::atoi(field(file, "ELLIPSOID_CODE", code, "UOM_CODE").c_str());
    double metres = 1.0;
    if (!GTIFGetUOMLengthInfo(uom, nullptr, &metres)) metres = 1.0;
    double b = std::atof(field(file, "ELLIPSOID_CODE", code, "SEMI_MINOR_AXIS").c_str()) * metres;
    // Without a semi-minor axis it is derived from the inverse flattening; when that is missing
    // too, the shape is a sphere and b equals the scaled a.
    if (b == 0.0) {
      const double inverse =
          std::atof(field(file, "ELLIPSOID_CODE", code, "INV_FLATTENING").c_str());
      b = inverse != 0.0 ? (1.0 - 1.0 / inverse) * a * metres : a * metres;
    }
    if (semiMajor) *semiMajor = a * metres;
    if (semiMinor) *semiMinor = b;
    give(name, field(file, "ELLIPSOID_CODE", code, "ELLIPSOID_NAME").c_str());
    return 1;
  }
  for (const Ellipsoid& e : kEllipsoids) {
    if (e.code != code) continue;
    give(name, e.name);
    if (semiMajor) *semiMajor = e.a;
    if (semiMinor) *semiMinor = e.inverseFlattening != 0 ? e.a * (1.0 - 1.0 / e.inverseFlattening) : e.b;
    return 1;
  }
  return 0;
}

}  // namespace GeoTiffTables
