// Feeds arbitrary bytes to the RLC codec as a file (see FileCodecFuzz.h).
// Image references name other files: run it from a scratch folder.

#include "FileCodecFuzz.h"
#include "codecs/native/rlc/RlcFormatCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RlcFormatCodec codec;
  FileCodecFuzz::run(codec, ".rlc", data, size);
  return 0;
}
