// The codec registry of the library session and file identification.
#include <algorithm>
#include <vector>

#include "core/base/MutexLockHeld.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecApiVersionInterface.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/OXELSession.h"

namespace Oxel {
namespace {

constexpr int kSupportedApiMajor = 6;
constexpr int kCodecArrayGrowth = 10;

// A codec's answer; anything outside the four answers counts as "not this format".
IdentifyResult askCodec(ImageFormatCodec& codec, const FileSpecifier& file,
                        RelatedFileResolver* resolver) {
  const IdentifyResult answer = codec.identify(file, resolver);
  switch (answer) {
    case IdentifyResultThisFormat:
    case IdentifyResultUnsupportedVariant:
    case IdentifyResultNotThisFormat:
    case IdentifyResultDamaged:
      return answer;
  }
  return IdentifyResultNotThisFormat;
}

}  // namespace

bool OXELSession::isApiVersionSupported(FormatCodecApiVersionInterface& version) {
  return version.getApiMajor() == kSupportedApiMajor;
}

bool OXELSession::registerCodec(ImageFormatCodec* codec) {
  if (!codec) return false;
  int apiMajor = 0;
  int apiMinor = 0;
  // The codec is asked before the lock is taken, so this call into it does not run under the
  // session lock. The major version must match; the minor one is not compared.
  codec->getApiVersion(apiMajor, apiMinor);
  if (apiMajor != kSupportedApiMajor) return false;
  MutexLockHeld held(lock_);
  if (codecCount_ == codecCapacity_) {
    // Grows in steps of ten: the first registration allocates 10 slots, the eleventh 20. The old
    // array is copied before it is deleted.
    const int capacity = codecCapacity_ + kCodecArrayGrowth;
    auto* grown = new ImageFormatCodec*[static_cast<std::size_t>(capacity)];
    std::copy(codecs_, codecs_ + codecCount_, grown);
    delete[] codecs_;
    codecs_ = grown;
    codecCapacity_ = capacity;
  }
  // Stores the pointer without looking for duplicates, so a codec registered twice is listed and
  // asked twice.
  codecs_[codecCount_++] = codec;
  return true;
}

int OXELSession::getNumCodecs() {
  MutexLockHeld held(lock_);
  return codecCount_;
}

ImageFormatCodec* OXELSession::getCodec(int index) {
  // Needed for reading too, because registerCodec may replace and delete the array.
  MutexLockHeld held(lock_);
  if (index < 0 || index >= codecCount_) return nullptr;
  return codecs_[index];
}

// Puts the matching codec in out, or null when none matched. Codecs without a weak signature are
// asked first, in registration order, and an answer other than "not this format" ends the search,
// damaged files included. Weak ones wait, so a firm match wins before they are asked.
IdentifyResult OXELSession::findCodec(const FileSpecifier& file, ImageFormatCodec** out) {
  if (out) *out = nullptr;
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;

  // Identification runs without the lock, on a copy of the registry.
  std::vector<ImageFormatCodec*> codecs;
  {
    MutexLockHeld held(lock_);
    codecs.assign(codecs_, codecs_ + codecCount_);
  }
  RelatedFileResolver* resolver = relatedFileResolver_;
  IdentifyResult last = IdentifyResultNotThisFormat;

  std::vector<ImageFormatCodec*> weak;
  for (ImageFormatCodec* codec : codecs) {
    if (codec->hasWeakSignature()) {
      weak.push_back(codec);
      continue;
    }
    last = askCodec(*codec, file, resolver);
    if (last != IdentifyResultNotThisFormat) {
      if (out) *out = codec;
      return last;
    }
  }
  // Weak signatures: a codec that recognises the file, then one that
  // recognises a variant it cannot read.
  for (IdentifyResult wanted : {IdentifyResultThisFormat, IdentifyResultUnsupportedVariant}) {
    // A weak codec may be asked twice, once per wanted answer: if the first reports an unsupported
    // variant and the second recognises the file, the second wins in the first round.
    for (ImageFormatCodec* codec : weak) {
      last = askCodec(*codec, file, resolver);
      if (last == wanted) {
        if (out) *out = codec;
        return last;
      }
    }
  }
  return last;
}

}  // namespace Oxel
