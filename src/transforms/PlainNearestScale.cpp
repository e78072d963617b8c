/*
 * Resizes an image row by row by picking input pixels, with no blending. The constructor connects
 * the input, works out the pixel size and allocates a single input row; a failure on the way
 * leaves the filter not valid. getNextRow reads the input forwards to the row it wants, keeps it
 * in row_ for as long as output rows repeat it, and copies one pixel per column.
 */
#include "transforms/PlainNearestScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "oxel/DataModel.h"

namespace Oxel {

PlainNearestScale::PlainNearestScale(RowProviderInterface* input, const Size& size) : out_(size) {
  RowProviderInterface* added = input;
  if (!input || !addInput(added)) {
    delete added;
    initWithModel(Size{}, DataModel(SampleFormatUnsigned, DataType8Bit, 8));
    return;
  }
  added->getSize(in_);
  const DataModel* model = added->getDataModel();
  const DataType type = model ? model->getDataType() : DataType128Bit;
  bitsPerPixel_ = type <= DataType64Bit ? bitsPerPixelForDataType(type) : 128;
  init(Size{std::max(size.width, 0), std::max(size.height, 0)});
  if (!model || size.width < 1 || size.height < 1 || in_.width < 1 || in_.height < 1 ||
      getRowBytes() < 1)
    return;
  const int rowBytes = std::max(added->getRowBytes(),
                                (bitsPerPixel_ == 128 ? 16 : 0) * in_.width);
  if (rowBytes < 1) return;
  try {
    row_.resize(rowBytes);
    // Cleared so that the output is defined, as zeros, even when the input has no row left to
    // give.
    std::memset(row_.getData(), 0, static_cast<std::size_t>(rowBytes));
  } catch (const std::bad_alloc&) {
    return;
  }
  valid_ = true;
}

PlainNearestScale::~PlainNearestScale() = default;

void PlainNearestScale::getNextRow(DataBuffer& out) {
  if (!valid_ || delivered_ >= out_.height) return;
  const int rowBytes = getRowBytes();
  if (out.getSize() < rowBytes) out.resize(rowBytes);
  RowProviderInterface& input = *getInput(0);
  const double rowRatio = static_cast<double>(in_.height) / out_.height;
  // Shrinking 10 rows to 4 picks rows 1, 3, 6 and 8. The choice never decreases, so the input is
  // read forwards only; when it ends early, the last row read is used again.
  const int wanted = std::clamp(static_cast<int>(std::floor((delivered_ + 0.5) * rowRatio)), 0,
                                in_.height - 1);
  ++delivered_;
  while (lastRead_ < wanted && input.getRowsRemaining() > 0) {
    input.getNextRow(row_);
    ++lastRead_;
  }
  const std::uint8_t* in = row_.getData();
  std::uint8_t* dest = out.getData();
  // The 1-bit branch below only sets bits, so the row has to start at zero.
  std::memset(dest, 0, static_cast<std::size_t>(rowBytes));
  const double columnRatio = static_cast<double>(in_.width) / out_.width;
  const int bytes = bitsPerPixel_ / 8;
  for (int i = 0; i < out_.width; ++i) {
    // Enlarging 2 columns to 4 computes 0, 1, 1 and 2; the limit turns that 2 into 1, the last
    // column.
    const int x = std::min(static_cast<int>(i * columnRatio + 0.5), in_.width - 1);
    if (bitsPerPixel_ == 1) {
      if (in[x >> 3] >> (7 - (x & 7)) & 1) dest[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    } else {
      std::memcpy(dest + static_cast<std::size_t>(i) * bytes,
                  in + static_cast<std::size_t>(x) * bytes, static_cast<std::size_t>(bytes));
    }
  }
}

int PlainNearestScale::getRowsRemaining() const { return valid_ ? out_.height - delivered_ : 0; }

bool PlainNearestScale::isValid() const { return valid_ && ImageFilter::isValid(); }

RowProviderInterface* createNearestScale(RowProviderInterface* rows, const Size& size) {
  return new PlainNearestScale(rows, size);
}

}  // namespace Oxel
