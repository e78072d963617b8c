#include "core/codec/CodecTextTable.h"

#include <cstddef>

namespace Oxel {

namespace {

struct CodecText {
  int id;
  const char16_t* text;
};

// Sorted by id. Empty: no resource module is configured in this library.
constexpr CodecText kTexts[] = {{0, nullptr}};

}  // namespace

const char16_t* findCodecText(int id) {
  for (const CodecText& t : kTexts)
    if (t.text && t.id == id) return t.text;
  return nullptr;
}

}  // namespace Oxel
