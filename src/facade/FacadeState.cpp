#include "facade/FacadeState.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "codecs/jpeg/JfifFormatCodec.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/cals/CalsFormatCodec.h"
#include "codecs/native/flic/FlicFormatCodec.h"
#include "codecs/native/gif/GifFormatCodec.h"
#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "codecs/native/pcx/PcxFormatCodec.h"
#include "codecs/native/pict/PictFormatCodec.h"
#include "codecs/native/rlc/RlcFormatCodec.h"
#include "codecs/native/targa/TargaFormatCodec.h"
#include "codecs/png/PngFormatCodec.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "oxel/FileSpecifier.h"
#include "oxel/OXELSession.h"
#include "oxel/StringBuffer.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

// LZW allowed and GeoTIFF mode 2.
constexpr int kTiffMode = 2;
constexpr int kDescriptorRetention = 1;

std::atomic<FacadeState*> theState{nullptr};
std::mutex creation;

// The built-in codecs, in the order that numbers Velorin::ImageFormat and
// that identification asks them in.
std::vector<std::unique_ptr<Oxel::ImageFormatCodec>> builtInCodecs() {
  std::vector<std::unique_ptr<Oxel::ImageFormatCodec>> codecs;
  codecs.emplace_back(new BmpFormatCodec());
  codecs.emplace_back(new CalsFormatCodec());
  codecs.emplace_back(new FlicFormatCodec());
  codecs.emplace_back(new GifFormatCodec());
  codecs.emplace_back(new Ig4FormatCodec());
  codecs.emplace_back(new JfifFormatCodec());
  codecs.emplace_back(new PcxFormatCodec());
  codecs.emplace_back(new PictFormatCodec());
  codecs.emplace_back(new PngFormatCodec());
  codecs.emplace_back(new RlcFormatCodec());
  codecs.emplace_back(new TargaFormatCodec());
  codecs.emplace_back(new TiffFormatCodec(kTiffMode));
  return codecs;
}

// Everything that can fail for want of memory comes before the session is
// made, and nothing after it throws: a creation that failed registered no
// codec, and the next call starts afresh.
FacadeState* createState() {
  auto state = std::make_unique<FacadeState>();
  auto codecs = builtInCodecs();
  state->codecs.reserve(codecs.size());
  const std::string path = Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
  state->pagingFilePath = Platform::toUtf16(path);
  try {
    state->session = Oxel::OXELSession::create(facadePathSpecifier(state->pagingFilePath), 0, 0);
  } catch (...) {
    // The session did not take the file: it is still ours to remove.
    if (!path.empty()) ::unlink(path.c_str());
    throw;
  }
  state->session->setMemoryBudget(0);
  state->session->setDescriptorRetention(kDescriptorRetention);
  for (auto& codec : codecs) {
    state->codecs.push_back(codec.release());
    state->session->registerCodec(state->codecs.back());
  }
  return state.release();
}

}  // namespace

Oxel::FileSpecifier facadePathSpecifier(const std::u16string& path) {
  return Oxel::FileSpecifier(Oxel::StringBuffer(static_cast<int>(2 * (path.size() + 1)),
                                                path.c_str(), StringEncodingUtf16),
                             FileSpecifierPath);
}

FacadeState* getFacadeState() {
  FacadeState* state = theState.load(std::memory_order_acquire);
  if (state) return state;
  std::lock_guard<std::mutex> held(creation);
  state = theState.load(std::memory_order_relaxed);
  if (!state) {
    state = createState();
    theState.store(state, std::memory_order_release);
  }
  return state;
}

void registerFacadeCodec(FacadeState& state, Oxel::ImageFormatCodec* codec) {
  // The list grows first (it may throw), so that a codec the session lists
  // is always one the facade owns.
  state.codecs.push_back(codec);
  state.session->registerCodec(codec);
}

Oxel::ImageFormatCodec* findCodecForFormat(Velorin::ImageFormat format) {
  const FacadeState* state = getFacadeState();
  for (Oxel::ImageFormatCodec* codec : state->codecs) {
    switch (format) {
      case Velorin::ImageFormatCals:
        if (dynamic_cast<CalsFormatCodec*>(codec)) return codec;
        break;
      case Velorin::ImageFormatJfif:
        if (dynamic_cast<JfifFormatCodec*>(codec)) return codec;
        break;
      case Velorin::ImageFormatPng:
        if (dynamic_cast<PngFormatCodec*>(codec)) return codec;
        break;
      case Velorin::ImageFormatTiff:
        if (dynamic_cast<TiffFormatCodec*>(codec))
          return codec->supportsFeature(CodecFeatureDataStreams) ? codec : nullptr;
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

void resetFacadeForTesting() {
  std::lock_guard<std::mutex> held(creation);
  FacadeState* state = theState.exchange(nullptr);
  // The codecs came from the session's allocators: they go first.
  if (state) {
    for (Oxel::ImageFormatCodec* codec : state->codecs) delete codec;
    delete state;
  }
  Oxel::OXELSession::destroyForTesting();
}
