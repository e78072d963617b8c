// Feeds arbitrary bytes to the IG4 codec as a file: identification, then the
// frame, every row (at most a few hundred) and every property. Only the
// library's own exceptions may come out.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace {

constexpr int kMaxRows = 300;

std::string tempPath() {
  static const std::string path = "ig4_fuzz_" + std::to_string(::getpid()) + ".ig4";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tempPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::u16string name = Platform::toUtf16(path);
  const Oxel::FileSpecifier file(
      Oxel::StringBuffer(static_cast<int>(2 * name.size() + 2), name.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
  Ig4FormatCodec codec;
  codec.identify(file, nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  if (!read) return 0;
  try {
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(read->openFrame(0));
    if (!frame) return 0;
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> properties(frame->getProperties());
    for (int kind : {0, 3, 7, 8}) delete frame->getProperty(kind);
    std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
    if (!rows) return 0;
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
  return 0;
}
