// Feeds arbitrary bytes to the PICT codec as a file: identification, then
// frame 0 read row by row (at most a few hundred rows).

#include <cstddef>
#include <cstdint>

#include "codecs/native/pict/PictFormatCodec.h"
#include "native_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PictFormatCodec codec;
  const NativeFuzz::InputFile input("pict", data, size);
  NativeFuzz::identifyAndRead(codec, input.file());
  return 0;
}
