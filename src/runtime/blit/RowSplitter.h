#pragma once

namespace Oxel {

// Cuts a source row into tile lines (row splitters) or tile columns (column
// splitters).
class RowSplitter {
 public:
  virtual ~RowSplitter();
  virtual void setSourceRow(const void* row, int width) = 0;
  // Tile line length and column, both in pixels; row splitters ignore it.
  virtual void setTargetColumn(int lineLength, int column) = 0;
  // Row splitters write tileLine[targetIndex ...]; column splitters write down
  // the column from tile line targetIndex.
  virtual void split(void* tileLine, int targetIndex, int sourceIndex, int count) = 0;
};

// Column splitter that can also write each pixel's neighbour column.
class ColumnSplitter : public RowSplitter {
 public:
  ~ColumnSplitter() override;
  // Null switches the neighbour off.
  virtual void setNeighbourSource(const void* secondRow, int side) = 0;
};

}  // namespace Oxel
