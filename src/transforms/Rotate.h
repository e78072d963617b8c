#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"
#include "transforms/ShearSupport.h"
#include "transforms/TemporaryImageHolder.h"

namespace Oxel {

// Turns an image by an angle A as three shears: X by -tan(A / 2), Y by
// sin(A) (column x moves down by about x sin A), X by -tan(A / 2) again.
// Pixel (x, y) goes to about (x cos A - y sin A, x sin A + y cos A), rows
// counted downwards, and the result is cropped to the bounding box of the
// turned image's corners. The Y pass keeps a window of first-pass rows in
// memory, or pages the intermediate image through a temporary tiled image
// when that window would exceed 0x4B00000 bytes; the tiled result is not
// cropped.
class Rotate : public ImageFilter {
 public:
  // Owns the input from the call. Not valid (the input deleted) for a null
  // or non-finite angle, |A| > pi / 2, or a pass that cannot be made for
  // the model or its size. The fill is given in the input's first source's
  // terms; a fill of the wrong type raises ImageFilterException code 2.
  Rotate(RowProviderInterface* input, const double* angle, PixelValue fill, bool rounded,
         bool alphaAware);
  ~Rotate() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override { return rowsRemaining_; }
  bool isValid() const override;

  // Maps an input offset to the output: through the three shears exactly,
  // truncated at the end, the crop corner subtracted.
  void mapOffset(Offset& offset) const;
  // The same for a point, converted to integers after each pass (truncated,
  // or with roundToInt when rounding is set).
  void mapPoint(Point2d& p, bool rounding) const;

  bool isTiled() const { return tiled_; }
  // The crop box in the last pass's coordinates.
  const Box& getCropBox() const { return crop_; }
  double getXFactor() const { return xFactor_; }
  double getYFactor() const { return yFactor_; }
  const Size& getFirstShearSize() const { return firstShearSize_; }
  const Size& getYShearSize() const { return yShearSize_; }

 private:
  double angle_ = 0.0;
  bool valid_ = false;
  bool tiled_ = false;
  int rowsRemaining_ = 0;
  Size outputSize_{};
  Size inputSize_{};
  RowProviderInterface* lastPass_ = nullptr;
  DataBuffer row_;
  Box crop_{};
  int bytesPerPixel_ = 0;
  Size firstShearSize_{};
  Size yShearSize_{};
  double xFactor_ = 0.0;
  double yFactor_ = 0.0;
  int cropOffset_ = 0;
  int rowLength_ = 0;
};

// Connects its input in the model a rotation works in: bitonal as 8-bit
// gray; gray as 32-bit RGB when alphaAware and some level has alpha 0,
// else as it is; palette and RGB as 32-bit RGB; anything else as it is.
// Rows pass through unchanged in size.
class ConvertModel : public ImageFilter {
 public:
  // Owns the input from the call; not valid (the input deleted) when it
  // cannot be connected.
  ConvertModel(RowProviderInterface* input, bool alphaAware);
  ~ConvertModel() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;

 private:
  bool valid_ = false;
};

// An orientation code followed by a turn: the input, in the model of
// ConvertModel, is written into a temporary tiled image so that the image
// shows the input as an oriented read with the code would deliver it
// (the sides exchanged for codes 4 to 7), and that image is rotated.
class OrientedRotate : private TemporaryImageHolder, public ImageFilter {
 public:
  // Owns the input from the call; not valid (the input deleted) for a code
  // outside 0 to 7 or when the rotation is not valid. The exceptions of the
  // temporary image and of the shears pass out.
  OrientedRotate(RowProviderInterface* input, OrientationCode code, const double* angle,
                 PixelValue fill, bool rounded, bool alphaAware);
  ~OrientedRotate() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;
  // Forwarded to the inner rotation.
  void convertPixelValue(PixelValue& value) override;
  void mapOffset(Offset& offset) const;

  const Rotate* getRotation() const { return rotation_; }

 private:
  double angle_ = 0.0;
  PixelValue fill_;
  Rotate* rotation_ = nullptr;  // the input, owned through the filter part
  bool valid_ = false;
};

}  // namespace Oxel
