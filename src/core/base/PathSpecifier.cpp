/*
 * Builds a path specifier from UTF-8 text by converting it to UTF-16.
 */
#include "core/base/PathSpecifier.h"

#include <string>

#include "oxel/StringBuffer.h"

namespace Oxel {

FileSpecifier pathSpecifierFromUtf8(std::string_view utf8) {
  const std::string text(utf8);
  // The extra byte takes the terminator through the conversion.
  const StringBuffer narrow(static_cast<int>(text.size() + 1), text.c_str(), StringEncodingUtf8);
  StringBuffer wide;
  convertStringEncoding(narrow, wide, StringEncodingUtf16);
  // If the conversion gave no UTF-16, the name becomes a lone terminator, an empty path.
  if (wide.getEncoding() != StringEncodingUtf16) {
    const char16_t terminator = 0;
    wide.setBytes(2, &terminator, StringEncodingUtf16);
  }
  return FileSpecifier(wide, FileSpecifierPath);
}

}  // namespace Oxel
