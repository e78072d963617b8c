#pragma once

// The properties of RLC frames: correlation, density and foreground colour
// of georeference records, the names of referenced images, and the raster
// edits. The codec-specific ones carry an RLC property id through RlcProperty.

#include <array>
#include <string>

#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/RasterTrailer.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecInclusivePropertySetInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecStringProperty.h"
#include "oxel/Geometry.h"

enum RlcPropertyId : int {
  RlcPropertyForegroundColor = 1,
  RlcPropertyImageReference = 2,
  RlcPropertyRasterEdits = 3,
  RlcPropertyRectangle = 4,
  RlcPropertyPolygon = 5,
  RlcPropertyCircle = 6,
  RlcPropertyDonut = 7,
  RlcPropertyArc = 8,
};

// Codec string of the name of an RLC property id (1 to 8); -1 otherwise.
int rlcPropertyNameString(int id);

class RlcProperty {
 public:
  explicit RlcProperty(int id) : id_(id) {}
  virtual ~RlcProperty();
  virtual int getPropertyId() const { return id_; }

 private:
  int id_;
};

class RlcCorrelation : public Oxel::FormatCodecCorrelation {
 public:
  // The placement of a raster of rows x columns pixels, quarter turns included.
  RlcCorrelation(const RasterGeoreference& georeference, int rows, int columns);
  RlcCorrelation(const RlcCorrelation& other);
  ~RlcCorrelation() override;
  RlcCorrelation* clone() const override;
};

class RlcDensity : public Oxel::FormatCodecDensity {
 public:
  explicit RlcDensity(double dotsPerInch);
  RlcDensity(const RlcDensity& other);
  ~RlcDensity() override;
  RlcDensity* clone() const override;
  int getCodecDensityCode() const override;
};

class RlcForegroundColor : public Oxel::FormatCodecColorProperty, public RlcProperty {
 public:
  explicit RlcForegroundColor(std::uint8_t index);
  RlcForegroundColor(const RlcForegroundColor& other);
  ~RlcForegroundColor() override;
  RlcForegroundColor* clone() const override;
};

class RlcImageReference : public Oxel::FormatCodecStringProperty, public RlcProperty {
 public:
  explicit RlcImageReference(const std::string& name);
  RlcImageReference(const RlcImageReference& other);
  ~RlcImageReference() override;
  RlcImageReference* clone() const override;
};

class RlcRasterEdits : public Oxel::FormatCodecInclusivePropertySetInterface, public RlcProperty {
 public:
  RlcRasterEdits();
  RlcRasterEdits(const RlcRasterEdits& other);
  ~RlcRasterEdits() override;
  RlcRasterEdits* clone() const override;
};

// An edit drawn over the raster: mode flag 1 for mode byte 4, 0 for mode 0;
// shape 0 rectangle, 1 polygon, 2 circle, 3 donut, 4 arc.
class RlcRasterEdit : public Oxel::FormatCodecPropertyInterface, public RlcProperty {
 public:
  ~RlcRasterEdit() override;
  int modeFlag() const { return modeFlag_; }
  int shape() const { return shape_; }

 protected:
  RlcRasterEdit(int id, const RasterEditRecord& record);
  RlcRasterEdit(const RlcRasterEdit& other);

 private:
  int modeFlag_;
  int shape_;
};

class RlcRectangleEdit : public RlcRasterEdit {
 public:
  explicit RlcRectangleEdit(const RasterEditRecord& record);
  RlcRectangleEdit* clone() const override;
  std::array<double, 4> values;  // d0, d3, d2, d1
};

class RlcPolygonEdit : public RlcRasterEdit {
 public:
  explicit RlcPolygonEdit(const RasterEditRecord& record);
  RlcPolygonEdit* clone() const override;
  int vertexCount;
  Point2d vertices[10];
};

class RlcCircleEdit : public RlcRasterEdit {
 public:
  explicit RlcCircleEdit(const RasterEditRecord& record);
  RlcCircleEdit* clone() const override;
  Point2d centre;
  double radius;
};

class RlcDonutEdit : public RlcRasterEdit {
 public:
  explicit RlcDonutEdit(const RasterEditRecord& record);
  RlcDonutEdit* clone() const override;
  Point2d centre;
  double innerRadius;  // d2
  double outerRadius;  // d3
};

class RlcArcEdit : public RlcRasterEdit {
 public:
  explicit RlcArcEdit(const RasterEditRecord& record);
  RlcArcEdit* clone() const override;
  Point2d centre;
  double d2, d3, d4, d5;
};

// The edit of a record, or null for records that are not used.
RlcRasterEdit* makeRlcRasterEdit(const RasterEditRecord& record);

class RlcPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  RlcPropertySetIterator();
  ~RlcPropertySetIterator() override;
};
