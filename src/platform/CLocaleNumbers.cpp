#include "platform/CLocaleNumbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace Platform {
namespace {

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// printf's fixed notation in the C locale, in a buffer of the size it asks for.
std::string formatWithSnprintf(double value, int precision) {
  const locale_t locale = cLocale();
  const locale_t previous = locale ? uselocale(locale) : static_cast<locale_t>(nullptr);
  std::string text;
  const int needed = std::snprintf(nullptr, 0, "%.*f", precision, value);
  if (needed > 0) {
    text.resize(static_cast<std::size_t>(needed) + 1);
    std::snprintf(text.data(), text.size(), "%.*f", precision, value);
    text.resize(static_cast<std::size_t>(needed));
  }
  if (previous) uselocale(previous);
  return text;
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
  // As printf does, a negative precision means the default of 6.
  if (precision < 0) precision = 6;
  // The exact decimal expansion of a double ends at most 1074 places after
  // the point: further places are zeros, appended rather than formatted.
  constexpr int kExactPlaces = 1074;
  const int formatted = precision < kExactPlaces ? precision : kExactPlaces;
  std::string text;
  if (std::isnan(value)) {
    text = std::signbit(value) ? "-nan" : "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    // Sign, at most 309 integer digits, the point and the places.
    std::string digits(static_cast<std::size_t>(312 + formatted), '\0');
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, formatted);
    if (result.ec == std::errc()) {
      text.assign(digits.data(), result.ptr);
    } else {
      text = formatWithSnprintf(value, formatted);
    }
    text.append(static_cast<std::size_t>(precision - formatted), '0');
  }
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace Platform
