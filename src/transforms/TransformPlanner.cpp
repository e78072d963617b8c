#include "transforms/TransformPlanner.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/base/SaturatingConversions.h"
#include "core/codec/FileReadDescriptorImp.h"
#include "core/image/Orient.h"
#include "core/image/TiledImage.h"
#include "oxel/ColorModels.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/ImageContext.h"
#include "oxel/ImageFilter.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/AlignToBox.h"
#include "transforms/BlankSource.h"
#include "transforms/CreateResampler.h"
#include "transforms/Rotate.h"
#include "transforms/StandardModel.h"
#include "transforms/WarpImage.h"

namespace Oxel {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Long and thin: one side more than this many times the other.
constexpr std::int64_t kLongThinRatio = 12;
// A long thin target is point-sampled when its x axis is further than this
// off its dominant axis and the file is cheap to re-read.
constexpr double kLongThinWarpAngle = 0.008;
// Perpendicular within one pixel at the y axis's end, or within this angle.
constexpr double kSkewDistance = 1.0;
constexpr double kSkewAngle = 0.0087222;
// A turn that moves the far end of a long thin target's top row by less than
// this is dropped.
constexpr double kNegligibleTurn = 2.0;
// Up to this angle off the dominant axis a long thin target keeps its
// floored offsets where they are the smaller.
constexpr double kStraightEnough = 0.01;
constexpr double kClampFactor = 1.5;
constexpr double kLargestSide = 2147483647.0;
// Access modes of image contexts.
constexpr int kReadAccess = 0;

int saturate(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool isFinite(double v) { return std::isfinite(v); }

Size sizeOf(const RowProviderInterface& rows) {
  Size size{};
  rows.getSize(size);
  return size;
}

// The read descriptor of an image whose file may be read again, or null: a
// detached image is never read from its file again.
FileReadDescriptorImp* rereadableDescriptor(ImageImp& image) {
  if (auto* tiled = dynamic_cast<TiledImage*>(&image); tiled && tiled->isDetachedFromFile())
    return nullptr;
  FileReadDescriptor* descriptor = image.getFileReadDescriptor();
  return descriptor ? dynamic_cast<FileReadDescriptorImp*>(getHandleImp(*descriptor)) : nullptr;
}

// The pixel at (x, y) read through a read context of the whole image with a
// cache of one tile. A tiled image is read through a copy of its handle; an
// image over a caller's buffer has no copy and is read itself. False when
// the image offers no context.
bool readPixel(Image& image, ImageImp& imp, int x, int y, PixelValue& out) {
  std::unique_ptr<Image> copy;
  Image* source = &image;
  if (!imp.isStatic()) {
    copy.reset(new Image(image));
    source = copy.get();
  }
  std::unique_ptr<ImageContext> context(
      source->createContext(kReadAccess, imp.getSize(), Offset{0, 0}, 1));
  if (!context || !context->isConstructed()) return false;
  context->getPixel(out, x, y);
  return true;
}

// The region of the oriented layout (code) in the image's stored
// coordinates, W x H the stored size.
Box toStoredRegion(const Box& region, OrientationCode code, int W, int H) {
  auto map = [&](Offset p) { return orientedPixel(code, Size{W, H}, Offset{0, 0}, p.x, p.y); };
  const Offset a = map(region.min);
  const Offset b = map(region.max);
  Box stored;
  stored.min = Offset{std::min(a.x, b.x), std::min(a.y, b.y)};
  stored.max = Offset{std::max(a.x, b.x), std::max(a.y, b.y)};
  return stored;
}

// The sub-sampled rows of the stored region rs at origin, resized toward
// wanted by the file itself; null when the file offers no such rows.
RowProviderInterface* readSubSampled(FileReadDescriptorImp& file, const Size& rs,
                                     const Offset& origin, Size wanted, int sW) {
  Size c1{}, c2{};
  if (!file.getSubSampledSize(&rs, &wanted, &c1, &c2)) return nullptr;
  const Size chosen = std::abs(c1.width - sW) < std::abs(c2.width - sW) ? c1 : c2;
  std::unique_ptr<RowProviderInterface> rows;
  try {
    rows.reset(file.createSubSampledRowProvider(rs, origin, chosen));
  } catch (FileDescriptorException* e) {
    CaughtException owned(e);
    // The frame's rows cannot be sub-sampled after all: read the image.
    if (e->getCode() == 3) return nullptr;
    throw owned.release();
  }
  if (!rows || !rows->isValid()) return nullptr;
  return rows.release();
}

// The gray image's level opacities, given to the rows read from its file.
void copyGrayAlpha(const DataModel* from, const DataModel* to) {
  const auto* source = dynamic_cast<const RgbGrayModel*>(from);
  auto* target = dynamic_cast<RgbGrayModel*>(const_cast<DataModel*>(to));
  if (!source || !target || source == target) return;
  if (from->getDataModelType() != DataModelTypeGray || to->getDataModelType() != DataModelTypeGray)
    return;
  for (int level = 0; level < 256; ++level) target->setAlpha(level, source->getAlpha(level));
}

}  // namespace

// ---- decomposeAxes -----------------------------------------------------------------

void decomposeAxes(const Vector2d& xAxis, const Vector2d& yAxis, OrientationCode& code,
                   double& angle) {
  Vector2d a;
  xAxis.getDominantAxis(a);
  angle = a.getAngleBetween(xAxis);

  Vector2d p;
  a.getPerpendicular(p);
  p.normalize();
  p *= yAxis.getLength();
  if (p.dot(yAxis) < 0) p.negate();

  Vector2d turned(a);
  turned.rotate(angle);
  if (!turned.isCodirectional(xAxis)) angle = -angle;

  if (std::fabs(a.y) < std::fabs(a.x))
    code = a.x > 0 ? (p.y > 0 ? 0 : 2) : (p.y > 0 ? 1 : 3);
  else
    code = a.y > 0 ? (p.x > 0 ? 4 : 6) : (p.x > 0 ? 5 : 7);
}

// ---- TransformPlanner --------------------------------------------------------------

TransformPlanner::TransformPlanner(Image* image, const int targetSize[2]) : image_(image) {
  if (targetSize) targetSize_ = Size{targetSize[0], targetSize[1]};
  ImageImp* imp = image_ ? getHandleImp(*image_) : nullptr;
  if (imp) {
    sourceSize_ = imp->getSize();
    background_ = imp->getClearColor();
  }
  sourceBox_ = Box(Offset{0, 0}, sourceSize_);
  xAxis_ = Vector2d(sourceSize_.width, 0.0);
  yAxis_ = Vector2d(0.0, sourceSize_.height);
}

TransformPlanner::~TransformPlanner() = default;

void TransformPlanner::setBackground(PixelValue background) {
  background_ = background;
  backgroundSet_ = true;
}

void TransformPlanner::setAlphaAware(bool alphaAware) { alphaAware_ = alphaAware; }

void TransformPlanner::setFrame(const Point2d& origin, const Vector2d& xAxis,
                                const Vector2d& yAxis) {
  origin_ = origin;
  xAxis_ = xAxis;
  yAxis_ = yAxis;
}

bool TransformPlanner::isPlannable() const {
  if (!image_ || !getHandleImp(*image_)) return false;
  if (sourceSize_.width < 1 || sourceSize_.height < 1) return false;
  if (targetSize_.width < 1 || targetSize_.height < 1) return false;
  const double values[] = {origin_.x, origin_.y, xAxis_.x, xAxis_.y, yAxis_.x, yAxis_.y};
  for (double v : values)
    if (!isFinite(v)) return false;
  const double lx = xAxis_.getLength(), ly = yAxis_.getLength();
  if (!(lx > 0) || !(ly > 0) || !isFinite(lx) || !isFinite(ly)) return false;
  const double determinant = xAxis_.x * yAxis_.y - xAxis_.y * yAxis_.x;
  if (determinant == 0 || !isFinite(determinant)) return false;
  // Source pixels per target pixel and back must be numbers too.
  const double W = sourceSize_.width, H = sourceSize_.height;
  const double factors[] = {W / lx, H / ly, lx / W, ly / H};
  for (double f : factors)
    if (!isFinite(f) || !(f > 0)) return false;
  return true;
}

RowProviderInterface* TransformPlanner::build(ResampleKernel kernel, bool fast, bool rounded) {
  // Checked before anything divides by an axis length or inverts the frame.
  if (!isPlannable()) return nullptr;
  ImageImp& imp = *getHandleImp(*image_);
  const int W = sourceSize_.width, H = sourceSize_.height;
  const int tw = targetSize_.width, th = targetSize_.height;
  const int target[2] = {tw, th};
  const DataModel* imageModel = imp.getDataModel();
  if (!imageModel) return nullptr;
  Vector2d dom;
  xAxis_.getDominantAxis(dom);
  const double offDominant = std::fabs(xAxis_.getAngleBetween(dom));

  // 1. The shears' fill: a palette image with an RGB background is filled
  //    with the nearest palette index.
  PixelValue fill = background_;
  if (backgroundSet_ && imageModel->getDataModelType() == DataModelTypePalette &&
      background_.tag == PixelTypeRgb) {
    if (const auto* palette = dynamic_cast<const RgbPaletteModel*>(imageModel)) {
      fill = PixelValue(PixelTypePalette);
      fill.value[0] = static_cast<std::uint8_t>(
          palette->findNearestEntry(RgbaColor(background_.getWord32())));
    }
  }

  // 2. Frames that are point-sampled.
  if (tw <= 2 || th <= 2) return warpImage(image_, target, origin_, xAxis_, yAxis_);
  FileReadDescriptorImp* file = rereadableDescriptor(imp);
  const bool cheapRereads = file && file->hasCapability(2);
  const bool longThin = static_cast<std::int64_t>(tw) > kLongThinRatio * th ||
                        static_cast<std::int64_t>(th) > kLongThinRatio * tw;
  if (cheapRereads && longThin && offDominant > kLongThinWarpAngle)
    return warpImage(image_, target, origin_, xAxis_, yAxis_);
  {
    Vector2d p;
    xAxis_.getPerpendicular(p);
    p.normalize();
    p *= yAxis_.getLength();
    if (p.dot(yAxis_) < 0) p.negate();
    const bool skewed = (p - yAxis_).getLength() > kSkewDistance &&
                        std::fabs(xAxis_.getAngleBetween(yAxis_) - kHalfPi) > kSkewAngle;
    if (skewed) return warpImage(image_, target, origin_, xAxis_, yAxis_);
  }

  // 3. The frame as an orientation and a residual turn, and the target in
  //    the oriented image's layout.
  OrientationCode code = 0;
  double A = 0.0;
  decomposeAxes(xAxis_, yAxis_, code, A);
  Vector2d vx(tw - 1, 0.0), vy(0.0, th - 1);
  Vector2d vo = Point2d(0.0, 0.0) - origin_;
  if (longThin && A != 0) {
    // Only the top row is measured, also for a tall target.
    Vector2d turned(vx);
    turned.rotate(-A);
    const Point2d zero(0.0, 0.0);
    if ((zero + vx).distanceTo(zero + turned) < kNegligibleTurn) A = 0.0;
  }
  if (A != 0) {
    vx.rotate(-A);
    vy.rotate(-A);
    vo.rotate(-A);
  }
  Point2d o = Point2d(0.0, 0.0) + vo;

  const double lx = xAxis_.getLength(), ly = yAxis_.getLength();
  const bool transposedCode = code >= 4;
  Box B(Offset{0, 0}, orientedSize(code, Size{W, H}));
  const double sx = transposedCode ? H / ly : W / lx;
  const double sy = transposedCode ? W / lx : H / ly;
  const double tx = transposedCode ? ly / H : lx / W;
  const double ty = transposedCode ? lx / W : ly / H;
  switch (code) {
    case 1: o.x += lx; break;
    case 2: o.y += ly; break;
    case 3: o.x += lx; o.y += ly; break;
    case 5: o.y += lx; break;
    case 6: o.x += ly; break;
    case 7: o.x += ly; o.y += lx; break;
    default: break;
  }

  // 4. The region of the oriented image the target shows, and its size at
  //    the target's scale.
  Box region;
  if (W <= 1 && H <= 1) {
    region = Box(Offset{0, 0}, Size{1, 1});
  } else {
    const Point2d corners[4] = {o, o + vx, o + vx + vy, o + vy};
    Point2d polygon[4];
    for (int i = 0; i < 4; ++i) {
      polygon[i] = Point2d(corners[i].x * sx, corners[i].y * sy);
      // A frame so far out at such a scale that the corners leave the doubles.
      if (!isFinite(polygon[i].x) || !isFinite(polygon[i].y)) return nullptr;
    }
    if (!B.clipPolygonBounds(4, polygon, region)) return nullptr;
  }
  const Size regionSize = region.getSize();
  const double rw = regionSize.width, rh = regionSize.height;
  int sW = ceilToInt(rw * tx), sH = ceilToInt(rh * ty);
  if (sW <= 0 || sH <= 0) return nullptr;
  int ox = roundToInt(o.x - region.min.x * tx);
  int oy = roundToInt(o.y - region.min.y * ty);
  if (longThin) {
    const int fx = floorToInt(o.x - roundToInt(region.min.x * tx));
    const int fy = floorToInt(o.y - roundToInt(region.min.y * ty));
    if (offDominant <= kStraightEnough) {
      if (std::abs(static_cast<std::int64_t>(fx)) <= std::abs(static_cast<std::int64_t>(ox)))
        ox = std::abs(fx) <= 1 ? 0 : fx;
      if (std::abs(static_cast<std::int64_t>(fy)) <= std::abs(static_cast<std::int64_t>(oy)))
        oy = std::abs(fy) <= 1 ? 0 : fy;
    } else {
      ox = fx;
      oy = fy;
    }
  }

  // 5. Extreme enlargement is capped at twice the target; a scaled region
  //    beyond the int range cannot be served otherwise.
  const bool overflow = rw * tx > kLargestSide || rh * ty > kLargestSide;
  const bool horizontal = std::fabs(dom.x) > std::fabs(dom.y);
  const bool clamp = horizontal ? tx > kClampFactor * tw && ty > kClampFactor * th
                                : tx > kClampFactor * th && ty > kClampFactor * tw;
  if (clamp) {
    int nW, nH;
    if (tw > th) {
      nW = saturate(2 * static_cast<std::int64_t>(tw));
      nH = truncateToInt(static_cast<double>(sH) / sW * nW);
    } else {
      nH = saturate(2 * static_cast<std::int64_t>(th));
      nW = truncateToInt(static_cast<double>(sW) / sH * nH);
    }
    nW = std::max(nW, 1);
    nH = std::max(nH, 1);
    ox = truncateToInt(static_cast<double>(ox) / sW * nW);
    oy = truncateToInt(static_cast<double>(oy) / sH * nH);
    if (overflow) {
      ox = (nW - tw) >> 1;
      oy = (nH - th) >> 1;
    }
    sW = nW;
    sH = nH;
  } else if (overflow) {
    return nullptr;
  }

  // 6. The region in the image's stored coordinates.
  region = toStoredRegion(region, code, W, H);
  bool transposed = transposedCode;
  {
    Box overlap;
    if (!region.intersect(sourceBox_, overlap)) return nullptr;
    region = overlap;
  }
  const Size rs = region.getSize();
  if (rs.width <= 2 && rs.height <= 2) {
    // So few source pixels are shown that the whole target takes the colour
    // of the first of them.
    if (!readPixel(*image_, imp, region.min.x, region.min.y, fill)) return nullptr;
    return convertToStandardModel(new BlankSource(tw, th, fill, imageModel));
  }

  // 7. Reading the region: sub-sampled by the file when it can, else
  //    oriented by the image; a transposed region that holds more than
  //    twice the pixels of the result is turned after resampling instead.
  std::unique_ptr<RowProviderInterface> chain;
  if (cheapRereads && !imp.isModified()) {
    const Size wanted = transposed ? Size{sH, sW} : Size{sW, sH};
    chain.reset(readSubSampled(*file, rs, region.min, wanted, sW));
    if (chain && imageModel->getDataModelType() == DataModelTypeGray)
      copyGrayAlpha(imageModel, chain->getDataModel());
  }
  if (!chain) {
    const std::int64_t regionPixels = static_cast<std::int64_t>(rs.width) * rs.height;
    const std::int64_t scaledPixels = static_cast<std::int64_t>(sW) * sH;
    if (transposed && regionPixels > 2 * scaledPixels) {
      chain.reset(imp.read(rs, region.min));
    } else {
      chain.reset(imp.readOriented(rs, region.min, code));
      code = 0;
      transposed = false;
    }
    if (!chain) return nullptr;
  }
  if (const DataModel* model = chain->getDataModel()) {
    const DataModelType kind = model->getDataModelType();
    if (isRgbLikeModelType(kind) && kind != DataModelTypeRgb) {
      RowProviderInterface* promoted = promoteToRgb32(chain.get());
      if (!promoted) return nullptr;  // chain still owns the rows
      chain.release();
      chain.reset(promoted);
    }
  }

  // 8. Resampling to the scaled size.
  {
    const int wanted[2] = {transposed ? sH : sW, transposed ? sW : sH};
    const Size size = sizeOf(*chain);
    if (size.width != wanted[0] || size.height != wanted[1])
      chain.reset(createResampler(chain.release(), wanted, kernel, fast, alphaAware_));
    else
      chain.reset(convertToStandardModel(chain.release()));
    if (!chain) return nullptr;
  }

  // 9. Turn and orientation. The rotation is filled with L, and the box's
  //    offset follows the turn.
  if (A != 0) {
    Offset offset{ox, oy};
    if (code == 0) {
      auto* rotation = new Rotate(chain.release(), &A, fill, rounded, alphaAware_);
      chain.reset(rotation);
      if (!rotation->isValid()) return nullptr;
      rotation->mapOffset(offset);
    } else {
      auto* rotation = new OrientedRotate(chain.release(), code, &A, fill, rounded, alphaAware_);
      chain.reset(rotation);
      if (!rotation->isValid()) return nullptr;
      rotation->mapOffset(offset);
    }
    ox = offset.x;
    oy = offset.y;
  } else if (code != 0) {
    chain.reset(new Orient(chain.release(), code));
    if (!chain->isValid()) return nullptr;
  }

  // 10. The background in the chain's terms.
  if (backgroundSet_ && imageModel->getPixelType() != fill.tag) {
    if (auto* head = dynamic_cast<ImageFilter*>(chain.get())) head->convertPixelValue(background_);
  }

  // 11. Placement in the target box.
  const Size headSize = sizeOf(*chain);
  if (ox != 0 || oy != 0 || headSize != targetSize_) {
    const Offset offset{ox, oy};
    auto placed = std::make_unique<AlignToBox>(chain.get(), &offset, &targetSize_, background_);
    if (placed->getInputCount() > 0) chain.release();  // connected: the filter owns the rows
    if (!placed->isValid()) return nullptr;
    chain = std::move(placed);
  }
  return chain.release();
}

}  // namespace Oxel
