#pragma once

#include "oxel/Image.h"
#include "oxel/ImageFilter.h"
#include "transforms/TemporaryImageHolder.h"

namespace Oxel {

class TiledImage;

// Turns rows delivered in one of the eight OrientationCode layouts into the
// upright image. Code 0 passes the rows through; any other code writes every
// input row into a temporary tiled image with an oriented paste of that code
// (sides exchanged for codes 4 to 7) and delivers the image's rows.
class ReorientFilter : private TemporaryImageHolder, public ImageFilter {
 public:
  // Owns the input from here on. A code outside 0 to 7 or an input without
  // a model gives a filter that is not valid (the input deleted). The
  // exceptions of the temporary image pass out.
  ReorientFilter(RowProviderInterface* input, OrientationCode code);
  ~ReorientFilter() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

  OrientationCode getOrientation() const { return code_; }
  // The temporary image, null for code 0.
  const TiledImage* getTemporaryImage() const { return image_.get(); }

 private:
  OrientationCode code_;
  bool valid_ = false;
};

}  // namespace Oxel
