#pragma once

#include "oxel/Export.h"

// Coordinate-system lookups over the tables of GeoTiffCsv ("pcs.csv",
// "gcs.csv", "prime_meridian.csv", "datum.csv" or "gdal_datum.csv",
// "unit_of_measure.csv", "projop_wparm.csv", "ellipsoid.csv"). Without a
// table file-name hook they give the built-in answers: the geographic
// systems 4267, 4269, 4326 and 4322, their datums 6267, 6269, 6326 and 6322,
// the ellipsoids 7008, 7019, 7030 and 7043, the prime meridian 8901, the
// metre 9001 and the degree codes; every other lookup fails. They have C++
// linkage so that they never take the place of libgeotiff's own functions of
// the same names. Names are returned with gtCPLStrdup (free them with
// GTIFFreeMemory); null outputs are skipped. Answers 1 when found, else 0.
namespace GeoTiffTables {

OXEL_API int GTIFGetPCSInfo(int code, char** name, short* projection, short* linearUnit, short* gcs);
OXEL_API int GTIFGetGCSInfo(int code, char** name, short* datum, short* primeMeridian, short* angularUnit);
OXEL_API int GTIFGetDatumInfo(int code, char** name, short* ellipsoid);
OXEL_API int GTIFGetEllipsoidInfo(int code, char** name, double* semiMajor, double* semiMinor);
OXEL_API int GTIFGetPMInfo(int code, char** name, double* offset);
OXEL_API int GTIFGetUOMLengthInfo(int code, char** name, double* inMetres);
OXEL_API int GTIFGetUOMAngleInfo(int code, char** name, double* inDegrees);

// parameters: seven values in the positions of the method's parameters.
OXEL_API int GTIFGetProjTRFInfo(int code, char** name, short* method, double* parameters);

}  // namespace GeoTiffTables
