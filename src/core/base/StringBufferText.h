#pragma once

#include <cstring>
#include <string_view>

#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace Oxel {

// Text of an 8-bit, UTF-8 or multibyte buffer up to its first terminator,
// never past its byte length; empty for a buffer without bytes.
inline std::string_view narrowText(const StringBuffer& b) {
  const auto* p = static_cast<const char*>(b.getData());
  if (!p || b.getLength() <= 0) return {};
  const auto n = static_cast<std::size_t>(b.getLength());
  const void* nul = std::memchr(p, 0, n);
  return {p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : n};
}

// Text of a 16-bit buffer up to its first terminator, never past its byte
// length; empty for a buffer without a whole unit.
inline std::u16string_view wideText(const StringBuffer& b) {
  const auto* p = static_cast<const char16_t*>(b.getData());
  if (!p || b.getLength() < 2) return {};
  const auto units = static_cast<std::size_t>(b.getLength()) / 2;
  return {p, Platform::utf16Length(p, units)};
}

}  // namespace Oxel
