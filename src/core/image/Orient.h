#pragma once

#include <cstdint>
#include <memory>

#include "oxel/Image.h"
#include "oxel/ImageFilter.h"

namespace Oxel {

// Delivers its source in another orientation code: the source is pasted
// into a private image (a static one over an owned buffer when the source is
// at most two default tiles on each side, else a temporary tiled image) and
// read back oriented. Code 0 passes the source through.
class Orient : public ImageFilter {
 public:
  Orient(RowProviderInterface* source, OrientationCode code);  // owns the source
  ~Orient() override;
  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override { return rowsRemaining_; }
  bool isValid() const override;
  // Whether a private image was made, and whether it is the static kind.
  bool hasImage() const { return image_ != nullptr; }
  bool usesStaticImage() const { return image_ && image_->isStatic(); }

 private:
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::unique_ptr<ImageImp> image_;
  // The oriented read of the image; released before the image and buffer.
  std::unique_ptr<RowProviderInterface> reader_;
  RowProviderInterface* input_ = nullptr;  // reader_, or the source for code 0
  std::int32_t rowsRemaining_ = 0;
};

}  // namespace Oxel
