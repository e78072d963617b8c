/*
 * Builds and parses the fixed-size text header in place, with bytes_ as the only state. Setters
 * format a value and pass it to setRecord, which rewrites one whole record; getters take a view of
 * a record and parse it on each call. Bytes read from a file can therefore be placed in bytes()
 * and queried at once, with no separate parsing step.
 */
#include "codecs/native/cals/CalsHeader.h"

#include <cstring>
#include <limits>

#include "core/base/StringBufferText.h"
#include "oxel/StringBuffer.h"

namespace {

// The position is the record number minus one, so the order must match the Record enum; keyOf and
// recordOfKey both depend on it.
constexpr const char* kKeys[] = {
    "srcdocid:", "dstdocid:", "txtfilid:", "figid:",   "srcgph:", "doccls:",
    "rtype:",    "rorient:",  "rpelcnt:",  "rdensty:", "notes:",
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// NUL counts as blank, so records padded with zeros are trimmed like those padded with spaces.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// The number at the start of text, atoi-like, saturating.
std::int64_t leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // The limit is tested before multiplying, so the sum cannot overflow. At 922337203685477580 a
    // following 7 still fits exactly, while an 8 gives kMax, which further digits leave unchanged.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

CalsHeader::CalsHeader() {
  // setRecord touches only records that have a key, so this fill is what makes records 12 to 16
  // blank.
  std::memset(bytes_, ' ', sizeof bytes_);
  for (int r : kTextRecords) setRecord(r, "NONE");
  setRasterType(1);
  setOrientation(0, 270);
  setPixelCount(1, 1);
  setDensity(300);
}

const char* CalsHeader::keyOf(int record) {
  return record >= 1 && record <= kKeyCount ? kKeys[record - 1] : nullptr;
}

int CalsHeader::recordOfKey(std::string_view key) {
  for (int i = 0; i < kKeyCount; ++i)
    if (key == kKeys[i]) return i + 1;
  return 0;
}

int CalsHeader::recordOfName(const Oxel::StringBuffer& name) {
  Oxel::StringBuffer narrow;
  convertStringEncoding(name, narrow, StringEncoding8Bit);
  return recordOfKey(Oxel::narrowText(narrow));
}

bool CalsHeader::isTextRecord(int record) {
  return (record >= SourceDocument && record <= DocumentClass) || record == Notes;
}

// Meant for text records only; no check is made, and record 7 would give 1114, the density's
// description.
int CalsHeader::descriptionStringOf(int record) {
  // 1108 to 1113 for records 1 to 6, 1115 for the notes.
  return record == Notes ? 1115 : 1107 + record;
}

std::string_view CalsHeader::record(int record) const {
  if (record < 1 || record > kRecordCount) return {};
  // The view points into bytes_: it shows later changes to the record and must not outlive the
  // header.
  return {reinterpret_cast<const char*>(bytes_) + (record - 1) * kRecordBytes,
          static_cast<std::size_t>(kRecordBytes)};
}

void CalsHeader::setRecord(int record, std::string_view value) {
  const char* key = keyOf(record);
  if (!key) return;
  std::string text = std::string(key) + " ";
  text.append(value);
  // The key and its blank count towards the 128 bytes, so "srcdocid:" leaves 118 for the value.
  if (text.size() > kRecordBytes) text.resize(kRecordBytes);
  std::uint8_t* at = bytes_ + (record - 1) * kRecordBytes;
  // Blanking the record first removes the tail of a longer earlier value.
  std::memset(at, ' ', kRecordBytes);
  std::memcpy(at, text.data(), text.size());
}

std::string_view CalsHeader::textValue(int r) const {
  std::string_view text = record(r);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  text.remove_prefix(colon + 1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::int64_t CalsHeader::firstNumber(int r) const {
  const std::string_view text = record(r);
  const std::size_t colon = text.find(':');
  return colon == std::string_view::npos ? 0 : leadingNumber(text.substr(colon + 1));
}

// For "rpelcnt: 001728, 002200" firstNumber stops at the comma and gives 1728, and this gives
// 2200.
std::int64_t CalsHeader::secondNumber(int r) const {
  const std::string_view text = record(r);
  const std::size_t comma = text.find(',');
  return comma == std::string_view::npos ? 0 : leadingNumber(text.substr(comma + 1));
}

std::string CalsHeader::padded(std::int64_t value, int digits) {
  const bool negative = value < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing; the unsigned 1 then
  // restores the magnitude. The sign is not counted in digits: -5 padded to 3 becomes "-005".
  std::string text = negative ? std::to_string(-(value + 1) + 1ULL) : std::to_string(value);
  if (text.size() < static_cast<std::size_t>(digits))
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return negative ? "-" + text : text;
}

void CalsHeader::setPixelCount(std::int64_t width, std::int64_t height) {
  setRecord(PixelCount, padded(width, 6) + ", " + padded(height, 6));
}

void CalsHeader::setDensity(std::int64_t dotsPerInch) { setRecord(Density, padded(dotsPerInch, 4)); }

void CalsHeader::setOrientation(int pelPath, int lineProgression) {
  setRecord(Orientation, padded(pelPath, 3) + ", " + padded(lineProgression, 3));
}

void CalsHeader::setRasterType(int type) { setRecord(RasterType, std::to_string(type)); }
