#pragma once

// UTF-8 <-> UTF-16 transcoding on char16_t, independent of the process locale.
// Malformed input never fails: invalid UTF-8 sequences, overlong forms,
// encoded surrogates and lone UTF-16 surrogates each become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

// Number of 16-bit units in a NUL-terminated UTF-16 text (the terminator not counted).
std::size_t utf16Length(const char16_t* text);

// Bounded form: stops at the first NUL or after maxUnits units.
std::size_t utf16Length(const char16_t* text, std::size_t maxUnits);

// Exact output sizes, without terminator.
std::size_t utf16UnitsForUtf8(std::string_view utf8);
std::size_t utf8BytesForUtf16(std::u16string_view utf16);

// Converted text, without terminator.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Whether a NUL-terminated UTF-16 text holds a high surrogate not followed by
// a low one (also at the end) or a low surrogate without a high one before it.
bool hasLoneSurrogate(const char16_t* text);

// Convenience for literals and file names.
inline std::u16string toUtf16(std::string_view utf8) { return utf8ToUtf16(utf8); }
inline std::string toUtf8(std::u16string_view utf16) { return utf16ToUtf8(utf16); }

}  // namespace Platform
