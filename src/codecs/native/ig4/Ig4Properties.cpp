/*
 * Converts decoded trailer records into property objects. Each constructor loads its texts from
 * the string table, marks the property read only and copies the values it needs out of the record,
 * so the record can go away afterwards. Raster edits are made through makeIg4RasterEdit(), which
 * filters the records and picks the class by shape.
 */
#include "codecs/native/ig4/Ig4Properties.h"

#include "oxel/CodecStrings.h"
#include "oxel/Point3d.h"
#include "oxel/Vector2d.h"

namespace {

constexpr int kCorrelationName = 6104;
constexpr int kDensityName = 6120;

// Name and description strings follow each other.
void nameProperty(Oxel::FormatCodecPropertyInterface&, Oxel::StringBuffer& name,
                  Oxel::StringBuffer& description, int nameString) {
  // The density, for example, has its name in string 6120 and its description in 6121.
  loadCodecString(nameString, name);
  loadCodecString(nameString + 1, description);
}

}  // namespace

// Each id takes two strings, name and description: id 1 gives 6106, id 3 gives 6110 and id 7 gives
// 6118.
int ig4PropertyNameString(int id) {
  return id >= Ig4PropertyForegroundColor && id <= Ig4PropertyArc ? 6106 + 2 * (id - 1) : -1;
}

Ig4Property::~Ig4Property() = default;

// ---------------------------------------------------------------------------

Ig4Correlation::Ig4Correlation(const RasterGeoreference& g) {
  nameProperty(*this, name_, description_, kCorrelationName);
  access_ = PropertyAccessReadOnly;
  // The record has a single scale and a single resolution, so both axes get the same value; the
  // third coordinate of the origin is 0.
  origin_ = Point3d(g.originX, g.originY, 0.0);
  scale_ = Oxel::Vector2d(g.scale, g.scale);
  // A resolution of 0 says nothing about the pixel size.
  const double size = g.resolution != 0.0 ? 1.0 / g.resolution : 1.0;
  // The resolution counts pixels per inch: 200 gives a pixel size of 1 / 200 = 0.005 inch.
  pixelSize_ = Oxel::Vector2d(size, size);
  units_ = CorrelationUnitInch;
  valid_ = true;
}
Ig4Correlation::Ig4Correlation(const Ig4Correlation& other) = default;
Ig4Correlation::~Ig4Correlation() = default;
Ig4Correlation* Ig4Correlation::clone() const { return new Ig4Correlation(*this); }

Ig4Density::Ig4Density(double dotsPerInch) : Oxel::FormatCodecDensity(0.0, 0.0, DensityUnitInch) {
  nameProperty(*this, name_, description_, kDensityName);
  access_ = PropertyAccessReadOnly;
  // The base class starts with zero densities; the one value given here then serves both axes.
  x_ = y_ = dotsPerInch;
  unit_ = DensityUnitInch;
}
Ig4Density::Ig4Density(const Ig4Density& other) = default;
Ig4Density::~Ig4Density() = default;
Ig4Density* Ig4Density::clone() const { return new Ig4Density(*this); }
int Ig4Density::getCodecDensityCode() const { return 2; }

Ig4ForegroundColor::Ig4ForegroundColor(std::uint8_t index)
    : Oxel::FormatCodecColorProperty(ColorRoleForeground), Ig4Property(Ig4PropertyForegroundColor) {
  nameProperty(*this, name_, description_, ig4PropertyNameString(Ig4PropertyForegroundColor));
  access_ = PropertyAccessReadOnly;
  color_ = PixelValue(PixelTypeBitonal);
  // The first component holds the index itself, not a colour looked up from it.
  color_.value[0] = index;
}
Ig4ForegroundColor::Ig4ForegroundColor(const Ig4ForegroundColor& other) = default;
Ig4ForegroundColor::~Ig4ForegroundColor() = default;
Ig4ForegroundColor* Ig4ForegroundColor::clone() const { return new Ig4ForegroundColor(*this); }

Ig4RasterEdits::Ig4RasterEdits() : Ig4Property(Ig4PropertyRasterEdits) {
  nameProperty(*this, name_, description_, ig4PropertyNameString(Ig4PropertyRasterEdits));
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadOnly;
}
// The bases are named because a hand-written copy constructor would otherwise default-construct
// the property set and lose what the original holds.
Ig4RasterEdits::Ig4RasterEdits(const Ig4RasterEdits& other)
    : Oxel::FormatCodecInclusivePropertySetInterface(other), Ig4Property(other) {}
Ig4RasterEdits::~Ig4RasterEdits() = default;
Ig4RasterEdits* Ig4RasterEdits::clone() const { return new Ig4RasterEdits(*this); }

// ---------------------------------------------------------------------------

Ig4RasterEdit::Ig4RasterEdit(int id, const RasterEditRecord& record)
    : Ig4Property(id), modeFlag_(record.modeFlag()), shape_(record.shape) {
  // The property id selects the name string, while shape_ keeps the record's own number: a circle
  // has id 5 but shape 2.
  nameProperty(*this, name_, description_, ig4PropertyNameString(id));
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadOnly;
  version_ = 1;
}
Ig4RasterEdit::Ig4RasterEdit(const Ig4RasterEdit& other) = default;
Ig4RasterEdit::~Ig4RasterEdit() = default;

// The second and fourth values change places: record values 1, 2, 3, 4 are stored as 1, 4, 3, 2.
Ig4RectangleEdit::Ig4RectangleEdit(const RasterEditRecord& r)
    : Ig4RasterEdit(Ig4PropertyRectangle, r),
      values{r.values[0], r.values[3], r.values[2], r.values[1]} {}
Ig4RectangleEdit* Ig4RectangleEdit::clone() const { return new Ig4RectangleEdit(*this); }

// The record stores coordinate pairs one after the other, so vertex 2 comes from values 4 and 5.
// The loop stops at 10, the size of the vertices array.
Ig4PolygonEdit::Ig4PolygonEdit(const RasterEditRecord& r)
    : Ig4RasterEdit(Ig4PropertyPolygon, r), vertexCount(r.vertexCount) {
  for (int i = 0; i < vertexCount && i < 10; ++i)
    vertices[i] = Point2d(r.values[2 * i], r.values[2 * i + 1]);
}
Ig4PolygonEdit* Ig4PolygonEdit::clone() const { return new Ig4PolygonEdit(*this); }

Ig4CircleEdit::Ig4CircleEdit(const RasterEditRecord& r)
    : Ig4RasterEdit(Ig4PropertyCircle, r), centre(r.values[0], r.values[1]), radius(r.values[2]) {}
Ig4CircleEdit* Ig4CircleEdit::clone() const { return new Ig4CircleEdit(*this); }

Ig4DonutEdit::Ig4DonutEdit(const RasterEditRecord& r)
    : Ig4RasterEdit(Ig4PropertyDonut, r),
      centre(r.values[0], r.values[1]),
      innerRadius(r.values[2]),
      outerRadius(r.values[3]) {}
Ig4DonutEdit* Ig4DonutEdit::clone() const { return new Ig4DonutEdit(*this); }

Ig4ArcEdit::Ig4ArcEdit(const RasterEditRecord& r)
    : Ig4RasterEdit(Ig4PropertyArc, r),
      centre(r.values[0], r.values[1]),
      d2(r.values[2]),
      d3(r.values[3]),
      startAngle(r.values[4]),
      endAngle(r.values[5]) {}
Ig4ArcEdit* Ig4ArcEdit::clone() const { return new Ig4ArcEdit(*this); }

// The caller owns the result. isReported() is tested before the shape, so the constructors see
// only records that passed it.
Ig4RasterEdit* makeIg4RasterEdit(const RasterEditRecord& record) {
  if (!record.isReported()) return nullptr;
  switch (record.shape) {
    case 0:
      return new Ig4RectangleEdit(record);
    case 1:
      return new Ig4PolygonEdit(record);
    case 2:
      return new Ig4CircleEdit(record);
    case 3:
      return new Ig4DonutEdit(record);
    case 4:
      return new Ig4ArcEdit(record);
    default:
      return nullptr;
  }
}

// Adds no properties itself; Ig4ReadFileFrame::getProperties() fills the set.
Ig4PropertySetIterator::Ig4PropertySetIterator() = default;
Ig4PropertySetIterator::~Ig4PropertySetIterator() = default;
