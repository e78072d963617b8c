#pragma once

#include <string>
#include <vector>

#include "oxel/Export.h"

// Comma-separated coordinate-system tables named by UTF-16 file names. A
// table's file name comes only from the file-name hook; without one every
// table lookup fails. Tables stay loaded until gtCSVDeaccess closes them.
// The state is process-wide and unlocked: the library calls these under the
// GeoTIFF lock; hosts must not call them concurrently. C++ linkage keeps them
// apart from libgeotiff's C functions.
namespace GeoTiffCsv {

using CsvFileNameHook = const char16_t* (*)(const char16_t* tableName);
using Fields = std::vector<std::string>;

// Key comparisons.
enum Criteria : int { CriteriaExact = 0, CriteriaApproximate = 1, CriteriaInteger = 2 };

// The value of gtCSVDeaccess that closes every table.
inline const char16_t* const kAllTables = reinterpret_cast<const char16_t*>(1);

OXEL_API CsvFileNameHook gtSetCSVFilenameHook(CsvFileNameHook hook);
// The hook's answer, or null without a hook.
OXEL_API const char16_t* gtCSVFilename(const char16_t* tableName);
// The folder setting, a '/' unless it ends in '/' or '\', and the table name
// (at most 1024 units); empty without a folder. Valid until the next call.
OXEL_API const char16_t* geoTiffCsvFileName(const char16_t* tableName);

// The fields of the first record whose key field matches, or null.
OXEL_API const Fields* gtCSVScanFile(const char16_t* name, int keyField, const char* value,
                                     int criteria);
// Index of a header field, ignoring case; -1 when absent.
OXEL_API int gtCSVGetFileFieldId(const char16_t* name, const char* fieldName);
OXEL_API const Fields* gtCSVScanFileByName(const char16_t* name, const char* keyFieldName,
                                           const char* value, int criteria);
// The target field of the matching record; an empty text on any failure.
OXEL_API const char* gtCSVGetField(const char16_t* name, const char* keyFieldName,
                                   const char* keyValue, int criteria, const char* targetField);
// Closes one table (names compared ignoring case), or all for kAllTables.
OXEL_API void gtCSVDeaccess(const char16_t* name);

// Splits one record of CSV text: commas, double-quoted fields with ""
// escapes and quoted line breaks. Answers the position after the record.
std::size_t parseCsvRecord(const std::string& text, std::size_t from, Fields& out);
// Open tables (for tests).
int openTableCount();

}  // namespace GeoTiffCsv
