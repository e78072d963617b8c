#pragma once

#include <memory>

namespace Oxel {

class TiledImage;

// Holds the temporary image of a filter that reads its rows from one. As
// the filter's first base it is destroyed after the filter's inputs, which
// read from the image.
class TemporaryImageHolder {
 protected:
  TemporaryImageHolder();
  ~TemporaryImageHolder();
  std::unique_ptr<TiledImage> image_;
};

}  // namespace Oxel
