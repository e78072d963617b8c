#pragma once

#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFilter.h"

namespace Oxel {

// Nearest-neighbour resizing with the scaler's row and column rules: output
// row r shows input row floor((r + 0.5) * in / out), output column i input
// column trunc(i * in / out + 0.5), both kept inside the input. Skipped
// rows are read and dropped. It has none of the scaler's bitonal OR
// shrinking; it stands in where the resampling chain needs a
// nearest-neighbour step (createNearestScale).
class PlainNearestScale : public ImageFilter {
 public:
  // Owns the input from here on; not valid for a side below 1 or an input
  // it cannot read.
  PlainNearestScale(RowProviderInterface* input, const Size& size);
  ~PlainNearestScale() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

 private:
  bool valid_ = false;
  Size in_{};
  Size out_{};
  int bitsPerPixel_ = 0;
  int lastRead_ = -1;
  int delivered_ = 0;
  DataBuffer row_;
};

// The nearest-neighbour step of the resampling chain: rows (owned from here
// on) resized to size.
RowProviderInterface* createNearestScale(RowProviderInterface* rows, const Size& size);

}  // namespace Oxel
