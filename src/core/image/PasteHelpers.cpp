/*
 * Readies a paste source for copying into an image: convertToModel brings it to the image's data
 * model, clipToImage cuts it to the image's area, and KeyColorMapper folds its transparent pixels
 * into one key value. Each step owns the source it is given and hands on that source or a filter
 * wrapped round it, so the steps can be chained. Both filters pull one input row per getNextRow
 * call; InputClipFilter also reads past the rows above the image while it is being built, so it
 * needs a source that has delivered nothing yet.
 */
#include "core/image/PasteHelpers.h"

#include <algorithm>
#include <cstring>

#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbPaletteModel.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {
namespace {

constexpr std::uint32_t kRgbKey = 0x00000100;          // green 1, alpha 0
constexpr std::uint32_t kRgbReplacement = 0xFF000000;  // opaque black
constexpr std::uint32_t kOpaqueKey = 0xFF000100;       // the key made opaque

// The alpha of level or entry i, or -1 when the model has none.
int alphaOf(const DataModel& model, int i) {
  if (const auto* gray = dynamic_cast<const RgbGrayModel*>(&model)) return gray->getAlpha(i);
  if (const auto* palette = dynamic_cast<const RgbPaletteModel*>(&model))
    return palette->getEntryAlpha(i);
  // No alpha gives -1, which callers testing for 0 take as not transparent.
  return -1;
}

}  // namespace

bool modelHasTransparency(const DataModel& model) {
  switch (model.getDataModelType()) {
    case DataModelTypeRgb:
      // Decided by the format alone; the pixels themselves are not looked at.
      return model.getBitsPerPixel() == 32;
    case DataModelTypeGray:
    case DataModelTypePalette:
      for (int i = 0; i < 256; ++i)
        if (alphaOf(model, i) == 0) return true;
      return false;
    default:
      return false;
  }
}

bool clipRegionToImage(const Size& imageSize, const Size& regionSize,
                       const Offset& regionOffset) {
  // Coordinates are 64-bit, so an offset plus a size near the int limit cannot wrap round and seem
  // to be inside.
  auto inside = [&](std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < imageSize.width && y < imageSize.height;
  };
  // The far corner is the last pixel, not one past it: 8 wide at x = 2 ends in column 9, which
  // still fits an image 10 wide.
  return inside(regionOffset.x, regionOffset.y) &&
         inside(std::int64_t(regionOffset.x) + regionSize.width - 1,
                std::int64_t(regionOffset.y) + regionSize.height - 1);
}

bool regionInside(const Size& image, const Size& size, const Offset& origin) {
  if (size.width < 1 || size.height < 1 || origin.x < 0 || origin.y < 0) return false;
  return static_cast<std::int64_t>(origin.x) + size.width <= image.width &&
         static_cast<std::int64_t>(origin.y) + size.height <= image.height;
}

RowProviderInterface* convertToModel(RowProviderInterface* source, const DataModel* model) {
  std::unique_ptr<RowProviderInterface> owned(source);
  const DataModel* from = source->getDataModel();
  // A null model on either side skips this test, fails the casts below and so ends in a null
  // answer.
  if (from && model && !(*model != *from)) return owned.release();
  const auto* fromSide = dynamic_cast<const ColorModelInterface*>(from);
  const auto* toSide = dynamic_cast<const ColorModelInterface*>(model);
  if (!fromSide || !toSide) return nullptr;
  // The source's own model is asked first, and the target's model only when that one declines.
  if (fromSide->canConvertTo(toSide)) return fromSide->createConverterTo(toSide, owned.release());
  if (toSide->canConvertFrom(fromSide))
    return toSide->createConverterFrom(fromSide, owned.release());
  return nullptr;
}

RowProviderInterface* clipToImage(const Size& image, RowProviderInterface* source,
                                  Offset& origin) {
  std::unique_ptr<RowProviderInterface> owned(source);
  Size size;
  owned->getSize(size);
  if (clipRegionToImage(image, size, origin)) return owned.release();
  Box region(origin, size);
  // The constructor rewrites region to the shared part, so the origin can be taken from it only
  // afterwards. If nothing is shared, the origin keeps its value.
  std::unique_ptr<InputClipFilter> clip(
      new InputClipFilter(Box(Offset{0, 0}, image), owned.release(), region));
  if (!clip->isValid()) return nullptr;
  origin = region.min;
  return clip.release();
}

// ---- KeyColorMapper ---------------------------------------------------------------------

KeyColorMapper::KeyColorMapper(RowProviderInterface* source) {
  addInput(source);
  Size size;
  source->getSize(size);
  init(size);
  width_ = size.width;
  height_ = size.height;
  const DataModel* model = source->getDataModel();
  // Without a model active_ stays false and rows pass through unchanged.
  if (!model) return;
  kind_ = model->getDataModelType();
  key_ = PixelValue(model->getPixelType());
  replacement_ = PixelValue(model->getPixelType());
  for (int i = 0; i < 256; ++i) table_[i] = static_cast<std::uint8_t>(i);
  if (kind_ == DataModelTypeRgb) {
    active_ = model->getBitsPerPixel() == 32;
    key_.setWord32(kRgbKey);
    replacement_.setWord32(kRgbReplacement);
  } else if (kind_ == DataModelTypeGray || kind_ == DataModelTypePalette) {
    // The first alpha-0 index stands for all the others: with alpha 0 at 3, 7 and 9, the table
    // sends 7 and 9 to 3 and the key is 3. Index 3 is itself transparent, so no opaque pixel can
    // carry the key.
    int first = -1;
    for (int i = 0; i < 256; ++i) {
      if (alphaOf(*model, i) != 0) continue;
      if (first < 0) first = i;
      table_[i] = static_cast<std::uint8_t>(first);
    }
    if (first >= 0) {
      active_ = true;
      key_.value[0] = static_cast<std::uint8_t>(first);
    }
  }
}

void KeyColorMapper::getNextRow(DataBuffer& out) {
  // The input writes straight into the caller's buffer, and the mapping then happens in place.
  getInput(0)->getNextRow(out);
  ++delivered_;
  if (!active_) return;
  std::uint8_t* p = out.getData();
  if (kind_ == DataModelTypeRgb) {
    const int n = std::min(width_, out.getSize() / 4);
    for (int i = 0; i < n; ++i, p += 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      // 0x00123456 becomes the key 0x00000100; 0x80123456 becomes 0xFF123456; 0x80000100 first
      // becomes 0xFF000100 and then opaque black. An opaque pixel therefore differs from the key
      // even in its low 24 bits.
      if ((v >> 24) == 0)
        v = kRgbKey;
      else {
        v |= 0xFF000000u;
        if (v == kOpaqueKey) v = kRgbReplacement;
      }
      std::memcpy(p, &v, 4);
    }
    return;
  }
  const int n = std::min(width_, out.getSize());
  for (int i = 0; i < n; ++i) p[i] = table_[p[i]];
}

int KeyColorMapper::getRowsRemaining() const { return height_ - delivered_; }

void KeyColorMapper::convertPixelValue(PixelValue& value) {
  // The base class goes first, so the tests below see the value as it left it.
  ImageFilter::convertPixelValue(value);
  if (!active_) return;
  if (kind_ == DataModelTypeRgb) {
    if (value.tag == PixelTypeRgb && (value.getWord32() >> 24) == 0)
      value = key_;
    else if (value.getWord32() == kOpaqueKey)
      value = replacement_;
    return;
  }
  // A bitonal value is left alone, since it is not an index into the 256-entry table.
  if (value.tag != PixelTypeBitonal) value.value[0] = table_[value.value[0]];
}

// ---- InputClipFilter --------------------------------------------------------------------

InputClipFilter::InputClipFilter(const Box& imageBox, RowProviderInterface* source,
                                 Box& region) {
  // Taken before region is overwritten below. It is measured from 0, so the image box has to start
  // at the origin, as clipToImage's does. A source 10 wide at x = -3 skips 3 pixels and keeps 7.
  skip_ = region.min.x < 0 ? -region.min.x : 0;
  const int rowsAbove = region.min.y < 0 ? -region.min.y : 0;
  if (imageBox.intersects(region)) {
    if (!imageBox.contains(region)) {
      Box shared;
      imageBox.intersect(region, shared);
      region = shared;
    }
    valid_ = true;
  }
  const Size clipped = valid_ ? region.getSize() : Size{0, 0};
  width_ = clipped.width;
  height_ = clipped.height;
  addInput(source);
  init(clipped);
  const DataModel* model = source->getDataModel();
  copier_.reset(model ? createPixelCopier(model->getDataType(), false, nullptr) : nullptr);
  if (!copier_) valid_ = false;
  row_.resize(source->getRowBytes());
  if (!valid_) return;
  // Rows above the image are read and dropped here, so that the first getNextRow delivers the
  // first visible one.
  for (int i = 0; i < rowsAbove && source->getRowsRemaining() > 0; ++i) source->getNextRow(row_);
}

InputClipFilter::~InputClipFilter() = default;

void InputClipFilter::getNextRow(DataBuffer& out) {
  if (delivered_ >= height_) return;
  getInput(0)->getNextRow(row_);
  // The whole input row lands in row_, and width_ pixels from skip_ on move to the start of the
  // output.
  copier_->copy(out.getData(), 0, row_.getData(), skip_, width_);
  ++delivered_;
}

int InputClipFilter::getRowsRemaining() const { return valid_ ? height_ - delivered_ : 0; }

bool InputClipFilter::isValid() const { return valid_ && ImageFilter::isValid(); }

}  // namespace Oxel
