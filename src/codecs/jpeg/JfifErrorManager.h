#pragma once

// The bridge between libjpeg's error handling and the library's exceptions.
//
// libjpeg's error_exit must never return. Ours longjmps back into the frame
// that started the library call, and that frame, once it has left every
// libjpeg frame, raises the library's exception. Every libjpeg call sequence
// therefore runs through runGuarded, whose call holds no object with a
// non-trivial destructor. Warnings and messages are never printed.

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "codecs/common/CodecErrorText.h"
#include "oxel/HeapOperators.h"

// The error manager of one decompressor, compressor or a set of them.
struct JfifErrorManager {
  jpeg_error_mgr pub;  // first: the library hands out a pointer to it
  std::jmp_buf jump;

  // jpeg_std_error with jfifErrorExit as the exit and silent messages.
  JfifErrorManager();
};

// The exit of reading and writing: back to the guarded call.
void jfifErrorExit(j_common_ptr info);

// Whether identification turns the fatal library error into FormatCodecException
// "Corrupt image file" (the damaged-header codes) rather than "this format, an
// unsupported variant".
bool isIdentifyCorruptionCode(int messageCode);

// Runs call with the manager's jump set; false when the library raised an error.
template <class Call>
bool runGuarded(JfifErrorManager& errors, Call&& call) {
  if (setjmp(errors.jump) != 0) return false;
  call();
  return true;
}

// Largest amount of memory libjpeg may take for one image (whole-image
// buffers of progressive and multi-scan files); more ends the read with an
// error instead of an allocation that a hostile header could make huge.
inline constexpr long kJpegMaxMemory = 1024L * 1024 * 1024;
// Most scans a progressive file may have: every scan decodes the whole image
// again, so a small hostile file of many scans would take very long.
inline constexpr int kJpegMaxScans = 1000;

// A decompressor with its own memory limit and scan limit; destroyed with it.
class JfifDecompressor : public Oxel::HeapOperators {
 public:
  JfifDecompressor();
  ~JfifDecompressor();
  JfifDecompressor(const JfifDecompressor&) = delete;
  JfifDecompressor& operator=(const JfifDecompressor&) = delete;

  // jpeg_create_decompress with the errors given; false when the library
  // refused (nothing to destroy then).
  bool create(JfifErrorManager& errors);
  jpeg_decompress_struct* get() { return &info_; }
  bool isCreated() const { return created_; }

 private:
  static void checkScans(j_common_ptr info);

  jpeg_decompress_struct info_;
  jpeg_progress_mgr progress_;
  bool created_ = false;
};

// A compressor; destroyed with it.
class JfifCompressor : public Oxel::HeapOperators {
 public:
  JfifCompressor();
  ~JfifCompressor();
  JfifCompressor(const JfifCompressor&) = delete;
  JfifCompressor& operator=(const JfifCompressor&) = delete;

  bool create(JfifErrorManager& errors);
  jpeg_compress_struct* get() { return &info_; }

 private:
  jpeg_compress_struct info_;
  bool created_ = false;
};
