// Feeds arbitrary bytes to the FLIC codec as a file: identification, then
// frame 0 read row by row (at most a few hundred rows).

#include <cstddef>
#include <cstdint>

#include "codecs/native/flic/FlicFormatCodec.h"
#include "native_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FlicFormatCodec codec;
  const NativeFuzz::InputFile input("flic", data, size);
  NativeFuzz::identifyAndRead(codec, input.file());
  return 0;
}
