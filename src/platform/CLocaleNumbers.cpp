#include "platform/CLocaleNumbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>

namespace Platform {
namespace {

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

bool scanDouble(const char* text, double& value, const char** end) {
  if (!text) return false;
  const locale_t locale = cLocale();
  if (!locale) return false;
  char* stop = nullptr;
  const int savedErrno = errno;
  const double v = strtod_l(text, &stop, locale);
  errno = savedErrno;
  if (stop == text) return false;
  value = v;
  if (end) *end = stop;
  return true;
}

bool scanLong(const char* text, std::int64_t& value, const char** end) {
  if (!text) return false;
  const locale_t locale = cLocale();
  if (!locale) return false;
  char* stop = nullptr;
  const int savedErrno = errno;
  const long long v = strtoll_l(text, &stop, 10, locale);
  errno = savedErrno;
  if (stop == text) return false;
  value = static_cast<std::int64_t>(v);
  if (end) *end = stop;
  return true;
}

std::string formatFixed(double value, int width, int precision) {
  // Fixed notation of a double holds at most 309 integer digits.
  char digits[400];
  std::string text;
  if (std::isnan(value)) {
    text = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    const auto result = std::to_chars(digits, digits + sizeof digits, value,
                                      std::chars_format::fixed, precision);
    text.assign(digits, result.ptr);
  }
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace Platform
