#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

// Optional mix-in of a read frame whose file stores square tiles that can be
// read one by one. Found by dynamic_cast.
class OXEL_API DirectTileReadInterface {
 public:
  virtual ~DirectTileReadInterface();
  // Side of the frame's square tiles; 0 when they are not square.
  virtual int getTileSize(int) = 0;
  // One whole tile, in the frame's pixel layout, into the buffer. When the
  // tile cannot be read the buffer is zero-filled and the answer is false.
  virtual bool readTile(int tileRow, int tileColumn, std::uint8_t* buffer) = 0;
};

}  // namespace Oxel
