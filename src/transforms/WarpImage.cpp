/*
 * Point-samples an image through a frame into a new target-sized image and returns a row provider
 * over it. warpImage builds the matrix from target to source coordinates, opens a read context on
 * the source and a read-write context on the output, and fetches one source pixel for each target
 * pixel. How a pixel travels is settled once per image: bits and generic values are put one at a
 * time, while byte and 32-bit pixels gather in a row buffer that is written once per target row.
 */
#include "transforms/WarpImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/image/DeadmanImageRowProvider.h"
#include "oxel/ColorModels.h"
#include "oxel/Image.h"
#include "oxel/ImageContext.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/StandardModel.h"

namespace Oxel {

namespace {

constexpr int kReadAccess = 0;
constexpr int kReadWriteAccess = 1;
// A context caches its image's tile row when that is at most this wide.
constexpr int kWidestCachedTileRow = 10;

// How one pixel is carried from the image to the output.
enum class Carry { Bit, Byte, Word, PackedRgb, Value };

// Gray values and palette indexes both travel as raw bytes. That holds because the output of an
// RGB image is created with the image's own model, so an index means the same on both sides.
Carry carryFor(const DataModel& model) {
  if (dynamic_cast<const RgbModel*>(&model)) {
    switch (model.getPixelType()) {
      case PixelTypeBitonal: return Carry::Bit;
      case PixelTypeGray:
      case PixelTypePalette: return Carry::Byte;
      case PixelTypeRgb: return Carry::Word;
      default: return Carry::Value;
    }
  }
  if (model.getDataModelType() == DataModelTypeRgb5b) return Carry::PackedRgb;
  return Carry::Value;
}

// A row of 8 tiles gives a capacity of 8, a row of 11 gives 1, and so does a count left at 0.
int cacheCapacity(const ImageImp& image) {
  int down = 0, across = 0;
  image.getTileCount(down, across);
  return across > kWidestCachedTileRow || across < 1 ? 1 : across;
}

// The source pixel index of coordinate q: q + 0.5 truncated toward zero.
// Coordinates beyond the int range (and NaN) are outside the image: -1.
int sourceIndex(double q) {
  const double v = q + 0.5;
  // The bounds are the first values whose truncation no longer fits an int, because casting such a
  // double is undefined. The test is negated so that NaN, for which both comparisons are false,
  // also ends in -1.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return -1;
  return static_cast<int>(v);
}

bool usable(const std::unique_ptr<ImageContext>& context) {
  return context && context->isConstructed();
}

}  // namespace

RowProviderInterface* warpImage(Image* image, const int targetSize[2], const Point2d& origin,
                                const Vector2d& xAxis, const Vector2d& yAxis) {
  if (!image || !targetSize || targetSize[0] < 1 || targetSize[1] < 1) return nullptr;
  ImageImp* imp = getHandleImp(*image);
  const DataModel* model = imp ? imp->getDataModel() : nullptr;
  if (!model) return nullptr;
  const Size source = imp->getSize();
  const Size target{targetSize[0], targetSize[1]};

  // Colours other than RGB come out as 32-bit RGB over transparent black.
  const DataModelType kind = model->getDataModelType();
  const bool toRgb = isRgbLikeModelType(kind) && kind != DataModelTypeRgb;
  std::unique_ptr<Image> output;
  if (toRgb) {
    PixelValue clear(PixelTypeRgb);
    clear.clear();
    output.reset(new Image(target, RgbModel(32), clear, kAutomaticTileSize));
  } else {
    output.reset(new Image(target, *model, imp->getClearColor(), kAutomaticTileSize));
  }
  if (!output->isConstructed()) return nullptr;
  ImageImp* outImp = getHandleImp(*output);
  const DataModel* outModel = outImp->getDataModel();
  if (!outModel) return nullptr;

  // Target coordinates to source coordinates.
  Matrix3x3 toSource;
  // For a 100 x 50 image with origin (10, 0), xAxis (200, 0) and yAxis (0, 100), target point (30,
  // 20) has u = 0.1 and v = 0.2 and so maps to source point (10, 10).
  toSource.setFrameMapping(origin, xAxis, yAxis, Point2d(0.0, 0.0),
                           Vector2d(source.width, 0.0), Vector2d(0.0, source.height));
  {
    // The enclosing block ends both contexts before the output image is handed to the provider.
    std::unique_ptr<ImageContext> in(
        image->createContext(kReadAccess, source, Offset{0, 0}, cacheCapacity(*imp)));
    std::unique_ptr<ImageContext> out(
        output->createContext(kReadWriteAccess, target, Offset{0, 0}, cacheCapacity(*outImp)));
    if (!usable(in) || !usable(out)) return nullptr;
    ImageContext& from = *in;
    ImageContext& to = *out;
    // With strict bounds off, a coordinate outside the image reads as the clear colour, so the
    // loop needs no range test of its own.
    from.setStrictBounds(false);
    from.setOutsideValue(imp->getClearColor());

    const Carry carry = carryFor(*model);
    const PixelType order = model->getPixelType();
    const PackedLayout layout = model->getPackedLayout();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(
        std::max(rowBytesForDataType(target.width, outModel->getDataType()), 0)));
    PixelValue value;
    for (int j = 0; j < target.height; ++j) {
      for (int i = 0; i < target.width; ++i) {
        Point2d q(i, j);
        q.transform(toSource);
        const int x = sourceIndex(q.x), y = sourceIndex(q.y);
        switch (carry) {
          case Carry::Bit: to.putPixel1(i, j, from.getPixel1(x, y)); break;
          case Carry::Byte: row[static_cast<std::size_t>(i)] = from.getPixel8(x, y); break;
          case Carry::Word: {
            const std::uint32_t word = from.getPixel32(x, y);
            std::memcpy(&row[static_cast<std::size_t>(i) * 4], &word, 4);
            break;
          }
          case Carry::PackedRgb: {
            RgbaColor color;
            decodeRgb5bPixel(from.getPixel16(x, y), order, layout, &color);
            std::memcpy(&row[static_cast<std::size_t>(i) * 4], &color.value, 4);
            break;
          }
          case Carry::Value:
            from.getPixel(value, x, y);
            to.putPixel(i, j, value);
            break;
        }
      }
      // Bit and Value have already put their pixels one by one and leave the row buffer unused;
      // writing it for them would overwrite the output with zeros.
      if (carry == Carry::Byte || carry == Carry::Word || carry == Carry::PackedRgb)
        to.writeRow(j, 0, target.width, row.data());
    }
  }  // the contexts write the output back as they go

  // Ownership moves along a chain: the output image goes to the provider, and the provider to
  // convertToStandardModel. If the provider is not valid, the unique_ptr frees it.
  auto provider = std::make_unique<DeadmanImageRowProvider>(output.release());
  if (!provider->isValid()) return nullptr;
  return convertToStandardModel(provider.release());
}

}  // namespace Oxel
