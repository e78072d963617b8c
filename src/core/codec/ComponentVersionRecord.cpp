#include "oxel/ComponentVersionRecord.h"

#include <climits>
#include <cstring>

namespace {

// The decimal number at p, as atoi reads it (leading blanks, an optional
// sign, digits), saturated to the int32 range; 0 when there is none.
std::int32_t readDecimal(const char* p) {
  if (!p) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<std::int32_t>(value);
}

// The text after the next comma at or after p; null when there is none.
const char* afterNextComma(const char* p) {
  if (!p) return nullptr;
  const char* comma = std::strchr(p, ',');
  return comma ? comma + 1 : nullptr;
}

// Reads the five numbers: the first at p, each further one after the next comma.
ComponentVersion readFields(const char* p) {
  ComponentVersion v;
  std::int32_t* fields[] = {&v.apiMajor, &v.apiMinor, &v.major, &v.minor, &v.build};
  for (std::size_t i = 0; i < 5 && p; ++i) {
    if (i > 0) p = afterNextComma(p);
    *fields[i] = readDecimal(p);
  }
  return v;
}

}  // namespace

ComponentVersionRecord::ComponentVersionRecord(const char* text) : text_(text) {}

const char* ComponentVersionRecord::getText() const { return text_; }

ComponentVersion ComponentVersionRecord::parse() const {
  // The leading empty field: the first number follows the first comma.
  return readFields(afterNextComma(text_));
}

ComponentVersion ComponentVersionRecord::parseFromFirstDigit() const {
  if (!text_) return {};
  const char* p = std::strpbrk(text_, "0123456789");
  return p ? readFields(p) : ComponentVersion{};
}
