// Feeds arbitrary bytes to the CALS codec: identification and frame 0 read
// row by row from a scratch file, then the same from a memory stream.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzBytesStream.h"
#include "codecs/native/cals/CalsFormatCodec.h"
#include "native_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CalsFormatCodec codec;
  const NativeFuzz::InputFile input("cals", data, size);
  NativeFuzz::identifyAndRead(codec, input.file());
  FuzzInput::BytesStream stream(data, size);
  std::unique_ptr<Oxel::ReadImageFileInterface> streamed(codec.openReadFile(&stream));
  NativeFuzz::readFrame(*streamed);
  return 0;
}
