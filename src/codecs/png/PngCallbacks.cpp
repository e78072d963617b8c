/*
 * Carries libpng's I/O, error and allocation callbacks over to the library's data streams and
 * stdio files. A callback that fails sets ioFailed in the structure's PngErrorContext and calls
 * png_error, which ends in throwCorruptImageFile and its jump to the guarded frame. Exceptions of
 * a stream are caught and deleted inside the callback and take the same path.
 */
#include "codecs/png/PngCallbacks.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

PngErrorContext* pngErrorContext(png_structp png) {
  return static_cast<PngErrorContext*>(png_get_error_ptr(png));
}

void throwCorruptImageFile(png_structp png, png_const_charp message) {
  if (PngErrorContext* context = pngErrorContext(png)) context->error.record(message);
  png_longjmp(png, 1);
}

void pngSilentWarning(png_structp, png_const_charp) {}

namespace {

[[noreturn]] void ioError(png_structp png, const char* message) {
  if (PngErrorContext* context = pngErrorContext(png)) context->ioFailed = true;
  png_error(png, message);
}

}  // namespace

void pngStreamRead(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<Oxel::DataStreamInterface*>(png_get_io_ptr(png));
  size_t got = 0;
  bool failed = stream == nullptr;
  try {
    // A stream may deliver less than asked, so the loop goes on until length bytes are in or a
    // call delivers nothing. Requests are capped at INT_MAX because read takes an int count.
    while (!failed && got < length) {
      const int ask = length - got > INT_MAX ? INT_MAX : static_cast<int>(length - got);
      int delivered = 0;
      stream->read(ask, data + got, &delivered);
      if (delivered <= 0) break;
      // Clamped to the request, so got cannot pass length and length - got cannot wrap.
      got += delivered > ask ? static_cast<size_t>(ask) : static_cast<size_t>(delivered);
    }
  } catch (Oxel::OXELException* e) {
    delete e;
    failed = true;
  } catch (...) {
    failed = true;
  }
  if (got < length) {
    std::memset(data + got, 0, length - got);
    failed = true;
  }
  // Raised outside the try block and its handlers, because png_error leaves by longjmp and must
  // not jump out of an active catch.
  if (failed) ioError(png, "Read Error");
}

void pngStreamWrite(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<Oxel::DataStreamInterface*>(png_get_io_ptr(png));
  bool failed = stream == nullptr;
  try {
    size_t done = 0;
    while (!failed && done < length) {
      const int n = length - done > INT_MAX ? INT_MAX : static_cast<int>(length - done);
      if (!stream->write(n, data + done)) failed = true;
      done += static_cast<size_t>(n);
    }
  } catch (Oxel::OXELException* e) {
    delete e;
    failed = true;
  } catch (...) {
    failed = true;
  }
  if (failed) ioError(png, "Write Error");
}

void pngFileWrite(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (!file || std::fwrite(data, 1, length, file) != length) ioError(png, "Write Error");
}

void pngFlush(png_structp) {}

namespace {

png_voidp limitedMalloc(png_structp, png_alloc_size_t size) {
  // libpng takes null as out of memory.
  return size > kMaxReadAllocation ? nullptr : std::malloc(size);
}

void plainFree(png_structp, png_voidp block) { std::free(block); }

}  // namespace

png_structp createPngReadStruct(PngErrorContext* context) {
  return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, context, throwCorruptImageFile, pngSilentWarning,
                                  nullptr, limitedMalloc, plainFree);
}
