#pragma once

// Shared body of the fuzz targets of file-only codecs: the input is written
// to a file in the current folder, then identified, opened, and every frame
// read: every row (at most a few hundred) and every property. Only the
// library's own exceptions may come out.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

namespace FileCodecFuzz {

constexpr int kMaxRows = 300;

inline void readFrame(Oxel::ReadImageFileInterface& file, int index) {
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file.openFrame(index));
    if (!frame) return;
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    for (int kind : {0, 3, 7, 8})
      std::unique_ptr<Oxel::FormatCodecPropertyInterface> property(frame->getProperty(kind));
    std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
    if (!rows) return;
    Oxel::DataBuffer buffer(rows->getRowBytes());
    const int n = std::min(rows->getNumRows(), kMaxRows);
    rows->start();
    for (int r = 0; r < n; ++r) {
      rows->readRow(buffer);
      rows->nextRow();
    }
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}

inline void run(Oxel::ImageFormatCodec& codec, const char* extension, const std::uint8_t* data,
                std::size_t size) {
  const std::string path = "fuzz_input_" + std::to_string(::getpid()) + extension;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::u16string name = Platform::toUtf16(path);
  const Oxel::FileSpecifier file(
      Oxel::StringBuffer(static_cast<int>(2 * name.size() + 2), name.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
  codec.identify(file, nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  if (!read) return;
  for (int i = 0; i < read->getFrameCount(); ++i) readFrame(*read, i);
}

}  // namespace FileCodecFuzz
