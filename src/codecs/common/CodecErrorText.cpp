/*
 * Copies an error message into a fixed buffer without allocating, and raises the exception for
 * damaged images.
 */
#include "codecs/common/CodecErrorText.h"

#include <cstring>

#include "oxel/Exceptions.h"

void CodecErrorText::record(const char* message) noexcept {
  std::size_t n = 0;
  if (message) {
    while (n + 1 < kCapacity && message[n] != '\0') ++n;
    std::memcpy(text, message, n);
  }
  // The loop stops at 199 at most, leaving room for this terminator.
  text[n] = '\0';
  raised = true;
}

void CodecErrorText::clear() noexcept {
  text[0] = '\0';
  raised = false;
}

void throwCorruptImageFileException() {
  Oxel::raise<Oxel::FormatCodecException>("Corrupt image file", 8);
}
