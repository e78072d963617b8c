#pragma once

// TestCodec with faults of real codecs switched on, for the failure paths of
// the code that drives codecs: row iterators that are missing or that report
// longer rows than their region (as the BMP codec's do), and read files that
// cannot be opened a second time, or that fail on damaged data. Frames handed out while a tweak is on are
// wrappers and carry none of the optional mix-ins.

#include "core/codec/TestCodec.h"

namespace TestCodecs {

// What an iterator's finish throws.
enum class FinishThrows { Nothing, LibraryError, OutOfMemory, HostError };

// A host codec's own exception type, unknown to the library.
struct HostCodecError {
  int code;
};

struct Tweaks {
  bool noRowIterator = false;  // createRowIterator answers null
  int extraRowBytes = 0;       // iterators report that many more bytes per row and fill them
  bool noReopen = false;       // reopenReadFile answers null
  bool startThrows = false;    // an iterator's start throws "Corrupt image file", code 8
  bool regionThrows = false;   // an iterator's setRegionStart throws the same
  FinishThrows finishThrows = FinishThrows::Nothing;  // an iterator's finish throws
};

// The byte an iterator with extra row bytes writes past its own row.
constexpr std::uint8_t kExtraRowByte = 0xEE;

class TweakedTestCodec : public TestCodec {
 public:
  explicit TweakedTestCodec(Tweaks tweaks, CodecSpec spec = {});
  ~TweakedTestCodec() override;

  Tweaks& tweaks() { return tweaks_; }

  Oxel::ReadImageFileInterface* openReadFile(const Oxel::FileSpecifier& file,
                                             RelatedFileResolver* resolver) override;
  Oxel::ReadImageFileInterface* openReadFileNoResolver(const Oxel::FileSpecifier& file) override;
  Oxel::ReadImageFileInterface* reopenReadFile(Oxel::ReadImageFileInterface& other) override;

 private:
  Oxel::ReadImageFileInterface* wrap(Oxel::ReadImageFileInterface* file);
  Tweaks tweaks_;
};

}  // namespace TestCodecs
