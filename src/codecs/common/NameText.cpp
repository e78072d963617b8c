/*
 * Chooses the reading by the buffer's encoding: the two UTF-16 kinds are taken as they are, the
 * rest is converted, so callers handle one form.
 */
#include "codecs/common/NameText.h"

#include "core/base/StringBufferText.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

std::u16string nameText(const Oxel::StringBuffer& name) {
  if (name.getEncoding() == StringEncodingUtf16 || name.getEncoding() == StringEncodingUtf16Raw)
    return std::u16string(Oxel::wideText(name));
  return Platform::utf8ToUtf16(Oxel::narrowText(name));
}
