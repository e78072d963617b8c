#pragma once

// The one place where codec texts are looked up by resource id. The library
// ships no texts, so every lookup answers null today; a table of texts can be
// supplied here without touching the codecs.

namespace Oxel {

// The UTF-16 text of a codec string id (terminated), or null when none is known.
const char16_t* findCodecText(int id);

}  // namespace Oxel
