#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class PixelCopier;

// Maps one row of pixels onto a row of another width by nearest neighbour.
// The column map either holds, per output pixel, the input pixel it shows
// (index form), or, when enlarging by two or more, per input pixel the
// number of output pixels it fills (run form).
class RowPixel {
 public:
  RowPixel() = default;
  RowPixel(const RowPixel&) = delete;
  RowPixel& operator=(const RowPixel&) = delete;
  virtual ~RowPixel();

  // Builds the column map from inCount to outCount pixels (both above 0).
  // Throws std::bad_alloc when the table cannot be allocated.
  virtual void setup(int inCount, int outCount);
  // The rows scaleRow and copyPixel work on.
  virtual void setBuffers(const void* source, void* destination);
  // Copies one pixel from the source row into the destination row.
  virtual void copyPixel(int sourceIndex, int destinationIndex) = 0;
  // Maps the whole source row into the destination row.
  virtual void scaleRow() = 0;

  int getInCount() const { return in_; }
  int getOutCount() const { return out_; }
  bool isRunMode() const { return runMode_; }
  bool hasLongRuns() const { return longRuns_; }
  // The index table (out entries) or, in run mode, the run table (in entries).
  const std::int32_t* getTable() const { return table_.get(); }

 protected:
  // Replaces the table by in run lengths: with b = out / in, input pixel i
  // fills trunc(b * (i + 1) + 0.5) minus the runs before it.
  void buildRunLengths();

  int in_ = 0;
  int out_ = 0;
  bool runMode_ = false;
  bool longRuns_ = false;
  std::unique_ptr<std::int32_t[]> table_;
  double ratio_ = 0.0;
  const std::uint8_t* source_ = nullptr;
  std::uint8_t* destination_ = nullptr;
};

// Whole pixels of sizeof(T) bytes.
template <typename T>
class RowPixelWhole : public RowPixel {
 public:
  void copyPixel(int sourceIndex, int destinationIndex) override;
  void scaleRow() override;
};

class RowPixelEight final : public RowPixelWhole<std::uint8_t> {};
class RowPixelSixteen final : public RowPixelWhole<std::uint16_t> {};
class RowPixelThirtyTwo final : public RowPixelWhole<std::uint32_t> {};
class RowPixelSixtyFour final : public RowPixelWhole<std::uint64_t> {};

// One-bit pixels, most significant bit first. Every row is built by OR into
// a destination that setBuffers clears, so several source rows can be
// combined into one. Shrinking sets an output bit when the source bit or
// the neighbours that the mask table covers (inside the same byte) are set;
// enlarging fills runs of set bits.
class RowPixelOne final : public RowPixel {
 public:
  RowPixelOne();
  ~RowPixelOne() override;

  void setup(int inCount, int outCount) override;
  void setBuffers(const void* source, void* destination) override;
  void copyPixel(int sourceIndex, int destinationIndex) override;
  void scaleRow() override;

  // The mask table in use (pairs or triples), null in run form.
  const std::uint8_t* getMasks() const { return masks_; }

  static const std::uint8_t kPairMasks[8];
  static const std::uint8_t kTripleMasks[8];

 private:
  std::unique_ptr<PixelCopier> copier_;
  const std::uint8_t* masks_ = nullptr;
  bool runForm_ = false;
};

// The column mapper of a DataType (0 to 4), or null for any other.
RowPixel* createRowPixel(DataType type);

// Nearest-neighbour resizing. Output row r shows input row
// floor((r + 0.5) * in height / out height); output column i shows input
// column trunc(i * in width / out width + 0.5). A bitonal input that loses
// height ORs into each output row its own row and every OR-step-th row
// skipped before it, so thin lines survive the shrink.
class Scale : public ImageFilter {
 public:
  // Connects (and owns) the input when both target sides are above 0;
  // otherwise the input is not connected, stays the caller's, and the
  // filter is not valid. An input whose 128-bit pixels would have to change
  // width is connected but the filter is not valid.
  Scale(RowProviderInterface* input, const Size& target);
  ~Scale() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

  bool scalesColumns() const { return columnsScaled_; }
  bool isOrShrink() const { return orShrink_; }
  int getOrStep() const { return orStep_; }
  const RowPixel* getRowPixel() const { return columns_.get(); }

  // The OR step for an integer height ratio f = in / out.
  static int orStepFor(int ratio);

 private:
  void readRow(RowProviderInterface& input);
  void skipRow(RowProviderInterface& input);

  DataBuffer row_;
  std::unique_ptr<RowPixel> columns_;
  int inHeight_ = 0;
  int outHeight_ = 0;
  double ratio_ = 0.0;
  int lastRead_ = -1;
  int delivered_ = 0;
  int orStep_ = 0;
  int inputRowBytes_ = 0;
  bool valid_ = false;
  bool columnsScaled_ = false;
  bool orShrink_ = false;
};

// A new Scale of input to target. Unlike the constructor it always takes
// the input: one the scale could not connect is deleted.
Scale* createScale(RowProviderInterface* input, const Size& target);

}  // namespace Oxel
