#pragma once

namespace Oxel {

// Writes a run of pixels down one column of a tile.
class PixelColumnCopier {
 public:
  virtual ~PixelColumnCopier();
  // Tile line length and column, both in pixels.
  virtual void setColumn(int lineLength, int column) = 0;
  // Tile line line + i receives the i-th pixel of the run (direction 2) or
  // the run in reverse order (direction 3).
  virtual void copyColumn(void* tile, int line, const void* src, int srcIndex, int count) = 0;
};

}  // namespace Oxel
