/*
 * Rotates an image by up to a quarter turn either way as three successive shears, X, Y and X
 * again, each pulling rows from the one before. The constructor builds the whole chain, picks a
 * windowed or tiled Y pass by memory need and works out the crop; getNextRow then only copies the
 * cropped part of each final row. For a turn combined with one of eight orientations, the input is
 * first brought into a suitable color model and pasted reoriented into a temporary image, which
 * feeds the same rotation. A failed construction step leaves the filter not valid, and it then
 * delivers no rows.
 */
#include "transforms/Rotate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/SaturatingConversions.h"
#include "core/image/TiledImage.h"
#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "transforms/RotateTestHook.h"
#include "transforms/ShearSupport.h"
#include "transforms/Shears.h"

namespace Oxel {

namespace {

// Above this many bytes of first-pass rows the Y pass is tiled.
constexpr std::int64_t kTiledThreshold = 0x4B00000;
// Read once per Rotate constructor, so a change through the hook affects only rotations built
// afterwards.
std::atomic<std::int64_t> tiledThresholdBytes{kTiledThreshold};

// Up to this angle tan(angle / 2) stays within -1 to 1, so an X pass shifts neighbouring rows by
// at most one pixel against each other.
constexpr double kHalfPi = 3.141592653589793 / 2;

}  // namespace

namespace RotateTestHook {

void setTiledThreshold(std::int64_t bytes) { tiledThresholdBytes.store(bytes); }
void resetTiledThreshold() { tiledThresholdBytes.store(kTiledThreshold); }
std::int64_t tiledThreshold() { return tiledThresholdBytes.load(); }

}  // namespace RotateTestHook

// ---- Rotate ----------------------------------------------------------------------------

Rotate::Rotate(RowProviderInterface* input, const double* angle, PixelValue fill, bool rounded,
               bool alphaAware) {
  // Ownership is taken before any check, so the early returns also free the input.
  std::unique_ptr<RowProviderInterface> owned(input);
  if (!owned || !angle || !std::isfinite(*angle) || std::fabs(*angle) > kHalfPi) {
    ShearSupport::initNotValid(*this);
    return;
  }
  angle_ = *angle;
  owned->getSize(inputSize_);
  if (inputSize_.width < 1 || inputSize_.height < 1) {
    ShearSupport::initNotValid(*this);
    return;
  }
  // At 30 degrees the factors are about -0.268 and 0.5; the first and last pass share the X
  // factor.
  xFactor_ = -std::tan(angle_ / 2);
  yFactor_ = std::sin(angle_);
  const Point2d corners[4] = {Point2d(0, 0), Point2d(inputSize_.width - 1, 0),
                              Point2d(inputSize_.width - 1, inputSize_.height - 1),
                              Point2d(0, inputSize_.height - 1)};

  std::unique_ptr<XShear> first(createXShear(owned.release(), &xFactor_, fill, rounded, alphaAware));
  if (!first) {
    ShearSupport::initNotValid(*this);
    return;
  }
  // The next pass reads rows in this pass's output model, so the fill value has to follow it
  // there, and before first is released. The same happens after the Y pass.
  first->convertPixelValue(fill);
  first->getSize(firstShearSize_);

  // The Y window's rows of the first pass, in 64 bits.
  const std::int64_t windowRows =
      static_cast<std::int64_t>(std::ceil(std::fabs(yFactor_) * (firstShearSize_.width - 1))) + 1;
  // A sloped output row of the Y pass draws on this many first-pass rows at once. With a factor of
  // 0.5 and a width of 10001 that is 5001 rows; at 40004 bytes each they take 200060004 bytes,
  // above the default threshold of 78643200, so the pass is tiled.
  const std::int64_t windowBytes = static_cast<std::int64_t>(first->getRowBytes()) * windowRows;
  std::unique_ptr<ImageFilter> yPass;
  ShearInterface* windowed = nullptr;
  if (windowBytes > tiledThresholdBytes.load()) {
    yPass.reset(new TiledYShear(first.release(), &yFactor_, fill, alphaAware));
    tiled_ = true;
  } else {
    // The windowed pass is given the opposite sign to the tiled one, while the point mapping uses
    // yFactor_ unchanged for both.
    const double negated = -yFactor_;
    YShear* y = createYShear(first.release(), &negated, fill, rounded, alphaAware);
    yPass.reset(y);
    // Kept as a plain pointer because the pass is about to move into the chain, yet its rows must
    // still be skipped once the crop is known.
    windowed = y;
  }
  if (!yPass || !yPass->isValid()) {
    yPass.reset();
    ShearSupport::initNotValid(*this);
    return;
  }
  yPass->convertPixelValue(fill);
  yPass->getSize(yShearSize_);

  std::unique_ptr<XShear> last(createXShear(yPass.release(), &xFactor_, fill, rounded, alphaAware));
  if (!last) {
    ShearSupport::initNotValid(*this);
    return;
  }
  Size lastSize{};
  last->getSize(lastSize);

  // The tiled path keeps the whole last pass, so its output can be larger than a cropped one, and
  // with a zero origin no rows are skipped.
  if (tiled_) {
    crop_.set(Offset{0, 0}, lastSize);
  } else {
    // The corners' images: truncated for the minima, rounded for the maxima.
    crop_.min = Offset{0, 0};
    // mapPoint subtracts crop_.min, so that origin has to be zero while the corners are mapped.
    // The extremes make the first corner replace all four bounds.
    Offset low{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    Offset high{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    for (const Point2d& corner : corners) {
      Point2d p = corner;
      mapPoint(p, false);
      low.x = std::min(low.x, truncateToInt(p.x));
      low.y = std::min(low.y, truncateToInt(p.y));
      Point2d q = corner;
      mapPoint(q, true);
      high.x = std::max(high.x, truncateToInt(q.x));
      high.y = std::max(high.y, truncateToInt(q.y));
    }
    // Kept inside the last pass, so that no row copy reaches past it.
    crop_.min = Offset{std::clamp(low.x, 0, std::max(0, lastSize.width - 1)),
                       std::clamp(low.y, 0, std::max(0, lastSize.height - 1))};
    // Using the clamped minimum as the lower bound keeps max from falling below min, so the crop
    // is at least one pixel each way.
    crop_.max = Offset{std::clamp(high.x, crop_.min.x, std::max(0, lastSize.width - 1)),
                       std::clamp(high.y, crop_.min.y, std::max(0, lastSize.height - 1))};
  }
  // Both ends are inclusive: 3 to 102 is 100 pixels.
  outputSize_ = Size{crop_.max.x - crop_.min.x + 1, crop_.max.y - crop_.min.y + 1};
  // The clamps above turn an empty last pass into a 1 by 1 crop, which this undoes.
  if (lastSize.width < 1 || lastSize.height < 1) outputSize_ = Size{};
  initWithModel(outputSize_, *last->getDataModel());
  RowProviderInterface* connected = last.get();
  // last gives up ownership only after the connection succeeds; on failure valid_ is still false.
  if (!addInput(connected)) return;
  XShear* lastPass = last.release();
  lastPass_ = lastPass;
  rowsRemaining_ = outputSize_.height;
  if (crop_.min.y > 0) {
    // The Y pass drops its rows; the last pass only counts them, since the
    // rows it would read are gone upstream.
    if (windowed) windowed->skipRows(crop_.min.y);
    lastPass->skipRows(crop_.min.y);
  }
  // The crop is a byte copy, so it relies on sheared rows having whole-byte pixels. At 4 bytes per
  // pixel, a crop starting at x = 5 skips 20 bytes.
  bytesPerPixel_ = bitsPerPixelForDataType(lastPass->getDataModel()->getDataType()) / 8;
  cropOffset_ = crop_.min.x * bytesPerPixel_;
  rowLength_ = outputSize_.width * bytesPerPixel_;
  valid_ = true;
}

Rotate::~Rotate() = default;

bool Rotate::isValid() const { return valid_ && ImageFilter::isValid(); }

void Rotate::getNextRow(DataBuffer& out) {
  if (!valid_ || rowsRemaining_ <= 0) return;
  lastPass_->getNextRow(row_);
  // The caller's buffer is only ever grown. Bytes beyond rowLength_ are not written and keep what
  // they held.
  const int bytes = std::max(getRowBytes(), rowLength_);
  if (out.getSize() < bytes) out.resize(bytes);
  std::memcpy(out.getData(), row_.getData() + cropOffset_, static_cast<std::size_t>(rowLength_));
  --rowsRemaining_;
}

// Follows a point through the three passes, giving each the size of its own input and making the
// result whole before the next. The constructor calls it both ways to bound the crop.
void Rotate::mapPoint(Point2d& p, bool rounding) const {
  const auto whole = [rounding](Point2d& q) {
    q = rounding ? Point2d(roundToInt(q.x), roundToInt(q.y))
                 : Point2d(truncateToInt(q.x), truncateToInt(q.y));
  };
  const int input[2] = {inputSize_.width, inputSize_.height};
  const int first[2] = {firstShearSize_.width, firstShearSize_.height};
  const int second[2] = {yShearSize_.width, yShearSize_.height};
  xShearPoint(input, &xFactor_, p);
  whole(p);
  yShearPoint(first, &yFactor_, p);
  whole(p);
  xShearPoint(second, &xFactor_, p);
  whole(p);
  p.x -= crop_.min.x;
  p.y -= crop_.min.y;
}

// Unlike mapPoint, this stays fractional until the end and truncates once, so the two can differ:
// steps of 0.6 and 0.6 from 0 give 1 here, but 0 when truncated after each.
void Rotate::mapOffset(Offset& offset) const {
  const int input[2] = {inputSize_.width, inputSize_.height};
  const int first[2] = {firstShearSize_.width, firstShearSize_.height};
  const int second[2] = {yShearSize_.width, yShearSize_.height};
  Point2d p(offset.x, offset.y);
  xShearPoint(input, &xFactor_, p);
  yShearPoint(first, &yFactor_, p);
  xShearPoint(second, &xFactor_, p);
  offset = Offset{truncateToInt(p.x) - crop_.min.x, truncateToInt(p.y) - crop_.min.y};
}

// ---- ConvertModel ----------------------------------------------------------------------

ConvertModel::ConvertModel(RowProviderInterface* input, bool alphaAware) {
  const DataModel* model = input ? input->getDataModel() : nullptr;
  if (!model) {
    delete input;
    ShearSupport::initNotValid(*this);
    return;
  }
  // wanted may point at these locals, so it must not be kept beyond the constructor.
  const RgbGrayModel gray;
  const RgbModel rgb(32);
  const DataModel* wanted = nullptr;
  // Blending needs values that can be averaged: palette indexes 3 and 5 would average to 4, an
  // unrelated color. Other model types leave wanted null and ask for no conversion.
  switch (model->getDataModelType()) {
    case DataModelTypeBitonal: wanted = &gray; break;
    case DataModelTypeGray:
      // One fully transparent level is enough to go to RGB; partly transparent levels do not
      // count. A gray model of another class has no levels to look up here and stays gray.
      if (const auto* levels = dynamic_cast<const RgbGrayModel*>(model); levels && alphaAware)
        for (int level = 0; level < 256 && !wanted; ++level)
          if (levels->getAlpha(level) == 0) wanted = &rgb;
      break;
    case DataModelTypePalette:
    case DataModelTypeRgb: wanted = &rgb; break;
    default: break;
  }
  if (!ShearSupport::connectInput(*this, input, wanted, false)) return;
  Size size{};
  // The size comes from the connected input, the same object that later delivers the rows.
  getInput(0)->getSize(size);
  init(size);
  valid_ = true;
}

ConvertModel::~ConvertModel() = default;

void ConvertModel::getNextRow(DataBuffer& out) {
  if (valid_) getInput(0)->getNextRow(out);
}

int ConvertModel::getRowsRemaining() const { return valid_ ? getInput(0)->getRowsRemaining() : 0; }

bool ConvertModel::isValid() const { return valid_ && ImageFilter::isValid(); }

// ---- OrientedRotate --------------------------------------------------------------------

OrientedRotate::OrientedRotate(RowProviderInterface* input, OrientationCode code,
                               const double* angle, PixelValue fill, bool rounded,
                               bool alphaAware)
    : angle_(angle ? *angle : 0.0), fill_(fill) {
  // A null angle has already become 0, so here, unlike in Rotate, it gives a plain reorientation
  // and no failure.
  std::unique_ptr<RowProviderInterface> owned(input);
  if (!owned || code < 0 || code > 7) {
    ShearSupport::initNotValid(*this);
    return;
  }
  std::unique_ptr<ConvertModel> converted(new ConvertModel(owned.release(), alphaAware));
  Size in{};
  // A failed conversion leaves the size at zero, so the next test catches it together with an
  // empty input.
  if (converted->isValid()) converted->getSize(in);
  if (in.width < 1 || in.height < 1) {
    ShearSupport::initNotValid(*this);
    return;
  }
  converted->convertPixelValue(fill_);
  const Size size = orientedSize(code, in);
  // An oriented write with code k is undone by an oriented read with k; for
  // the image to show what a read with the code delivers, codes 5 and 6,
  // each the other's inverse, are exchanged.
  const OrientationCode written = code == 5 ? 6 : code == 6 ? 5 : code;
  // The clone remains usable after converted is handed to pasteOriented.
  const std::unique_ptr<DataModel> model(converted->getDataModel()->clone());
  PixelValue clear = fill_;
  clear.tag = model->getPixelType();
  image_ = std::make_unique<TiledImage>();
  // The output size follows the requested code, while the paste uses the exchanged one. image_ is
  // a member because rows are still read from it after the constructor ends.
  image_->constructTemporary(size, *model, clear, kAutomaticTileSize);
  image_->pasteOriented(converted.release(), Offset{0, 0}, written);
  std::unique_ptr<RowProviderInterface> upright(image_->read(size, Offset{0, 0}));
  std::unique_ptr<Rotate> rotation(new Rotate(upright.release(), &angle_, fill_, rounded, alphaAware));
  RowProviderInterface* connected = rotation.get();
  // Validity is tested first, so a failed rotation is never connected; until the connection
  // succeeds, the smart pointer still frees it.
  if (!rotation->isValid() || !addInput(connected)) {
    ShearSupport::initNotValid(*this);
    return;
  }
  rotation_ = rotation.release();
  Size out{};
  rotation_->getSize(out);
  init(out);
  valid_ = true;
}

OrientedRotate::~OrientedRotate() = default;

void OrientedRotate::getNextRow(DataBuffer& out) {
  if (valid_) rotation_->getNextRow(out);
}

int OrientedRotate::getRowsRemaining() const { return valid_ ? rotation_->getRowsRemaining() : 0; }

bool OrientedRotate::isValid() const { return valid_ && ImageFilter::isValid(); }

void OrientedRotate::convertPixelValue(PixelValue& value) {
  if (rotation_) rotation_->convertPixelValue(value);
}

// The offset is taken as a position in the reoriented image, since only the rotation's shears and
// crop are applied.
void OrientedRotate::mapOffset(Offset& offset) const {
  if (rotation_) rotation_->mapOffset(offset);
}

}  // namespace Oxel
