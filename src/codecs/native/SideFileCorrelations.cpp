#include "codecs/native/SideFileCorrelations.h"

// The world-file, .res and .tab correlation classes are not part of the
// library yet, so the sets stay empty: no side file is ever offered.

namespace Oxel {

void addReadSideCorrelations(FormatCodecPropertySetIterator& /*set*/, ImageFormatCodec* /*codec*/,
                             const FileSpecifier& /*image*/, RelatedFileResolver* /*resolver*/) {}

void addWriteSideCorrelations(FormatCodecPropertySetIterator& /*set*/,
                              const FileSpecifier& /*image*/) {}

}  // namespace Oxel
