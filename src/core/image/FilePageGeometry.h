#pragma once

#include <cstdint>
#include <memory>

#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class FileReadDescriptor;
class ReadImageFileFrameInterface;

// How an image of some size is cut into square tiles of one data type.
struct FilePageGeometry {
  std::int32_t side = 0;
  std::int32_t lineBytes = 0;  // one tile line, padded to 8 bytes
  std::int64_t pageBytes = 0;
  std::int32_t tilesDown = 0;
  std::int32_t tilesAcross = 0;
  std::int32_t pageCount = 0;
};

// False when the tile size code, the data type or the size make no tiles, or
// when a page or the page count leaves the int range.
bool computeFilePageGeometry(TileSizeCode tileSize, const Size& imageSize, DataType dataType,
                             FilePageGeometry& out);

// A copy of the descriptor with the copy's open frame.
std::unique_ptr<FileReadDescriptor> copyDescriptor(const FileReadDescriptor& descriptor,
                                                   ReadImageFileFrameInterface** frame);

// The page index of a tile; -1 outside the grid.
std::int64_t pageIndexOf(const FilePageGeometry& g, int tileRow, int tileColumn);

// Fails with the page volume's Oxel::FileIOException for a bad set or page.
[[noreturn]] void failInvalidPage();

}  // namespace Oxel
