#pragma once

// One fuzz run of a file codec: the bytes are written to a file, identified,
// and then read whatever the answer was (a damaged file reaches the reader
// through openReadFile too): frame 0, its palette and properties and at most
// a few hundred rows. Only the library's own exceptions may come out.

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
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "native_fuzz_support.h"

inline void fuzzCodecFile(Oxel::ImageFormatCodec& codec, const char* extension,
                          const std::uint8_t* data, std::size_t size) {
  const NativeFuzz::InputFile input("codec", extension, data, size);
  const Oxel::FileSpecifier& file = input.file();
  codec.identify(file, nullptr);
  try {
    std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(read ? read->openFrame(0) : nullptr);
    if (frame) {
      std::vector<std::uint8_t> palette(3 * 256);
      frame->getPalette(std::min(frame->getPaletteSize(), 256), palette.data());
      std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
      std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
      if (rows) NativeFuzz::readRows(*rows);
    }
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
  }
}
