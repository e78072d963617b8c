#pragma once

// The properties of IG4 frames: a correlation, a density and a foreground
// colour from the georeference header record, and the raster edits. The
// codec-specific ones carry an IG4 property id through Ig4Property.

#include <array>

#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/RasterTrailer.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecInclusivePropertySetInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"

enum Ig4PropertyId : int {
  Ig4PropertyForegroundColor = 1,
  Ig4PropertyRasterEdits = 2,
  Ig4PropertyRectangle = 3,
  Ig4PropertyPolygon = 4,
  Ig4PropertyCircle = 5,
  Ig4PropertyDonut = 6,
  Ig4PropertyArc = 7,
};

// Codec string of the name of an IG4 property id (1 to 7); -1 otherwise.
int ig4PropertyNameString(int id);

class Ig4Property {
 public:
  explicit Ig4Property(int id) : id_(id) {}
  virtual ~Ig4Property();
  virtual int getPropertyId() const { return id_; }

 private:
  int id_;
};

class Ig4Correlation : public Oxel::FormatCodecCorrelation {
 public:
  explicit Ig4Correlation(const RasterGeoreference& georeference);
  Ig4Correlation(const Ig4Correlation& other);
  ~Ig4Correlation() override;
  Ig4Correlation* clone() const override;
};

class Ig4Density : public Oxel::FormatCodecDensity {
 public:
  explicit Ig4Density(double dotsPerInch);
  Ig4Density(const Ig4Density& other);
  ~Ig4Density() override;
  Ig4Density* clone() const override;
  int getCodecDensityCode() const override;
};

class Ig4ForegroundColor : public Oxel::FormatCodecColorProperty, public Ig4Property {
 public:
  explicit Ig4ForegroundColor(std::uint8_t index);
  Ig4ForegroundColor(const Ig4ForegroundColor& other);
  ~Ig4ForegroundColor() override;
  Ig4ForegroundColor* clone() const override;
};

class Ig4RasterEdits : public Oxel::FormatCodecInclusivePropertySetInterface, public Ig4Property {
 public:
  Ig4RasterEdits();
  Ig4RasterEdits(const Ig4RasterEdits& other);
  ~Ig4RasterEdits() override;
  Ig4RasterEdits* clone() const override;
};

// An edit drawn over the raster: mode flag 1 for mode byte 4, 0 for mode 0;
// shape 0 rectangle, 1 polygon, 2 circle, 3 donut, 4 arc.
class Ig4RasterEdit : public Oxel::FormatCodecPropertyInterface, public Ig4Property {
 public:
  ~Ig4RasterEdit() override;
  int modeFlag() const { return modeFlag_; }
  int shape() const { return shape_; }

 protected:
  Ig4RasterEdit(int id, const RasterEditRecord& record);
  Ig4RasterEdit(const Ig4RasterEdit& other);

 private:
  int modeFlag_;
  int shape_;
};

class Ig4RectangleEdit : public Ig4RasterEdit {
 public:
  explicit Ig4RectangleEdit(const RasterEditRecord& record);
  Ig4RectangleEdit* clone() const override;
  // d0, d3, d2, d1 of the record.
  std::array<double, 4> values;
};

class Ig4PolygonEdit : public Ig4RasterEdit {
 public:
  // The record's vertex count must be 1 to 10.
  explicit Ig4PolygonEdit(const RasterEditRecord& record);
  Ig4PolygonEdit* clone() const override;
  int vertexCount;
  Point2d vertices[10];
};

class Ig4CircleEdit : public Ig4RasterEdit {
 public:
  explicit Ig4CircleEdit(const RasterEditRecord& record);
  Ig4CircleEdit* clone() const override;
  Point2d centre;
  double radius;
};

class Ig4DonutEdit : public Ig4RasterEdit {
 public:
  explicit Ig4DonutEdit(const RasterEditRecord& record);
  Ig4DonutEdit* clone() const override;
  Point2d centre;
  double innerRadius;  // d2
  double outerRadius;  // d3
};

class Ig4ArcEdit : public Ig4RasterEdit {
 public:
  explicit Ig4ArcEdit(const RasterEditRecord& record);
  Ig4ArcEdit* clone() const override;
  Point2d centre;
  double d2, d3;
  double startAngle, endAngle;  // d4, d5
};

// The edit of a record, or null for records that are not used (mode other
// than 0 or 4, unknown shape, polygon vertex count outside 1 to 10).
Ig4RasterEdit* makeIg4RasterEdit(const RasterEditRecord& record);

// The properties of an IG4 file, built from its trailer records.
class Ig4PropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  Ig4PropertySetIterator();
  ~Ig4PropertySetIterator() override;
};
