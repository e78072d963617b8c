#pragma once

namespace Oxel {

// Assembles an output row from tile lines (row stitchers) or tile columns
// (column stitchers).
class RowStitcher {
 public:
  virtual ~RowStitcher();
  // Row stitchers: the source offset becomes a * b bytes. Column stitchers:
  // the tile line length in bytes and the column in pixels.
  virtual void setSourceLine(int a, int b) = 0;
  virtual void setDestination(void* row, int start, int count) = 0;
  // Row stitchers read from pixel position of the selected line; column
  // stitchers read down the column from tile line position.
  virtual void stitch(const void* tileData, int position, int count) = 0;
};

// Column stitcher that can also copy each pixel's neighbour column.
class ColumnStitcher : public RowStitcher {
 public:
  ~ColumnStitcher() override;
  // Null switches the neighbour off; setDestination also clears it.
  virtual void setNeighbourDestination(void* secondRow, int side) = 0;
};

}  // namespace Oxel
