/*
 * Shears the columns of an image up or down while its rows stream through a window just deep
 * enough for the steepest column. finish sizes the window, sets an offset for each column and
 * loads the first input row. Each output row then takes column x from window row offsets_[x],
 * after which advanceWindow drops the oldest row and brings in the next input row or the fill. The
 * interpolated classes also pass a share of each pixel down to the next output row through
 * carries_, so rows have to be worked through in order, even skipped ones.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/base/SessionServices.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "runtime/blit/BlitterFactory.h"
#include "transforms/ShearSupport.h"
#include "transforms/Shears.h"

namespace Oxel {

namespace {

// Most bytes a Y shear allocates for its window and its column data
// together; a wider or steeper shear is not valid.
constexpr long long kMaxWindowBytes = 0x7FFFFFFFLL;

}  // namespace

// ---- ScrollingDataBuffer ---------------------------------------------------------------

ScrollingDataBuffer::ScrollingDataBuffer() = default;

ScrollingDataBuffer::~ScrollingDataBuffer() { release(); }

void ScrollingDataBuffer::release() {
  trackedFree(block_);
  block_ = nullptr;
  rows_.reset();
  count_ = 0;
  rowBytes_ = 0;
}

int ScrollingDataBuffer::getSize() const { return rowBytes_; }

// The newest row stands for the whole buffer, so input_->getNextRow(window_) writes straight into
// that row and leaves the older ones alone.
std::uint8_t* ScrollingDataBuffer::getData() { return count_ > 0 ? rows_[count_ - 1] : nullptr; }

const std::uint8_t* ScrollingDataBuffer::getData() const {
  return count_ > 0 ? rows_[count_ - 1] : nullptr;
}

// False means memory ran out and leaves the buffer empty. A count or row size of 0 succeeds with
// no rows, which finish uses to free the window.
bool ScrollingDataBuffer::allocateRows(int count, int rowBytes) {
  release();
  if (count <= 0 || rowBytes <= 0) return true;
  const long long total = static_cast<long long>(count) * rowBytes;
  auto* block = static_cast<std::uint8_t*>(trackedAllocate(static_cast<std::size_t>(total)));
  if (!block) return false;
  // Zeroed like every data buffer: no row's padding carries old heap bytes.
  std::memset(block, 0, static_cast<std::size_t>(total));
  std::unique_ptr<std::uint8_t*[]> rows(new (std::nothrow) std::uint8_t*[count]);
  if (!rows) {
    trackedFree(block);
    return false;
  }
  for (int i = 0; i < count; ++i) rows[i] = block + static_cast<std::size_t>(i) * rowBytes;
  block_ = block;
  rows_ = std::move(rows);
  count_ = count;
  rowBytes_ = rowBytes;
  return true;
}

void ScrollingDataBuffer::resize(int bytes) {
  if (bytes <= rowBytes_ || count_ <= 0) return;
  // Rebuilt at the wider row size, the rows kept in their window order.
  const long long total = static_cast<long long>(count_) * bytes;
  // Nothing changes until the new block exists, so a throw leaves the window intact. The old block
  // is freed only after the loop, since each rows_[i] points into it until its row is copied. Row
  // pointers taken earlier are stale afterwards.
  auto* block = static_cast<std::uint8_t*>(trackedAllocate(static_cast<std::size_t>(total)));
  if (!block) throw std::bad_alloc();
  for (int i = 0; i < count_; ++i) {
    std::uint8_t* to = block + static_cast<std::size_t>(i) * bytes;
    std::memcpy(to, rows_[i], static_cast<std::size_t>(rowBytes_));
    std::memset(to + rowBytes_, 0, static_cast<std::size_t>(bytes - rowBytes_));
    rows_[i] = to;
  }
  trackedFree(block_);
  block_ = block;
  rowBytes_ = bytes;
}

void ScrollingDataBuffer::assign(const DataBuffer& other) {
  std::uint8_t* to = getData();
  if (!to || !other.getData()) return;
  std::memcpy(to, other.getData(),
              static_cast<std::size_t>(std::min(rowBytes_, std::max(0, other.getSize()))));
}

// Only pointers move: rows a, b, c become b, c, a. The oldest row's memory is now the newest row
// and still holds old pixels, so the caller must overwrite it, as advanceWindow does.
void ScrollingDataBuffer::turn() {
  if (count_ < 2) return;
  std::uint8_t* oldest = rows_[0];
  std::memmove(rows_.get(), rows_.get() + 1, sizeof(std::uint8_t*) * (count_ - 1));
  rows_[count_ - 1] = oldest;
}

// ---- YShear -----------------------------------------------------------------------------

YShear::YShear(const double& s, const PixelValue& fill) : s_(s), fill_(fill) {}

YShear::~YShear() = default;

bool YShear::isValid() const { return valid_ && ImageFilter::isValid(); }

// A filter that is not valid reports 0 rows, which also turns getNextRow and skipRows into no-ops.
int YShear::getRowsRemaining() const { return valid_ ? outputHeight_ - delivered_ : 0; }

bool YShear::connect(RowProviderInterface* input, const DataModel* wanted, bool ownIfRefused) {
  if (!ShearSupport::connectInput(*this, input, wanted, ownIfRefused)) return false;
  input_ = getInput(0);
  return true;
}

void YShear::checkFill(PixelType required, const char* message) {
  convertPixelValue(fill_);
  if (fill_.tag != required) raise<ImageFilterException>(message, 2);
}

bool YShear::finish(bool interpolated) {
  Size in{};
  input_->getSize(in);
  const DataModel* model = input_->getDataModel();
  const int pixelBytes = model ? bitsPerPixelForDataType(model->getDataType()) / 8 : 0;
  // The height difference between the first and last column, in whole rows: width 5 and s_ = 0.3
  // give ceil(1.2) = 2, hence a window of 3 rows and 2 more output rows than input rows.
  const double m = std::ceil(std::fabs(s_) * (in.width > 0 ? in.width - 1 : 0));
  bool ok = model && std::isfinite(s_) && in.width >= 0 && in.height >= 0 && pixelBytes >= 1 &&
            in.height + m <= std::numeric_limits<std::int32_t>::max();
  // The cast waits for ok, because turning NaN or a double beyond the int range into an int is
  // undefined.
  const int rise = ok ? static_cast<int>(m) : 0;
  const int inputRowBytes =
      ok ? std::max(input_->getRowBytes(), rowBytesForDataType(in.width, model->getDataType()))
         : 0;
  if (ok && in.width > 0) {
    const long long rows = rise + 1LL;
    // The window, the column offsets and, interpolated, the fractions, the
    // blend tables and up to four carries a column.
    long long bytes = rows * inputRowBytes + 4LL * in.width;
    if (interpolated) bytes += (8LL + 256 + 4) * in.width;
    ok = inputRowBytes > 0 && bytes <= kMaxWindowBytes;
  }
  if (ok) {
    w_ = in.width;
    h_ = in.height;
    pixelBytes_ = pixelBytes;
    windowRows_ = rise + 1;
    try {
      ok = window_.allocateRows(w_ > 0 ? windowRows_ : 0, inputRowBytes);
      if (ok) offsets_.reset(new int[static_cast<std::size_t>(std::max(1, w_))]);
      if (ok && interpolated)
        fractions_.reset(new double[static_cast<std::size_t>(std::max(1, w_))]);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    // Gives back a window that was allocated before a later allocation failed.
    window_.allocateRows(0, 0);
    ShearSupport::initNotValid(*this);
    return false;
  }
  for (int x = 0; x < w_; ++x) {
    // exact is not negative for either sign: it grows from 0 at column 0 for a positive s_, and
    // falls to 0 at the last column for a negative one.
    const double k = s_ >= 0 ? x : x + 1.0 - w_;
    const double exact = k * s_;
    // Rounding up keeps the fraction from going negative, so a pixel's share always falls to the
    // next output row. With width 5 and s_ = 0.3, column 3 has exact 0.9, offset 1 and fraction
    // 0.1.
    const int offset = interpolated ? ceilToInt(exact) : roundToInt(exact);
    // shearColumns uses the offsets as window row indexes without a check, so they must stay
    // within the window.
    offsets_[x] = std::clamp(offset, 0, windowRows_ - 1);
    if (interpolated) fractions_[x] = std::clamp(offsets_[x] - exact, 0.0, 1.0);
  }
  columnBase_ = s_ >= 0 ? w_ : 1;
  outputHeight_ = h_ + rise;
  // Rows 0 to R - 2 hold the fill, the newest the input's first row.
  for (int i = 0; i < window_.getRowCount(); ++i)
    ShearSupport::fillPixels(window_.row(i), w_, fill_.value, pixelBytes_);
  // getNextRow shears first and advances afterwards, so the window must already hold the first
  // input row. That row is therefore read during construction.
  if (h_ > 0 && window_.getRowCount() > 0 && input_->getRowsRemaining() > 0) {
    input_->getNextRow(window_);
    inputRowsRead_ = 1;
  }
  init(Size{w_, outputHeight_});
  valid_ = true;
  return true;
}

// Runs after finish(true), which allocates and sets fractions_. A column keeps one fraction for
// the whole image, so its table is built once. If memory runs out, the valid_ that finish set is
// cleared again.
bool YShear::buildColumnTables(int carriesPerColumn) {
  try {
    tables_.reset(new std::uint8_t[256 * static_cast<std::size_t>(std::max(1, w_))]);
    carries_.reset(new std::uint8_t[static_cast<std::size_t>(std::max(1, w_)) * carriesPerColumn]);
  } catch (const std::bad_alloc&) {
    valid_ = false;
    return false;
  }
  for (int x = 0; x < w_; ++x) {
    std::uint8_t* table = tables_.get() + 256 * static_cast<std::size_t>(x);
    buildBlendTable(table, &fractions_[x]);
    // The carries start as if a row of fill had just passed: with fill 200 and fraction 0.25 the
    // carry is 50, so a fill pixel in the first output row comes out as 200 - 50 + 50 = 200 and
    // not darker.
    for (int b = 0; b < carriesPerColumn; ++b)
      carries_[static_cast<std::size_t>(x) * carriesPerColumn + b] = table[fill_.value[b]];
  }
  return true;
}

// Once the input has no more rows, fill keeps coming in, so the last output rows can drain the
// rows still held in the window.
void YShear::advanceWindow() {
  window_.turn();
  if (inputRowsRead_ < h_ && input_->getRowsRemaining() > 0) {
    input_->getNextRow(window_);
    ++inputRowsRead_;
  } else if (std::uint8_t* newest = window_.getData()) {
    ShearSupport::fillPixels(newest, w_, fill_.value, pixelBytes_);
  }
}

void YShear::getNextRow(DataBuffer& out) {
  if (getRowsRemaining() <= 0) return;
  const int bytes = getRowBytes();
  if (out.getSize() < bytes) out.resize(bytes);
  if (w_ > 0) shearColumns(out.getData());
  advanceWindow();
  ++delivered_;
}

// Skipped rows still pass through shearColumns, with no output, because the interpolated classes
// must bring their carries up to date for the row that follows. A negative n does nothing.
void YShear::skipRows(int n) {
  n = std::min(n, getRowsRemaining());
  for (int i = 0; i < n; ++i) {
    if (w_ > 0) shearColumns(nullptr);
    advanceWindow();
    ++delivered_;
  }
}

// ---- gray and RGB classes --------------------------------------------------------------

GrayYShearRounded::GrayYShearRounded(RowProviderInterface* input, const double* s,
                                     PixelValue fill)
    : YShear(ShearSupport::factorOf(s), fill) {
  const RgbGrayModel gray;
  if (!connect(input, &gray, true)) return;
  checkFill(PixelTypeGray, "GrayYShearInterpolated");
  finish(false);
}

void GrayYShearRounded::shearColumns(std::uint8_t* out) {
  // Rounded rows pass nothing on to each other, so a skipped row needs no work.
  if (!out) return;
  const std::uint8_t* const* rows = window_.rows();
  // Offset 0 reads the oldest window row, so such a column sits lowest in the output and starts
  // with windowRows_ - 1 rows of fill; the largest offset reads the newest row.
  for (int x = 0; x < w_; ++x) out[x] = rows[offsets_[x]][x];
}

GrayYShearInterpolated::GrayYShearInterpolated(RowProviderInterface* input, const double* s,
                                               PixelValue fill)
    : YShear(ShearSupport::factorOf(s), fill) {
  const RgbGrayModel gray;
  if (!connect(input, &gray, true)) return;
  checkFill(PixelTypeGray, "GrayYShearInterpolated");
  if (!finish(true) || !buildColumnTables(1)) return;
  shearer_.reset(createRowShearer(DataType8Bit, w_, false));
}

GrayYShearInterpolated::~GrayYShearInterpolated() = default;

void GrayYShearInterpolated::shearColumns(std::uint8_t* out) {
  const std::uint8_t* const* rows = window_.rows();
  // The shearer needs somewhere to write, so skipped rows take the loop below, as does a filter
  // without a shearer. Both work on the same carries_, so reads and skips can be mixed.
  if (out && shearer_) {
    shearer_->shearRowByColumns(out, rows, offsets_.get(), tables_.get(), carries_.get());
    return;
  }
  for (int x = 0; x < w_; ++x) {
    const std::uint8_t* table = tables_.get() + 256 * static_cast<std::size_t>(x);
    const int v = rows[offsets_[x]][x];
    // With fraction 0.25, a value of 100 below one of 200 gives 100 - 25 + 50 = 125 and leaves 25
    // for the next row. Both shares come from the column's one table, so the sum cannot pass 255.
    if (out) out[x] = static_cast<std::uint8_t>(v - table[v] + carries_[x]);
    carries_[x] = table[v];
  }
}

RgbYShearRounded::RgbYShearRounded(RowProviderInterface* input, const double* s, PixelValue fill)
    : YShear(ShearSupport::factorOf(s), fill) {
  const RgbModel rgb(32);
  if (!connect(input, &rgb, false)) return;
  checkFill(PixelTypeRgb, "RgbYShearRounded");
  finish(false);
}

void RgbYShearRounded::shearColumns(std::uint8_t* out) {
  if (!out) return;
  const std::uint8_t* const* rows = window_.rows();
  for (int x = 0; x < w_; ++x) std::memcpy(out + 4 * x, rows[offsets_[x]] + 4 * x, 4);
}

RgbYShearInterpolated::RgbYShearInterpolated(RowProviderInterface* input, const double* s,
                                             PixelValue fill, bool alphaFlag)
    : YShear(ShearSupport::factorOf(s), fill), alphaFlag_(alphaFlag) {
  const RgbModel rgb(32);
  if (!connect(input, &rgb, false)) return;
  checkFill(PixelTypeRgb, "RgbYShearInterpolated");
  if (!finish(true)) return;
  buildColumnTables(4);
}

void RgbYShearInterpolated::shearColumns(std::uint8_t* out) {
  const std::uint8_t* const* rows = window_.rows();
  // Without alphaFlag_ the fourth byte is not blended: it is copied whole from the window row at
  // the column's offset, and its carry stays untouched.
  const int blended = alphaFlag_ ? 4 : 3;
  for (int x = 0; x < w_; ++x) {
    const std::uint8_t* table = tables_.get() + 256 * static_cast<std::size_t>(x);
    const std::uint8_t* v = rows[offsets_[x]] + 4 * static_cast<std::size_t>(x);
    std::uint8_t* carry = carries_.get() + 4 * static_cast<std::size_t>(x);
    for (int b = 0; b < blended; ++b) {
      // carry[b] still holds the share of the pixel above at this point, so it must be used before
      // the next line replaces it. That update also runs when out is null.
      if (out) out[4 * x + b] = static_cast<std::uint8_t>(v[b] - table[v[b]] + carry[b]);
      carry[b] = table[v[b]];
    }
    if (out && !alphaFlag_) out[4 * x + 3] = v[3];
  }
}

}  // namespace Oxel
