#pragma once

// Shears: every row (X shear) or every column (Y shear) of an image moves by
// an amount proportional to its index. The image grows so that nothing is
// lost, and the uncovered triangles take a fill value. Rounded shears move
// whole pixels; interpolated ones move by a fraction, blending each pixel
// with its neighbour through a blend table t[v] = trunc(v * fraction).

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFilter.h"
#include "oxel/PixelTypes.h"
#include "transforms/ShearSupport.h"
#include "transforms/TemporaryImageHolder.h"

namespace Oxel {

class DataModel;
class RowShearer;

// What every X and Y shear offers besides its rows.
class ShearInterface {
 public:
  // Drops the next n output rows.
  virtual void skipRows(int n) = 0;
  virtual ~ShearInterface();
};

// A window of rows in one block: row i of the window starts at i * rowBytes.
// The newest (last) row is the buffer's current data, so an input writes the
// next row straight into it; turning the window moves the oldest row's
// pointer to the end and makes it the newest.
class ScrollingDataBuffer : public DataBuffer {
 public:
  ScrollingDataBuffer();
  ~ScrollingDataBuffer() override;

  // The bytes of one row, and the newest row.
  int getSize() const override;
  std::uint8_t* getData() override;
  const std::uint8_t* getData() const override;
  // Widens every row to bytes when a writer asks for more than a row holds,
  // keeping the rows' contents; a smaller request changes nothing.
  void resize(int bytes) override;
  // Copies another buffer's bytes into the newest row, as far as they fit.
  void assign(const DataBuffer& other) override;

  // Frees any previous block, then allocates count rows of rowBytes bytes
  // (sized in 64 bits). A row size or count of 0 or less leaves the buffer
  // empty. False, and the buffer empty, when the block cannot be allocated.
  virtual bool allocateRows(int count, int rowBytes);
  // Moves the oldest row to the end and makes it current.
  void turn();

  int getRowCount() const { return count_; }
  // Row i of the window, oldest first.
  std::uint8_t* row(int i) { return rows_[i]; }
  const std::uint8_t* const* rows() const { return rows_.get(); }

 private:
  void release();

  std::uint8_t* block_ = nullptr;
  std::unique_ptr<std::uint8_t*[]> rows_;
  int count_ = 0;
  int rowBytes_ = 0;
};

// The X shears. Row y moves right by s * y (s >= 0) or by |s| * (h - 1 - y)
// (s < 0); the output is w + roundToInt(|s| (h - 1)) wide and h high.
class XShear : public ImageFilter, public ShearInterface {
 public:
  ~XShear() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override { return rowsRemaining_; }
  bool isValid() const override;
  // Lowers the rows remaining without reading the input: the rows were
  // already dropped upstream.
  void skipRows(int n) override;

  double getFactor() const { return s_; }
  const PixelValue& getFill() const { return fill_; }

 protected:
  XShear(const double& s, const PixelValue& fill);

  // Moves the input row at the start of row into place, by shift_ whole
  // pixels and fraction_ (shift_ - exact shift).
  virtual void shearRow(DataBuffer& row) = 0;

  // Takes the input and adds it in the wanted model, or in its own when
  // wanted is null or, with ownIfRefused, when the wanted model is refused.
  // On refusal the input is deleted and the shear stays not valid.
  bool connect(RowProviderInterface* input, const DataModel* wanted, bool ownIfRefused);
  // Converts the fill into this shear's terms and raises
  // ImageFilterException code 2 with message when its type is not required.
  void checkFill(PixelType required, const char* message);
  // Sizes the output from the connected input; false, and not valid, when
  // it cannot be.
  bool finish();

  // Bytes of one pixel of the connected model.
  int pixelBytes() const { return pixelBytes_; }
  // Writes the fill into count pixels from pixel first.
  void fillPixels(std::uint8_t* row, int first, int count) const;
  // The whole-pixel move of step 3: fill after the input pixels, move them
  // right by the shift, fill in front.
  void moveWholePixels(std::uint8_t* row) const;

  double s_;
  PixelValue fill_;
  int w_ = 0;
  int h_ = 0;
  int rowsRemaining_ = 0;
  int shift_ = 0;
  double fraction_ = 0.0;
  RowProviderInterface* input_ = nullptr;

 private:
  bool sizeOutput();

  int pixelBytes_ = 0;
  bool valid_ = false;
};

class GrayXShearRounded : public XShear {
 public:
  GrayXShearRounded(RowProviderInterface* input, const double* s, PixelValue fill);

 protected:
  void shearRow(DataBuffer& row) override;
};

// The gray and RGB interpolated X shears: a row whose fraction is at least
// 1/255 is blended through the row shearer and a blend table; any other row
// (a negative fraction too) moves by whole pixels.
class BlendedXShear : public XShear {
 public:
  ~BlendedXShear() override;

 protected:
  BlendedXShear(const double& s, const PixelValue& fill);
  void shearRow(DataBuffer& row) override;
  // The row shearer over the connected width, for 8- or 32-bit pixels.
  void makeShearer(DataType type);

 private:
  std::unique_ptr<RowShearer> shearer_;
  std::uint8_t table_[256] = {};
};

class GrayXShearInterpolated : public BlendedXShear {
 public:
  GrayXShearInterpolated(RowProviderInterface* input, const double* s, PixelValue fill);
};

class RgbXShearRounded : public XShear {
 public:
  RgbXShearRounded(RowProviderInterface* input, const double* s, PixelValue fill);

 protected:
  void shearRow(DataBuffer& row) override;
};

class RgbXShearInterpolated : public BlendedXShear {
 public:
  RgbXShearInterpolated(RowProviderInterface* input, const double* s, PixelValue fill);
};

// The X shears of plain data samples, connected in their own model. The
// interpolated ones blend every row (a negative fraction too); pixels equal
// to the fill keep their value and hand on no carry. Integer results are
// clamped to the sample type's range; float results are not.
class DataXShear : public XShear {
 protected:
  DataXShear(RowProviderInterface* input, const double* s, PixelValue fill);
};

template <class Sample, bool Interpolated>
class DataXShearOf : public DataXShear {
 public:
  DataXShearOf(RowProviderInterface* input, const double* s, PixelValue fill)
      : DataXShear(input, s, fill) {}

 protected:
  void shearRow(DataBuffer& row) override;
};

class Data16uXShearRounded : public DataXShearOf<std::uint16_t, false> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data16uXShearInterpolated : public DataXShearOf<std::uint16_t, true> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data16sXShearRounded : public DataXShearOf<std::int16_t, false> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data16sXShearInterpolated : public DataXShearOf<std::int16_t, true> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32uXShearRounded : public DataXShearOf<std::uint32_t, false> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32uXShearInterpolated : public DataXShearOf<std::uint32_t, true> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32sXShearRounded : public DataXShearOf<std::int32_t, false> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32sXShearInterpolated : public DataXShearOf<std::int32_t, true> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32fXShearRounded : public DataXShearOf<float, false> {
 public:
  using DataXShearOf::DataXShearOf;
};
class Data32fXShearInterpolated : public DataXShearOf<float, true> {
 public:
  using DataXShearOf::DataXShearOf;
};

// The Y shears, over a window of R = ceil(|s| (w - 1)) + 1 input rows.
// Output row r, column x shows input row r - (R - 1) + offset[x] (the fill
// above and below the input): column x moves up by s * x (s >= 0) or by
// |s| * (w - 1 - x) (s < 0) against the lowest column. The output is
// h + ceil(|s| (w - 1)) high and w wide.
class YShear : public ImageFilter, public ShearInterface {
 public:
  ~YShear() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  bool isValid() const override;
  // Leaves the window and the carries as n deliveries would.
  void skipRows(int n) override;

  double getFactor() const { return s_; }
  int getWindowRows() const { return windowRows_; }
  const PixelValue& getFill() const { return fill_; }

 protected:
  YShear(const double& s, const PixelValue& fill);

  // Writes output row from the window; with out null only the carries move.
  virtual void shearColumns(std::uint8_t* out) = 0;

  // As for the X shears.
  bool connect(RowProviderInterface* input, const DataModel* wanted, bool ownIfRefused);
  void checkFill(PixelType required, const char* message);
  // Sizes the output, builds the window and the column offsets (rounded or
  // ceiling); false, and not valid, when that cannot be done.
  bool finish(bool interpolated);
  // One 256-byte table per column from the column fractions, and every
  // carry started at the table of its fill byte (bytesPerPixel carries a
  // column).
  bool buildColumnTables(int carriesPerColumn);

  double s_;
  PixelValue fill_;
  int w_ = 0;
  int h_ = 0;
  int windowRows_ = 0;
  int pixelBytes_ = 0;
  ScrollingDataBuffer window_;
  std::unique_ptr<int[]> offsets_;
  std::unique_ptr<double[]> fractions_;  // interpolated: offset[x] - k * s
  std::unique_ptr<std::uint8_t[]> tables_;
  std::unique_ptr<std::uint8_t[]> carries_;

 private:
  void advanceWindow();

  RowProviderInterface* input_ = nullptr;
  int outputHeight_ = 0;
  int columnBase_ = 0;
  int delivered_ = 0;
  int inputRowsRead_ = 0;
  bool valid_ = false;
};

class GrayYShearRounded : public YShear {
 public:
  GrayYShearRounded(RowProviderInterface* input, const double* s, PixelValue fill);

 protected:
  void shearColumns(std::uint8_t* out) override;
};

class GrayYShearInterpolated : public YShear {
 public:
  GrayYShearInterpolated(RowProviderInterface* input, const double* s, PixelValue fill);
  ~GrayYShearInterpolated() override;

 protected:
  void shearColumns(std::uint8_t* out) override;

 private:
  std::unique_ptr<RowShearer> shearer_;
};

class RgbYShearRounded : public YShear {
 public:
  RgbYShearRounded(RowProviderInterface* input, const double* s, PixelValue fill);

 protected:
  void shearColumns(std::uint8_t* out) override;
};

// Blends red, green and blue; the alpha byte too when alphaFlag is set,
// otherwise it passes unchanged.
class RgbYShearInterpolated : public YShear {
 public:
  RgbYShearInterpolated(RowProviderInterface* input, const double* s, PixelValue fill,
                        bool alphaFlag);

  bool getAlphaFlag() const { return alphaFlag_; }

 protected:
  void shearColumns(std::uint8_t* out) override;

 private:
  bool alphaFlag_;
};

// A Y shear for images whose window would be too large: the input goes into
// a temporary tiled image, is read back transposed, X-sheared by -s
// (rounded) and written back transposed; the image's rows are then
// delivered. Column x moves down by about s * x; the output is
// h + roundToInt(|s| (w - 1)) high.
class TiledYShear : private TemporaryImageHolder, public ImageFilter {
 public:
  // Owns the input from the call; not valid (the input deleted) for a null
  // or non-finite factor, an input without a model or a size past int32.
  // The exceptions of the temporary image pass out.
  TiledYShear(RowProviderInterface* input, const double* s, PixelValue fill, bool alphaAware);
  ~TiledYShear() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override { return rowsRemaining_; }
  bool isValid() const override;

  // The negated factor the transposed image is X-sheared by.
  double getFactor() const { return s_; }

 private:
  double s_ = 0.0;
  int rowsRemaining_ = 0;
  bool valid_ = false;
};

// A new X shear owning the input, or null (the input deleted) for a null
// input, a null or non-finite factor, a model without a shear or an output
// width past int32. The fill is given in the input's first source's terms.
// A fill of the wrong type raises ImageFilterException code 2; the input is
// deleted by then.
XShear* createXShear(RowProviderInterface* input, const double* s, PixelValue fill, bool rounded,
                     bool alphaAware);
// The same for the Y shears, which serve bitonal, gray, palette, RGB and
// 1- and 8-bit plain data.
YShear* createYShear(RowProviderInterface* input, const double* s, PixelValue fill, bool rounded,
                     bool alphaAware);

// out = (width + roundToInt(s * (s < 0 ? 1 - height : height - 1)), height).
void shearedSize(Size& out, int width, int height, const double* s);
// Where an X shear of a size[0] x size[1] image by s moves the point.
void xShearPoint(const int size[2], const double* s, Point2d& p);
// Where a Y shear by s moves the point: column x moves down by about s * x.
// This is the windowed Y shear by -s (and the tiled Y shear by s).
void yShearPoint(const int size[2], const double* s, Point2d& p);
// table[0] = 0, table[i] = trunc(i * fraction).
void buildBlendTable(std::uint8_t table[256], const double* fraction);

}  // namespace Oxel
