#pragma once

// A libpng read structure with its info, its error context and its input
// (a stdio file it owns, or a caller's stream), with png_read_info done.

#include <png.h>

#include <cstdio>
#include <string>

#include "codecs/png/PngCallbacks.h"
#include "oxel/HeapOperators.h"

namespace Oxel {
class DataStreamInterface;
}

class PngDecoder : public Oxel::HeapOperators {
 public:
  // Over the file at a UTF-8 path: null when it does not open as a regular
  // file. Throws FormatCodecException "Corrupt image file" (8) when the
  // header cannot be read.
  static PngDecoder* openFile(const std::string& path);
  // Over a stream positioned at the signature; the stream stays the caller's.
  // Throws as openFile.
  static PngDecoder* openStream(Oxel::DataStreamInterface* stream);
  ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  PngDecoder() = default;
  // Makes the structures; false when libpng cannot.
  bool create();
  void readInfo();

  PngErrorContext context_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::FILE* file_ = nullptr;
};

// The stdio file of a UTF-8 path opened "rb", close-on-exec, regular files
// only; null when it does not open.
std::FILE* openPngInputFile(const std::string& path);
