#include "codecs/native/georef/RecordLayouts.h"

#include <algorithm>
#include <cstdint>

const char* const recordLayouts[kRecordLayoutCount] = {
    "",                                // 0
    "",                                // 1
    "ssss(2d2ddssssssl144c)",          // 2: raster header record, 208 bytes
    "ssss256l",                        // 3: strip table, 1032 bytes
    "2d2ddssssssl144c",                // 4: image reference record, 200 bytes
    "2cs4c20d",                        // 5: raster edit record, 168 bytes
    "ssss(2d2d2d2dddsscc144c16c2c)",   // 6: 256 bytes
    "",                                // 7
    "ssss(2d2ddssssssl144c)",          // 8: 208 bytes
    "",                                // 9
    "ssss(2d2ddssssssl144c)",          // 10: 208 bytes
    "",                                // 11
    "s256c",                           // 12: 258 bytes
    "ss256l",                          // 13: 1028 bytes
    "ssss(ddddddsssssss50c144c)",      // 14: 264 bytes
    "s6cl4cd32c32c",                   // 15: 88 bytes
    "",                                // 16
    "",                                // 17
    "ddddddsssssss50c144c",            // 18: 256 bytes
    "s256c256c256c",                   // 19: 770 bytes
};

namespace {

// Counts larger than any record are cut here; the walk stops at the record's
// end long before.
constexpr std::size_t kMaxCount = 1u << 20;

// Reads the optional decimal count before a letter (1 when there is none).
std::size_t readCount(const char*& p) {
  if (*p < '0' || *p > '9') return 1;
  std::size_t n = 0;
  while (*p >= '0' && *p <= '9') {
    n = std::min(kMaxCount, n * 10 + static_cast<std::size_t>(*p - '0'));
    ++p;
  }
  return n;
}

// The position of the ')' that closes the part starting at p, or null.
const char* matchingParenthesis(const char* p) {
  int depth = 0;
  for (; *p; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') {
      if (depth == 0) return p;
      --depth;
    }
  }
  return nullptr;
}

void reverse(std::uint8_t* p, std::size_t width) { std::reverse(p, p + width); }

// The walk itself; swap false only measures.
const char* walk(const char* layout, std::uint8_t*& cursor, const std::uint8_t* end, bool swap,
                 int depth) {
  if (depth > 16) return nullptr;
  const char* p = layout;
  while (true) {
    if (*p == '\0' || *p == ')') return p;
    const std::size_t n = readCount(p);
    const char letter = *p;
    std::size_t width = 0;
    switch (letter) {
      case 'c': width = 1; break;
      case 's': width = 2; break;
      case 'l': width = 4; break;
      case 'd': width = 8; break;
      case '(': {
        const char* close = matchingParenthesis(p + 1);
        if (!close) return nullptr;
        for (std::size_t i = 0; i < n; ++i) {
          const char* stop = walk(p + 1, cursor, end, swap, depth + 1);
          if (stop != close) return nullptr;
        }
        p = close + 1;
        continue;
      }
      default:
        return nullptr;
    }
    ++p;
    for (std::size_t i = 0; i < n; ++i) {
      if (static_cast<std::size_t>(end - cursor) < width) return nullptr;
      if (swap && width > 1) reverse(cursor, width);
      cursor += width;
    }
  }
}

}  // namespace

const char* swapByLayout(const char* layout, std::uint8_t*& cursor, const std::uint8_t* end) {
  if (!layout || !cursor || !end || cursor > end) return nullptr;
  return walk(layout, cursor, end, true, 0);
}

bool swapRecordByLayout(std::uint8_t* record, std::size_t recordBytes, int layoutNumber) {
  if (layoutNumber < 0 || layoutNumber >= kRecordLayoutCount) return true;
  if (!record) return false;
  std::uint8_t* cursor = record;
  const char* stop = swapByLayout(recordLayouts[layoutNumber], cursor, record + recordBytes);
  return stop != nullptr && *stop == '\0';
}
