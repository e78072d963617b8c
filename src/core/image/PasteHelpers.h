#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class DataModel;
class PixelCopier;

// Whether pixels of the model can be fully transparent: 32-bit RGB, or a gray
// or palette model with an alpha-0 level or entry.
bool modelHasTransparency(const DataModel& model);

// Whether the region (both corners) lies inside an image of that size.
bool clipRegionToImage(const Size& imageSize, const Size& regionSize, const Offset& regionOffset);

// Whether a region of at least 1 x 1 lies wholly inside an image of that size.
bool regionInside(const Size& image, const Size& size, const Offset& origin);

// The source itself when its model equals the model, else the converter one
// of the two colour models offers; null, with the source deleted, when
// neither converts. Owns the source from the call.
RowProviderInterface* convertToModel(RowProviderInterface* source, const DataModel* model);

// The source itself when its region (origin, its size) lies inside the image;
// else an InputClipFilter over it, with the origin moved to the clipped
// region's; null, with the source deleted, when nothing of it is inside.
RowProviderInterface* clipToImage(const Size& image, RowProviderInterface* source, Offset& origin);

// Gives every transparent pixel of the source one key value, and no opaque
// pixel that value, so that a transparent paste can compare with the key.
class KeyColorMapper : public ImageFilter {
 public:
  explicit KeyColorMapper(RowProviderInterface* source);  // owns the source
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  void convertPixelValue(PixelValue& value) override;
  virtual PixelValue getKeyColor() const { return key_; }
  bool isActive() const { return active_; }

 private:
  std::int32_t delivered_ = 0;
  PixelValue key_;
  PixelValue replacement_;
  std::uint8_t table_[256] = {};
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  DataModelType kind_ = DataModelTypePlain;
  bool active_ = false;
};

// Crops the source to the part of its region (in image coordinates) that
// lies in the image box; the region becomes that part, whose origin is the
// new paste offset. Overlaps are inclusive: one shared row or column is kept.
class InputClipFilter : public ImageFilter {
 public:
  InputClipFilter(const Box& imageBox, RowProviderInterface* source, Box& region);
  ~InputClipFilter() override;
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

 private:
  DataBuffer row_;
  std::unique_ptr<PixelCopier> copier_;
  std::int32_t delivered_ = 0;
  std::int32_t height_ = 0;
  std::int32_t width_ = 0;
  std::int32_t skip_ = 0;
  bool valid_ = false;
};

}  // namespace Oxel
