// Feeds arbitrary bytes to the Targa codec as a file (see CodecFileFuzz.h).

#include "CodecFileFuzz.h"
#include "codecs/native/targa/TargaFormatCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TargaFormatCodec codec;
  fuzzCodecFile(codec, "tga", data, size);
  return 0;
}
