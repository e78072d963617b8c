#pragma once

#include "oxel/Export.h"

struct Size;

namespace Oxel {

class DataBuffer;

// The rows of a codec frame, read (or, given to a writer, supplied) one at a
// time. Calling order: start; per row readRow, then nextRow except after the
// last row; finish; delete.
class OXEL_API RowIteratorInterface {
 public:
  virtual ~RowIteratorInterface();
  // Bytes of one delivered row.
  virtual int getRowBytes() = 0;
  // Copies the current row into the buffer.
  virtual void readRow(DataBuffer& row) = 0;
  // Advances to the next row. A writer told false stops writing.
  virtual bool nextRow() = 0;
  // Rows and columns delivered (those of the region when one is set).
  virtual int getNumRows() = 0;
  virtual int getNumColumns() = 0;
  // Positions on the first row.
  virtual void start() = 0;
  // Releases decoding resources.
  virtual void finish() = 0;
};

// A row iterator limited to a region of the frame. The region is set before
// start; every coordinate is clamped to 0 .. size - 1 and the end is inclusive.
class OXEL_API SubRegionRowIteratorInterface : public RowIteratorInterface {
 public:
  ~SubRegionRowIteratorInterface() override;
  // The region becomes the whole frame.
  virtual void setFullRegion() = 0;
  virtual void setRegionStart(int row, int column) = 0;
  virtual void getRegionStart(int& row, int& column) = 0;
  virtual void setRegionEnd(int row, int column) = 0;
  virtual void getRegionEnd(int& row, int& column) = 0;
};

// A region iterator that can also deliver its region at a reduced size.
class OXEL_API SubSamplingRowIteratorInterface : public SubRegionRowIteratorInterface {
 public:
  ~SubSamplingRowIteratorInterface() override;
  // The size to deliver for the region.
  virtual void setSampledSize(const Size* size) = 0;
};

}  // namespace Oxel
