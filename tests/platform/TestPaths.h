#pragma once

#include <string>

#include "oxel/FileSpecifier.h"
#include "platform/Utf16.h"

// A path specifier with a UTF-16 name, as the library passes file names.
inline Oxel::FileSpecifier widePath(const std::string& utf8) {
  const std::u16string wide = Platform::toUtf16(utf8);
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
}
