// Feeds arbitrary bytes to the PCX codec as a file (see CodecFileFuzz.h).

#include "CodecFileFuzz.h"
#include "codecs/native/pcx/PcxFormatCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PcxFormatCodec codec;
  fuzzCodecFile(codec, "pcx", data, size);
  return 0;
}
