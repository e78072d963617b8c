#pragma once

#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/PixelTypes.h"
#include "transforms/Resampler.h"

namespace Oxel {

class RowProviderInterface;

// Plans the rows of a target raster through which an image is seen when its
// top-left corner, full width and full height are placed in target pixel
// coordinates by a frame: the origin and two axis vectors. The frame maps
// (u, v) in [0, 1] x [0, 1] to target point origin + u * xAxis + v * yAxis
// and to source point (u * W, v * H).
//
// The plan is a chain of row filters over only the region of the image the
// target shows: an oriented (or sub-sampled) read, resampling to the size
// the target needs, orientation and the residual turn, and placement in the
// target box over the background. Frames the chain cannot express (thin or
// skewed targets, and turned long thin targets over files cheap to re-read)
// are point-sampled into a target-sized image instead; a target that shows
// at most 2 x 2 source pixels is one colour.
//
// Used on the stack by one thread; the chain that build returns does not
// refer to the planner.
class TransformPlanner {
 public:
  // The default frame places the image at (0, 0) at its own size; the
  // background is a copy of the image's clear colour. The image stays the
  // caller's and must outlive the planner and the chain.
  TransformPlanner(Image* image, const int targetSize[2]);
  ~TransformPlanner();
  TransformPlanner(const TransformPlanner&) = delete;
  TransformPlanner& operator=(const TransformPlanner&) = delete;

  void setBackground(PixelValue background);
  // Passed to the resamplers and rotations: transparent pixels lend their
  // weight to opaque neighbours.
  void setAlphaAware(bool alphaAware);
  void setFrame(const Point2d& origin, const Vector2d& xAxis, const Vector2d& yAxis);

  // A new provider of exactly the target size, owned by the caller, or null
  // when the target shows nothing of the image or the frame cannot be
  // served: a target side below 1, an axis of zero length, parallel axes,
  // or a frame value that is not a finite number. The kernel and fast go to
  // the resampler; rounded selects whole-pixel shifts in rotations.
  //
  // The background may be converted in place into the chain's terms, so a
  // second build can see the converted value. Exceptions of the image, its
  // file and the filters pass to the caller.
  RowProviderInterface* build(ResampleKernel kernel, bool fast, bool rounded);

  const PixelValue& getBackground() const { return background_; }

 private:
  // The frame can be planned: finite values, axes of non-zero length that
  // are not parallel, an image and a target of at least 1 x 1.
  bool isPlannable() const;

  Box sourceBox_;
  Image* image_ = nullptr;
  PixelValue background_;
  Point2d origin_;
  Vector2d xAxis_;
  Vector2d yAxis_;
  Size sourceSize_;
  Size targetSize_;
  bool backgroundSet_ = false;
  bool alphaAware_ = false;
};

// Splits a frame's axes into one of the eight axis-aligned orientation codes
// and the signed counter-clockwise turn (radians, at most pi/4 in size) from
// the x axis's dominant axis to the x axis itself.
void decomposeAxes(const Vector2d& xAxis, const Vector2d& yAxis, OrientationCode& code,
                   double& angle);

}  // namespace Oxel
