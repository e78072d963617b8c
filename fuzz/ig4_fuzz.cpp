// Feeds arbitrary bytes to the IG4 codec as a file: identification (any
// answer), then the frame's properties and rows (see native_fuzz_support.h).

#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "native_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ig4FormatCodec codec;
  const NativeFuzz::InputFile input("ig4", data, size);
  const Oxel::FileSpecifier& file = input.file();
  codec.identify(file, nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  NativeFuzz::readFrame(*read);
  return 0;
}
