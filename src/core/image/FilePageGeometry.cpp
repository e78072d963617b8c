/*
 * Works out how an image is cut into square tiles and supplies the helpers file paging systems
 * share for copying a descriptor, numbering pages row by row and failing on a bad page. The
 * geometry reaches the caller's struct only once everything fits, so a false return leaves that
 * struct unchanged.
 */
#include "core/image/FilePageGeometry.h"

#include <climits>

#include "core/codec/FileReadDescriptorImp.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "runtime/TemporaryPagingAndJobManager.h"

namespace Oxel {

bool computeFilePageGeometry(TileSizeCode tileSize, const Size& imageSize, DataType dataType,
                             FilePageGeometry& out) {
  int side = 0, unused = 0;
  tileSizeForCode(tileSize, &side, &unused);
  if (side <= 0 || imageSize.width <= 0 || imageSize.height <= 0) return false;
  const int lineBytes = rowBytesForDataType(side, dataType);
  if (lineBytes <= 0) return false;
  const std::int64_t pageBytes = static_cast<std::int64_t>(lineBytes) * side;
  // Rounds up so that a partly covered tile counts: 130 lines with a side of 64 give (130 + 63) /
  // 64 = 3 tiles.
  const std::int64_t down = (static_cast<std::int64_t>(imageSize.height) + side - 1) / side;
  const std::int64_t across = (static_cast<std::int64_t>(imageSize.width) + side - 1) / side;
  // Neither factor exceeds INT_MAX, so their 64-bit product cannot overflow before it is compared.
  if (pageBytes > INT_MAX || down * across > INT_MAX) return false;
  out.side = side;
  out.lineBytes = lineBytes;
  out.pageBytes = pageBytes;
  out.tilesDown = static_cast<std::int32_t>(down);
  out.tilesAcross = static_cast<std::int32_t>(across);
  out.pageCount = static_cast<std::int32_t>(down * across);
  return true;
}

std::unique_ptr<FileReadDescriptor> copyDescriptor(const FileReadDescriptor& descriptor,
                                                   ReadImageFileFrameInterface** frame) {
  auto copy = std::make_unique<FileReadDescriptor>(descriptor);
  auto* imp = dynamic_cast<FileReadDescriptorImp*>(getHandleImp(*copy));
  *frame = imp ? imp->getFrame() : nullptr;
  return copy;
}

std::int64_t pageIndexOf(const FilePageGeometry& g, int tileRow, int tileColumn) {
  if (tileRow < 0 || tileRow >= g.tilesDown || tileColumn < 0 || tileColumn >= g.tilesAcross)
    return -1;
  return static_cast<std::int64_t>(tileRow) * g.tilesAcross + tileColumn;
}

void failInvalidPage() { raise<FileIOException>("Invalid page handle", PageVolumeInvalidPage); }

}  // namespace Oxel
