/*
 * Looks up a codec text by id and copies it into a buffer, terminator included, or stores an empty
 * 8-bit string and returns false.
 */
#include "oxel/CodecStrings.h"

#include "core/codec/CodecTextTable.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

bool loadCodecString(int id, Oxel::StringBuffer& out) {
  const char16_t* text = Oxel::findCodecText(id);
  if (!text) {
    out.setBytes(1, "", StringEncoding8Bit);
    return false;
  }
  const int units = static_cast<int>(Platform::utf16Length(text));
  out.setBytes(2 * units + 2, text, StringEncodingUtf16);
  return true;
}
