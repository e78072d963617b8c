#pragma once

#include <string>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/Velorin.h"

namespace Oxel {
class ImageFormatCodec;
class OXELSession;
}  // namespace Oxel

// The facade's one process-wide object: the library session and every codec
// the facade knows, in registration order (the built-in ones first). It is
// made by the first exported call and lives until the process ends.
struct FacadeState {
  Oxel::OXELSession* session = nullptr;
  std::vector<Oxel::ImageFormatCodec*> codecs;  // owned
  std::u16string pagingFilePath;
};

// The facade state, made on the first call: exactly once when several
// threads make their first calls together; a creation that failed (the
// session could not set up its paging file) is tried again by the next call.
// Throws what the creation threw.
FacadeState* getFacadeState();

// The codec of the list for a memory or stream source: for CALS, JFIF and
// PNG the first codec of that type, for TIFF the first TIFF codec when it
// reads and writes data streams; null for any other format and when no such
// codec is listed.
Oxel::ImageFormatCodec* findCodecForFormat(Velorin::ImageFormat format);

// Offers the codec to the session (its answer is not looked at) and appends
// it to the list, which owns it from then on.
void registerFacadeCodec(FacadeState& state, Oxel::ImageFormatCodec* codec);

// A path specifier: the UTF-16 name with its terminator counted.
Oxel::FileSpecifier facadePathSpecifier(const std::u16string& path);

// Forgets the facade state and destroys the session, for tests that need a
// fresh start; nothing of the facade may be in use.
void resetFacadeForTesting();
