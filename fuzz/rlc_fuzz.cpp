// Feeds arbitrary bytes to the RLC codec as a file: identification (any
// answer), then every frame's properties and rows (see native_fuzz_support.h).
// Image references name other files relative to the current folder: run it
// from a scratch folder.

#include "codecs/native/rlc/RlcFormatCodec.h"
#include "native_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RlcFormatCodec codec;
  const NativeFuzz::InputFile input("rlc", data, size);
  const Oxel::FileSpecifier& file = input.file();
  codec.identify(file, nullptr);
  std::unique_ptr<Oxel::ReadImageFileInterface> read(codec.openReadFileNoResolver(file));
  for (int i = 0; i < read->getFrameCount(); ++i) NativeFuzz::readFrame(*read, i);
  return 0;
}
