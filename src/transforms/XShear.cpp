/*
 * Shears an image sideways: each row moves right in proportion to its distance from the row that
 * stays put, and the space opened beside it takes the fill. The filter constructors connect the
 * input, convert or check the fill, then call finish, which alone sets valid_; without it
 * getNextRow does nothing. For each row getNextRow works out shift_ and fraction_, reads the input
 * row into the caller's buffer and calls shearRow, which works in place, either moving whole
 * pixels or blending neighbours. The free functions hold the size, point and blend table
 * arithmetic.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "runtime/blit/BlitterFactory.h"
#include "transforms/Shears.h"
#include "transforms/ShearSupport.h"

namespace Oxel {

ShearInterface::~ShearInterface() = default;

// table[v] is the part of byte value v that goes to the neighbouring pixel, truncated: with a
// fraction of 0.25, table[200] is 50 and the pixel keeps 150. The fraction must lie in [0, 1] for
// the products to fit a byte. Null counts as 0 and gives a table of zeros.
void buildBlendTable(std::uint8_t table[256], const double* fraction) {
  const double f = fraction ? *fraction : 0.0;
  table[0] = 0;
  for (int i = 1; i < 256; ++i) table[i] = static_cast<std::uint8_t>(static_cast<int>(i * f));
}

// The growth is |s| * (height - 1), rounded: s = -0.5 and height 5 give -0.5 * (1 - 5) = 2 extra
// columns. A null factor leaves the size as it is.
void shearedSize(Size& out, int width, int height, const double* s) {
  const double f = s ? *s : 0.0;
  out.width = width + roundToInt(f * (f < 0 ? 1 - height : height - 1));
  out.height = height;
}

// For a negative factor the last row stays put and row 0 moves furthest, so points of the image
// still move right: s = -0.5, height 5 and y = 0 add -0.5 * (0 + 1 - 5) = 2.
void xShearPoint(const int size[2], const double* s, Point2d& p) {
  const double f = *s;
  p.x += f * (f < 0 ? p.y + 1 - size[1] : p.y);
}

void yShearPoint(const int size[2], const double* s, Point2d& p) {
  // Transposed, the Y shear by s is an X shear by -s of a size[1] x size[0]
  // image whose rows are the columns, read from the bottom up.
  const int transposed[2] = {size[1], size[0]};
  const double negated = -*s;
  Point2d q(size[1] - 1 - p.y, p.x);
  xShearPoint(transposed, &negated, q);
  // The transposed corner that ends up furthest right. Rounding its x up gives an m that no image
  // pixel's q.x exceeds, so the resulting y is not negative.
  Point2d corner(size[1] - 1, negated < 0 ? 0 : size[0] - 1);
  xShearPoint(transposed, &negated, corner);
  const double m = std::ceil(corner.x);
  p = Point2d(q.y, m - q.x);
}

// ---- XShear ---------------------------------------------------------------------------

XShear::XShear(const double& s, const PixelValue& fill) : s_(s), fill_(fill) {}

XShear::~XShear() = default;

bool XShear::isValid() const { return valid_ && ImageFilter::isValid(); }

// Rows are later read through getInput(0), as connectInput left it, and not through the pointer
// passed in. On false the constructors return at once and the filter stays not valid.
bool XShear::connect(RowProviderInterface* input, const DataModel* wanted, bool ownIfRefused) {
  if (!ShearSupport::connectInput(*this, input, wanted, ownIfRefused)) return false;
  input_ = getInput(0);
  return true;
}

// The fill is converted in place first, so the tag test sees the converted type. A mismatch throws
// out of the constructor.
void XShear::checkFill(PixelType required, const char* message) {
  convertPixelValue(fill_);
  if (fill_.tag != required) raise<ImageFilterException>(message, 2);
}

bool XShear::finish() {
  if (!sizeOutput()) {
    ShearSupport::initNotValid(*this);
    return false;
  }
  valid_ = true;
  return true;
}

bool XShear::sizeOutput() {
  Size in{};
  input_->getSize(in);
  const DataModel* model = input_->getDataModel();
  if (!model || in.width < 0 || in.height < 0 || !std::isfinite(s_)) return false;
  // Worked out in double before any cast to int, since a wide image with a steep factor could
  // overflow the output width.
  const double grown = std::fabs(s_) * (in.height > 0 ? in.height - 1 : 0);
  if (static_cast<double>(in.width) + grown > std::numeric_limits<std::int32_t>::max())
    return false;
  Size out{};
  shearedSize(out, in.width, in.height, &s_);
  if (in.width > 0 && rowBytesForDataType(out.width, model->getDataType()) <= 0) return false;
  pixelBytes_ = bitsPerPixelForDataType(model->getDataType()) / 8;
  // Rows are moved by whole bytes, so pixels smaller than a byte are refused.
  if (pixelBytes_ < 1) return false;
  w_ = in.width;
  h_ = in.height;
  // An input that has already given up rows is taken up where it stands: with 10 rows and 7 left,
  // getNextRow first computes y = 10 - 1 - 6 = 3, that row's own place in the image.
  rowsRemaining_ = std::max(0, std::min(h_, input_->getRowsRemaining()));
  init(out);
  return true;
}

void XShear::fillPixels(std::uint8_t* row, int first, int count) const {
  ShearSupport::fillPixels(row + static_cast<std::size_t>(first) * pixelBytes_, count,
                           fill_.value, pixelBytes_);
}

// The move is in place, so the order matters. With width 4, shift 2 and output width 7, pixel 6 is
// filled, pixels 0 to 3 move to 2 to 5, and only then are 0 and 1 filled; filling them first would
// destroy pixels still to be moved.
void XShear::moveWholePixels(std::uint8_t* row) const {
  Size out{};
  getSize(out);
  const int c = shift_;
  fillPixels(row, w_ + c, out.width - w_ - c);
  if (c >= 1) {
    std::memmove(row + static_cast<std::size_t>(c) * pixelBytes_, row,
                 static_cast<std::size_t>(w_) * pixelBytes_);
    fillPixels(row, 0, c);
  }
}

void XShear::getNextRow(DataBuffer& out) {
  if (!valid_ || rowsRemaining_ <= 0) return;
  --rowsRemaining_;
  const int y = h_ - 1 - rowsRemaining_;
  // k is zero or has the sign of s_, so the exact shift a is not negative for either direction of
  // shear.
  const double k = s_ >= 0 ? y : y - (h_ - 1.0);
  const double a = k * s_;
  Size size{};
  getSize(size);
  // The clamp keeps shift_ + w_ within the output row, which the in-place moves rely on. For a =
  // 1.7 shift_ is 2 and fraction_ is 0.3, the part of each pixel that belongs one place further
  // left.
  shift_ = std::clamp(roundToInt(a), 0, size.width - w_);
  fraction_ = shift_ - a;
  // The input row and the sheared row share this buffer, so it must hold the longer of the two.
  const int needed = std::max(getRowBytes(), input_->getRowBytes());
  if (out.getSize() < needed) out.resize(needed);
  input_->getNextRow(out);
  shearRow(out);
}

void XShear::skipRows(int n) {
  if (n > 0) rowsRemaining_ -= std::min(n, rowsRemaining_);
}

// ---- gray and RGB ---------------------------------------------------------------------

namespace {

constexpr const char* kGrayMessage = "GrayXShear";

}  // namespace

GrayXShearRounded::GrayXShearRounded(RowProviderInterface* input, const double* s,
                                     PixelValue fill)
    : XShear(ShearSupport::factorOf(s), fill) {
  const RgbGrayModel gray;
  if (!connect(input, &gray, true)) return;
  checkFill(PixelTypeGray, kGrayMessage);
  finish();
}

void GrayXShearRounded::shearRow(DataBuffer& row) { moveWholePixels(row.getData()); }

BlendedXShear::BlendedXShear(const double& s, const PixelValue& fill) : XShear(s, fill) {}

BlendedXShear::~BlendedXShear() = default;

// Needs the width and pixel size that finish sets, so it runs after it. A row too long for an int
// byte count gets no shearer, and shearRow then moves whole pixels.
void BlendedXShear::makeShearer(DataType type) {
  const long long bytes = static_cast<long long>(w_) * pixelBytes();
  if (bytes <= std::numeric_limits<int>::max())
    shearer_.reset(createRowShearer(type, static_cast<int>(bytes), true));
}

void BlendedXShear::shearRow(DataBuffer& row) {
  std::uint8_t* p = row.getData();
  // For a fraction from 0 up to 1/255 every table entry truncates to zero, so no pixel would pass
  // anything on and a plain move gives the same row.
  if (fraction_ * 255 < 1 || !shearer_) {
    moveWholePixels(p);
    return;
  }
  Size out{};
  getSize(out);
  fillPixels(p, w_, out.width - w_);
  // The table is rebuilt for each row because fraction_ changes from row to row. Source and
  // destination overlap in p, so the left end is filled only after the row has been sheared.
  buildBlendTable(table_, &fraction_);
  shearer_->shearRow(p + static_cast<std::size_t>(shift_) * pixelBytes(), p, table_);
  if (shift_ >= 1) fillPixels(p, 0, shift_);
}

GrayXShearInterpolated::GrayXShearInterpolated(RowProviderInterface* input, const double* s,
                                               PixelValue fill)
    : BlendedXShear(ShearSupport::factorOf(s), fill) {
  const RgbGrayModel gray;
  if (!connect(input, &gray, true)) return;
  checkFill(PixelTypeGray, kGrayMessage);
  if (finish()) makeShearer(DataType8Bit);
}

RgbXShearRounded::RgbXShearRounded(RowProviderInterface* input, const double* s, PixelValue fill)
    : XShear(ShearSupport::factorOf(s), fill) {
  const RgbModel rgb(32);
  if (!connect(input, &rgb, false)) return;
  checkFill(PixelTypeRgb, "RgbXShearRounded");
  finish();
}

void RgbXShearRounded::shearRow(DataBuffer& row) { moveWholePixels(row.getData()); }

RgbXShearInterpolated::RgbXShearInterpolated(RowProviderInterface* input, const double* s,
                                             PixelValue fill)
    : BlendedXShear(ShearSupport::factorOf(s), fill) {
  const RgbModel rgb(32);
  if (!connect(input, &rgb, false)) return;
  checkFill(PixelTypeRgb, "RgbXShearInterpolated");
  if (finish()) makeShearer(DataType32Bit);
}

// ---- plain data ------------------------------------------------------------------------

DataXShear::DataXShear(RowProviderInterface* input, const double* s, PixelValue fill)
    : XShear(ShearSupport::factorOf(s), fill) {
  if (!connect(input, nullptr, false)) return;
  // Any fill serves: it is taken as the samples' bytes.
  convertPixelValue(fill_);
  finish();
}

namespace {

template <class Sample>
Sample loadSample(const std::uint8_t* p) {
  Sample v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class Sample>
void storeSample(std::uint8_t* p, Sample v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

template <class Sample, bool Interpolated>
void DataXShearOf<Sample, Interpolated>::shearRow(DataBuffer& row) {
  std::uint8_t* p = row.getData();
  if constexpr (!Interpolated) {
    moveWholePixels(p);
  } else {
    constexpr std::size_t B = sizeof(Sample);
    Size out{};
    getSize(out);
    fillPixels(p, w_, out.width - w_);
    const double f = fraction_;
    const std::size_t c = static_cast<std::size_t>(shift_);
    const std::uint8_t* fillBytes = fill_.value;
    if constexpr (std::is_floating_point_v<Sample>) {
      double carry = 0.0;
      // Runs from the right because sample i is written to i + c, at or after its own place, so
      // only samples already read are overwritten. carry is what the right neighbour passes on:
      // with f = 0.25, c = 1 and samples 100 and 200, place 2 gets 200 - 50 = 150 and place 1 gets
      // 100 - 25 + 50 = 125.
      for (int i = w_ - 1; i >= 0; --i) {
        const std::uint8_t* at = p + i * B;
        // A sample with exactly the fill's bytes is copied unchanged and the carry is dropped, so
        // fill is not blended into data nor data into fill.
        if (std::memcmp(at, fillBytes, B) == 0) {
          std::memmove(p + (i + c) * B, at, B);
          carry = 0.0;
          continue;
        }
        const double v = loadSample<Sample>(at);
        const double share = f * v;
        storeSample(p + (i + c) * B, static_cast<Sample>(v - share + carry));
        carry = share;
      }
    } else {
      constexpr std::int64_t lo = std::numeric_limits<Sample>::min();
      constexpr std::int64_t hi = std::numeric_limits<Sample>::max();
      std::int64_t carry = 0;
      for (int i = w_ - 1; i >= 0; --i) {
        const std::uint8_t* at = p + i * B;
        if (std::memcmp(at, fillBytes, B) == 0) {
          std::memmove(p + (i + c) * B, at, B);
          carry = 0;
          continue;
        }
        const std::int64_t v = loadSample<Sample>(at);
        const auto share = static_cast<std::int64_t>(f * static_cast<double>(v));
        // The 64-bit sums hold any 32-bit sample plus a carry, and the clamp brings the result
        // into the sample's range before the narrowing cast.
        const std::int64_t result = std::clamp(v - share + carry, lo, hi);
        storeSample(p + (i + c) * B, static_cast<Sample>(result));
        carry = share;
      }
    }
    // The last carry, sample 0's share for place shift_ - 1, is not kept: that place takes the
    // fill.
    if (shift_ > 0) fillPixels(p, 0, shift_);
  }
}

// shearRow is defined in this source file, so each sample type used elsewhere must be instantiated
// here, both rounded and interpolated.
template class DataXShearOf<std::uint16_t, false>;
template class DataXShearOf<std::uint16_t, true>;
template class DataXShearOf<std::int16_t, false>;
template class DataXShearOf<std::int16_t, true>;
template class DataXShearOf<std::uint32_t, false>;
template class DataXShearOf<std::uint32_t, true>;
template class DataXShearOf<std::int32_t, false>;
template class DataXShearOf<std::int32_t, true>;
template class DataXShearOf<float, false>;
template class DataXShearOf<float, true>;

}  // namespace Oxel
