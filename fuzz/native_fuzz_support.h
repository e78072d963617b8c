#pragma once

// Shared by the libFuzzer targets of the codecs: the input written to a
// private file that goes again when the run ends, and a frame read row by row.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace NativeFuzz {

// Rows read of a frame: enough to reach every decoder state, few enough that
// an absurd size does not stall the run.
constexpr int kMaxRows = 300;

// The input written to a file of this process, named by a UTF-16 path
// specifier: /tmp/<stem>_fuzz_<pid>.<extension>. The file is removed again
// when the run ends.
class InputFile {
 public:
  InputFile(const std::string& stem, const std::string& extension, const std::uint8_t* data,
            std::size_t size)
      : path_("/tmp/" + stem + "_fuzz_" + std::to_string(::getpid()) + "." + extension) {
    if (std::FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    const std::u16string name = Platform::toUtf16(path_);
    file_ = Oxel::FileSpecifier(
        Oxel::StringBuffer(static_cast<int>(2 * name.size() + 2), name.c_str(), StringEncodingUtf16),
        FileSpecifierPath);
  }
  // A format's input file: /tmp/<format>_fuzz_<pid>.bin.
  InputFile(const std::string& format, const std::uint8_t* data, std::size_t size)
      : InputFile(format, "bin", data, size) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { ::unlink(path_.c_str()); }

  const Oxel::FileSpecifier& file() const { return file_; }

 private:
  std::string path_;
  Oxel::FileSpecifier file_;
};

// Reads the iterator's rows, at most kMaxRows of them, from start to finish.
inline void readRows(Oxel::RowIteratorInterface& rows) {
  const int n = std::min(rows.getNumRows(), kMaxRows);
  Oxel::DataBuffer buffer(rows.getRowBytes());
  rows.start();
  for (int r = 0; r < n; ++r) {
    rows.readRow(buffer);
    if (r + 1 < n) rows.nextRow();
  }
  rows.finish();
}

// Reads a frame of an open read file: its palette, its properties (the set,
// and each of kinds 0, 3, 7 and 8 alone) and its rows. Only the library's own
// exceptions may come out.
inline void readFrame(Oxel::ReadImageFileInterface& read, int index = 0) {
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(read.openFrame(index));
    if (!frame) return;
    std::vector<std::uint8_t> palette(3 * 256);
    frame->getPalette(std::min(frame->getPaletteSize(), 256), palette.data());
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    for (int kind : {0, 3, 7, 8})
      std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(frame->getProperty(kind));
    std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
    if (rows) readRows(*rows);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

// Identifies the file, then reads frame 0 as readFrame does.
inline void identifyAndRead(Oxel::ImageFormatCodec& codec, const Oxel::FileSpecifier& file) {
  if (codec.identify(file, nullptr) != IdentifyResultThisFormat) return;
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  readFrame(*read);
}

}  // namespace NativeFuzz
