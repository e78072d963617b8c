#pragma once

// Text chunks (tEXt, zTXt) hold Latin-1; the library's texts are UTF-16.

#include <cstddef>
#include <string>

#include "oxel/StringBuffer.h"

// The text in Latin-1: UTF-16 and UTF-8 texts by character ('?' for
// characters above U+00FF), 8-bit texts byte for byte; up to the terminator.
std::string latin1OfText(const Oxel::StringBuffer& text);

// A UTF-16 text (with its terminator) of at most maxCharacters of the
// Latin-1 bytes, up to the first zero byte.
Oxel::StringBuffer textOfLatin1(const char* bytes, std::size_t length, std::size_t maxCharacters);
