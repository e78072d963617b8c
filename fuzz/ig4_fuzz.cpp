// Feeds arbitrary bytes to the IG4 codec as a file (see FileCodecFuzz.h).

#include "FileCodecFuzz.h"
#include "codecs/native/ig4/Ig4FormatCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ig4FormatCodec codec;
  FileCodecFuzz::run(codec, ".ig4", data, size);
  return 0;
}
