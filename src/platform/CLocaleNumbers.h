#pragma once

// Number conversions of the C run-time's scanf and printf families, always in
// the "C" locale whatever locale the host process has set.

#include <cstdint>
#include <string>

namespace Platform {

// As a "%lf" conversion: skips leading white space, then reads the longest
// floating-point number. On success *end points past it.
bool scanDouble(const char* text, double& value, const char** end);

// As a "%ld" conversion of a 64-bit long: leading white space, an optional
// sign and decimal digits. Values beyond the 64-bit range saturate.
bool scanLong(const char* text, std::int64_t& value, const char** end);

// As printf's "%W.Plf": fixed notation with P digits after the point, right
// aligned in a field of at least W characters.
std::string formatFixed(double value, int width, int precision);

}  // namespace Platform
