/*
 * Resizes an image by nearest neighbour, reading source rows strictly from top to bottom and
 * holding just the latest one in row_. Scale picks the source row for each output row, and a
 * RowPixel mapper, whose column table is built once, maps that row to the new width; at equal
 * widths the row is copied, unless a bitonal image loses height. A mapper needs setup, then
 * setBuffers, then scaleRow. In the bitonal shrink one setBuffers is followed by several scaleRow
 * calls, since the first clears the output and the second ORs into it.
 */
#include "transforms/Scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "oxel/DataModel.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {

namespace {

// trunc(x + 0.5) of a non-negative value, kept inside 0..limit.
int roundedIndex(double x, int limit) {
  const double r = std::trunc(x + 0.5);
  if (!(r > 0.0)) return 0;
  return r >= limit ? limit : static_cast<int>(r);
}

bool bitAt(const std::uint8_t* row, int index) {
  return (row[index >> 3] >> (7 - (index & 7)) & 1) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// RowPixel

RowPixel::~RowPixel() = default;

// The run form needs at least twice the width: 3 to 7 qualifies because 7 >> 1 is 3, 3 to 5 does
// not. Below that, output pixel i takes input i * ratio_ rounded, so 10 to 4 gives the indices 0,
// 3, 5 and 8. Counts below 1 are raised to 1, which keeps the ratio finite.
void RowPixel::setup(int inCount, int outCount) {
  in_ = std::max(inCount, 1);
  out_ = std::max(outCount, 1);
  ratio_ = static_cast<double>(in_) / out_;
  runMode_ = (out_ >> 1) >= in_;
  longRuns_ = (out_ >> 3) >= in_;
  if (runMode_) {
    buildRunLengths();
    return;
  }
  table_ = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(out_));
  for (int i = 0; i < out_; ++i) table_[i] = roundedIndex(i * ratio_, in_ - 1);
}

// Each run is the distance between rounded cumulative ends, so rounding errors do not add up and
// the runs total out_. For 3 to 7, the ends 2, 5 and 7 give runs of 2, 3 and 2.
void RowPixel::buildRunLengths() {
  auto runs = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(in_));
  const double b = static_cast<double>(out_) / in_;
  int sum = 0;
  for (int i = 0; i < in_; ++i) {
    const int end = roundedIndex(b * (i + 1), out_);
    runs[i] = std::max(end - sum, 0);
    sum += runs[i];
  }
  table_ = std::move(runs);
}

void RowPixel::setBuffers(const void* source, void* destination) {
  source_ = static_cast<const std::uint8_t*>(source);
  destination_ = static_cast<std::uint8_t*>(destination);
}

// ---------------------------------------------------------------------------
// Whole-pixel mappers

template <typename T>
void RowPixelWhole<T>::copyPixel(int sourceIndex, int destinationIndex) {
  std::memcpy(destination_ + static_cast<std::size_t>(destinationIndex) * sizeof(T),
              source_ + static_cast<std::size_t>(sourceIndex) * sizeof(T), sizeof(T));
}

template <typename T>
void RowPixelWhole<T>::scaleRow() {
  if (!runMode_) {
    for (int i = 0; i < out_; ++i) copyPixel(table_[i], i);
    return;
  }
  std::uint8_t* dst = destination_;
  int position = 0;
  for (int i = 0; i < in_ && position < out_; ++i) {
    const int run = std::min(table_[i], out_ - position);
    if (run <= 0) continue;
    std::uint8_t* first = dst + static_cast<std::size_t>(position) * sizeof(T);
    std::memcpy(first, source_ + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
    if (longRuns_) {
      // Doubling copies of what is already written.
      int done = 1;
      // A run of 10 grows through 1, 2, 4, 8 and 10 pixels; n stays within done, so the two sides
      // of a memcpy do not overlap.
      while (done < run) {
        const int n = std::min(done, run - done);
        std::memcpy(first + static_cast<std::size_t>(done) * sizeof(T), first,
                    static_cast<std::size_t>(n) * sizeof(T));
        done += n;
      }
    } else {
      for (int k = 1; k < run; ++k)
        std::memcpy(first + static_cast<std::size_t>(k) * sizeof(T), first, sizeof(T));
    }
    position += run;
  }
}

template class RowPixelWhole<std::uint8_t>;
template class RowPixelWhole<std::uint16_t>;
template class RowPixelWhole<std::uint32_t>;
template class RowPixelWhole<std::uint64_t>;

// ---------------------------------------------------------------------------
// One-bit mapper

const std::uint8_t RowPixelOne::kPairMasks[8] = {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x03};
const std::uint8_t RowPixelOne::kTripleMasks[8] = {0xC0, 0xE0, 0x70, 0x38, 0x1C, 0x3C, 0x0E, 0x03};

RowPixelOne::RowPixelOne() = default;
RowPixelOne::~RowPixelOne() = default;

// Bits use runs whenever the width does not shrink, so for 3 to 5 the index table built by the
// base is replaced, and at equal widths each run is 1. When shrinking, 100 to 49 takes
// kTripleMasks and 100 to 50 still kPairMasks.
void RowPixelOne::setup(int inCount, int outCount) {
  RowPixel::setup(inCount, outCount);
  masks_ = nullptr;
  runForm_ = false;
  if (!runMode_ && out_ >= in_) {
    buildRunLengths();
    runMode_ = true;
  }
  if (runMode_) {
    copier_.reset(createPixelCopier(DataType1Bit, false, nullptr));
    if (!copier_) throw std::bad_alloc();
    runForm_ = true;
  } else {
    masks_ = out_ < (in_ >> 1) ? kTripleMasks : kPairMasks;
  }
}

// The OR writes depend on this clear, and a second call between source rows meant for one output
// row would erase the earlier ones. The row's padding is not cleared: 9 pixels clear 2 bytes.
void RowPixelOne::setBuffers(const void* source, void* destination) {
  RowPixel::setBuffers(source, destination);
  std::memset(destination_, 0, static_cast<std::size_t>((out_ + 7) / 8));
}

void RowPixelOne::copyPixel(int sourceIndex, int destinationIndex) {
  if (bitAt(source_, sourceIndex))
    destination_[destinationIndex >> 3] |= static_cast<std::uint8_t>(0x80 >> (destinationIndex & 7));
}

void RowPixelOne::scaleRow() {
  if (!runForm_) {
    for (int i = 0; i < out_; ++i) {
      const int s = table_[i];
      if (source_[s >> 3] & masks_[s & 7])
        destination_[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    }
    return;
  }
  PixelValue one(PixelTypeBitonal);
  one.value[0] = 1;
  int position = 0;
  int i = 0;
  while (i < in_ && position < out_) {
    // Eight clear pixels write nothing, but their runs still have to move position forward.
    if ((i & 7) == 0 && i + 8 <= in_ && source_[i >> 3] == 0) {
      for (int k = 0; k < 8; ++k) position += table_[i + k];
      i += 8;
      continue;
    }
    if (!bitAt(source_, i)) {
      position += table_[i++];
      continue;
    }
    // Adjacent set pixels are joined into one fill: with runs of 2, 3 and 2 and source bits 0, 1,
    // 1 it starts at 2 and covers 5 pixels.
    const int start = position;
    while (i < in_ && bitAt(source_, i)) position += table_[i++];
    const int count = std::min(position, out_) - start;
    if (count > 0) copier_->fill(destination_, start, one, count);
  }
}

RowPixel* createRowPixel(DataType type) {
  switch (type) {
    case DataType1Bit: return new RowPixelOne;
    case DataType8Bit: return new RowPixelEight;
    case DataType16Bit: return new RowPixelSixteen;
    case DataType32Bit: return new RowPixelThirtyTwo;
    case DataType64Bit: return new RowPixelSixtyFour;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Scale

int Scale::orStepFor(int ratio) {
  if (ratio <= 1) return 0;
  if (ratio == 2) return 1;
  if (ratio <= 10) return 2;
  if (ratio <= 50) return 5;
  return 10;
}

// valid_ turns true only at the very end, so an early return leaves a filter that delivers no
// rows. Failures after addInput keep the input connected, which createScale tells apart by the
// input count.
Scale::Scale(RowProviderInterface* input, const Size& target) {
  RowProviderInterface* added = input;
  if (target.width <= 0 || target.height <= 0 || !input || !addInput(added)) {
    initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
    return;
  }
  init(target);
  Size in{};
  added->getSize(in);
  const DataModel* model = added->getDataModel();
  if (!model || in.width < 1 || in.height < 1) return;
  inHeight_ = in.height;
  outHeight_ = target.height;
  ratio_ = static_cast<double>(inHeight_) / outHeight_;
  inputRowBytes_ = added->getRowBytes();
  if (inputRowBytes_ < 1) return;
  orShrink_ = model->getDataModelType() == DataModelTypeBitonal && outHeight_ < inHeight_;
  if (orShrink_) orStep_ = orStepFor(inHeight_ / outHeight_);
  try {
    row_.resize(inputRowBytes_);
    std::memset(row_.getData(), 0, static_cast<std::size_t>(inputRowBytes_));
    // A bitonal shrink needs the mapper even at equal widths, because a plain copy would replace
    // the rows already combined.
    if (in.width != target.width || orShrink_) {
      columns_.reset(createRowPixel(model->getDataType()));
      if (!columns_) return;
      columns_->setup(in.width, target.width);
      columnsScaled_ = true;
    }
  } catch (const std::bad_alloc&) {
    columns_.reset();
    return;
  }
  valid_ = true;
}

Scale::~Scale() = default;

// lastRead_ advances even when the input has run dry, so the loops in getNextRow end and the
// remaining output repeats what row_ last held.
void Scale::readRow(RowProviderInterface& input) {
  if (input.getRowsRemaining() > 0) input.getNextRow(row_);
  ++lastRead_;
}

void Scale::skipRow(RowProviderInterface& input) {
  // Read and dropped: the row buffer is free to take it.
  readRow(input);
}

void Scale::getNextRow(DataBuffer& out) {
  if (!valid_ || delivered_ >= outHeight_) return;
  const int outBytes = std::max(getRowBytes(), columnsScaled_ ? 0 : inputRowBytes_);
  if (out.getSize() < outBytes) out.resize(outBytes);
  RowProviderInterface& input = *getInput(0);
  // The centre of the output row is sampled: 10 rows to 4 give c as 1, 3, 6 and 8. Enlarging 2 to
  // 4 gives 0, 0, 1 and 1, and a repeated c reuses row_ without reading.
  const int c = std::min(static_cast<int>(std::floor((delivered_ + 0.5) * ratio_)), inHeight_ - 1);

  if (!orShrink_) {
    while (lastRead_ < c) readRow(input);
    if (columnsScaled_) {
      columns_->setBuffers(row_.getData(), out.getData());
      columns_->scaleRow();
    } else {
      std::memcpy(out.getData(), row_.getData(), static_cast<std::size_t>(inputRowBytes_));
    }
  } else {
    // Cleared once for the whole output row; every row below ORs into it.
    columns_->setBuffers(row_.getData(), out.getData());
    if (lastRead_ >= c) {
      columns_->scaleRow();
    } else if (orStep_ < 1) {
      while (lastRead_ < c) {
        readRow(input);
        columns_->scaleRow();
      }
    } else {
      // Multiples of orStep_ count from the top of the image, not from the previous output row.
      // For 100 rows to 10 the step is 2: the first output row combines 0, 2, 4 and 5, the second
      // 6, 8, 10, 12, 14 and 15. Row c is included whatever its index.
      while (lastRead_ + 1 < c) {
        if ((lastRead_ + 1) % orStep_ == 0) {
          readRow(input);
          columns_->scaleRow();
        } else {
          skipRow(input);
        }
      }
      readRow(input);
      columns_->scaleRow();
    }
  }
  ++delivered_;
}

int Scale::getRowsRemaining() const { return valid_ ? outHeight_ - delivered_ : 0; }

bool Scale::isValid() const { return valid_ && ImageFilter::isValid(); }

// An input count of 0 means the constructor left the input with its caller, so it is deleted here.
// The returned scale may still be not valid.
Scale* createScale(RowProviderInterface* input, const Size& target) {
  auto* scale = new Scale(input, target);
  if (input && scale->getInputCount() == 0) delete input;
  return scale;
}

}  // namespace Oxel
