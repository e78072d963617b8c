// Out-of-line destructors of the blitter interfaces.
#include "runtime/blit/BitonalScanner.h"
#include "runtime/blit/PixelColumnCopier.h"
#include "runtime/blit/PixelCopier.h"
#include "runtime/blit/RowShearer.h"
#include "runtime/blit/RowSplitter.h"
#include "runtime/blit/RowStitcher.h"

namespace Oxel {

// Each destructor is defaulted here instead of in its class, so the headers only declare it and
// its code comes from this one translation unit, which must be linked with every implementation.
PixelCopier::~PixelCopier() = default;
PixelColumnCopier::~PixelColumnCopier() = default;
RowStitcher::~RowStitcher() = default;
ColumnStitcher::~ColumnStitcher() = default;
RowSplitter::~RowSplitter() = default;
ColumnSplitter::~ColumnSplitter() = default;
RowShearer::~RowShearer() = default;
BitonalScanner::~BitonalScanner() = default;

}  // namespace Oxel
