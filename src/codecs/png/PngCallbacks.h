#pragma once

// libpng glue: the error bridge, the silent warning function and the I/O
// callbacks over the library's data streams and stdio files.
//
// libpng's error function must not return, and a C++ exception must not
// unwind through libpng's C frames. So every libpng call sequence runs
// through pngGuarded, whose frame does the setjmp; throwCorruptImageFile
// records the message and jumps back there; the caller then throws in C++.
// The lambdas given to pngGuarded hold nothing with a destructor.

#include <png.h>

#include <csetjmp>

#include "codecs/common/CodecErrorText.h"

// What a libpng structure's error pointer points at.
struct PngErrorContext {
  CodecErrorText error;
  // An I/O callback failed (a refused or short write, a failed read).
  bool ioFailed = false;
};

// The error function: records the message in the structure's
// PngErrorContext and jumps to the last pngGuarded frame. Never returns.
[[noreturn]] void throwCorruptImageFile(png_structp png, png_const_charp message);
// The warning function: warnings are ignored.
void pngSilentWarning(png_structp png, png_const_charp message);

// Read function over the Oxel::DataStreamInterface of the I/O pointer. A
// short delivery zero-fills the rest and raises libpng's error, as does an
// exception of the stream (caught and deleted here first).
void pngStreamRead(png_structp png, png_bytep data, size_t length);
// Write function over the Oxel::DataStreamInterface of the I/O pointer; a
// refused write raises libpng's error with ioFailed set.
void pngStreamWrite(png_structp png, png_bytep data, size_t length);
// Write function over the FILE* of the I/O pointer; a short fwrite raises
// libpng's error with ioFailed set.
void pngFileWrite(png_structp png, png_bytep data, size_t length);
// The flush function: nothing to do (the writer flushes and checks at the end).
void pngFlush(png_structp png);

// A read structure with the error and warning functions above and an
// allocator that refuses any single block above kMaxReadAllocation: a
// chunk's claimed length is allocated before its bytes are read, so a
// hostile length would otherwise cost that much memory. Null when libpng
// cannot make one.
constexpr size_t kMaxReadAllocation = size_t{64} << 20;
png_structp createPngReadStruct(PngErrorContext* context);

// The error context a structure was made with.
PngErrorContext* pngErrorContext(png_structp png);

// Runs call() with libpng's jump buffer set here: true when it returned,
// false when libpng raised an error.
template <class Call>
bool pngGuarded(png_structp png, const Call& call) {
  if (setjmp(png_jmpbuf(png))) return false;
  call();
  return true;
}

// As pngGuarded, but a libpng error throws FormatCodecException "Corrupt
// image file" (code 8).
template <class Call>
void pngCall(png_structp png, const Call& call) {
  if (!pngGuarded(png, call)) throwCorruptImageFileException();
}
