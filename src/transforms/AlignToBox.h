#pragma once

#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class DataModel;
class PixelCopier;

// Places the input at an integer offset inside a box of a given size and
// fills the rest with one value: output (x, y) shows input
// (x + offset.x, y + offset.y), and every output pixel outside the input is
// the fill. A palette input with an RGB fill is connected as 32-bit RGB so
// the fill can be written; any other fill is written as it is.
class AlignToBox : public ImageFilter {
 public:
  // Connects (and owns) the input. With a null offset or box, a box side
  // below 0 or an input that cannot be connected, nothing is connected (the
  // caller keeps the input) and the filter is not valid. Input rows above
  // the box (offset.y > 0) are read and dropped here.
  AlignToBox(RowProviderInterface* input, const Offset* offset, const Size* box, PixelValue fill);
  ~AlignToBox() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  // Each row is one run over the whole box.
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  int getRunCount() const override;
  void resetRuns() override;
  bool isValid() const override;

  int getLeftFill() const { return leftFill_; }
  int getCopyStartOutput() const { return copyStartOut_; }
  int getCopyStartInput() const { return copyStartIn_; }
  int getCopyCount() const { return copyCount_; }
  int getRightFillStart() const { return rightFillStart_; }
  int getRightFillCount() const { return rightFillCount_; }

 private:
  Offset offset_{};
  Size box_{};
  Size inputSize_{};
  int delivered_ = 0;
  int leftFill_ = 0;
  int copyStartOut_ = 0;
  int copyStartIn_ = 0;
  int copyCount_ = 0;
  int rightFillStart_ = 0;
  int rightFillCount_ = 0;
  int inputRowBytes_ = 0;
  int outputRowBytes_ = 0;
  DataBuffer row_;
  PixelValue fill_;
  std::unique_ptr<PixelCopier> copier_;
  RowProviderInterface* input_ = nullptr;
  bool runGiven_ = false;
  bool valid_ = false;
};

}  // namespace Oxel
