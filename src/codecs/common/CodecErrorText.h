#pragma once

// The C-side half of an error bridge for the C image libraries (libpng,
// libjpeg). Their error callbacks must not return and no C++ exception may
// unwind through their frames, so a callback records the library's message
// here and jumps back (longjmp) to the frame that started the library call;
// that frame, back in C++, throws the library's exception.

#include <cstddef>

struct CodecErrorText {
  static constexpr std::size_t kCapacity = 200;

  char text[kCapacity] = {};
  bool raised = false;

  // Keeps the first kCapacity - 1 bytes of message (null: an empty text) and
  // marks the error raised. Never throws; safe inside a C callback.
  void record(const char* message) noexcept;
  void clear() noexcept;
};

// Throws FormatCodecException "Corrupt image file" (code 8): what a decoder
// error turns into once the library's frames are left, and what the native
// decoders raise for damaged data.
[[noreturn]] void throwCorruptImageFileException();
