#pragma once

// Coordinate-system lookups of the GeoTIFF reader. Without a table folder
// (no operation of the library sets one) they give the built-in answers:
// the geographic systems 4267, 4269, 4326 and 4322, their datums 6267,
// 6269, 6326 and 6322 with the ellipsoids 7008, 7019, 7030 and 7043, the
// prime meridian 8901 and the metre 9001; every other lookup fails. They
// have C++ linkage so that they never take the place of libgeotiff's own
// functions of the same names. Names are returned with gtCPLStrdup (free
// them with GTIFFreeMemory); null outputs are skipped.
namespace GeoTiffTables {

int GTIFGetPCSInfo(int code, char** name, short* projection, short* linearUnit, short* gcs);
int GTIFGetGCSInfo(int code, char** name, short* datum, short* primeMeridian, short* angularUnit);
int GTIFGetDatumInfo(int code, char** name, short* ellipsoid);
int GTIFGetEllipsoidInfo(int code, char** name, double* semiMajor, double* semiMinor);
int GTIFGetPMInfo(int code, char** name, double* offset);
int GTIFGetUOMLengthInfo(int code, char** name, double* inMetres);
int GTIFGetUOMAngleInfo(int code, char** name, double* inDegrees);

}  // namespace GeoTiffTables
