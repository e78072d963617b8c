/*
 * Turns decoded georeference, image-reference and raster-edit records into read-only Oxel
 * properties. Each constructor loads a name and description from the codec string table, sets the
 * access and kind fields it needs, and copies the record's numbers. makeRlcRasterEdit picks the
 * edit class from a record's shape. The frame reader in RlcReadFile.cpp creates these objects and
 * adds them to the property set it returns.
 */
#include "codecs/native/rlc/RlcProperties.h"

#include "oxel/CodecStrings.h"
#include "oxel/Point3d.h"
#include "oxel/Vector2d.h"

namespace {

constexpr int kCorrelationName = 12104;
constexpr int kDensityName = 12122;

// Name and description strings follow each other.
void nameProperty(Oxel::StringBuffer& name, Oxel::StringBuffer& description, int nameString) {
  // One id is enough for both texts: correlation passes 12104, so its description must be string
  // 12105. A new property needs two consecutive free ids in the string table.
  loadCodecString(nameString, name);
  loadCodecString(nameString + 1, description);
}

Oxel::AsciiStringBuffer textOf(const std::string& text) { return Oxel::AsciiStringBuffer(text.c_str()); }

}  // namespace

// The table is indexed by id - 1 in the order of RlcPropertyId, so a new id needs its entry at the
// matching position. The first two are not in ascending order: id 1 gives 12108 and id 2 gives
// 12106. The step of two leaves the odd numbers for the descriptions.
int rlcPropertyNameString(int id) {
  static const int strings[8] = {12108, 12106, 12110, 12112, 12114, 12116, 12118, 12120};
  return id >= 1 && id <= 8 ? strings[id - 1] : -1;
}

RlcProperty::~RlcProperty() = default;

RlcCorrelation::RlcCorrelation(const RasterGeoreference& g, int rows, int columns) {
  nameProperty(name_, description_, kCorrelationName);
  access_ = PropertyAccessReadOnly;
  // toPlacement needs the raster size because quarter turns move the origin, so the caller must
  // pass the rows and columns of the raster that the georeference describes.
  const CorrelationPlacement p = g.toPlacement(rows, columns, true);
  origin_ = Point3d(p.originX, p.originY, 0.0);
  scale_ = Oxel::Vector2d(p.scaleX, p.scaleY);
  pixelSize_ = Oxel::Vector2d(p.pixelSizeX, p.pixelSizeY);
  rotation_ = p.rotation;
  units_ = CorrelationUnitInch;
  // Set last, once origin, scales, rotation and units all hold the placement. The caller has
  // already checked that the georeference is finite; nothing here tests it again.
  valid_ = true;
}
RlcCorrelation::RlcCorrelation(const RlcCorrelation& other) = default;
RlcCorrelation::~RlcCorrelation() = default;
RlcCorrelation* RlcCorrelation::clone() const { return new RlcCorrelation(*this); }

// The base starts with zero densities and the body then puts the same value on both axes, since
// the record holds a single resolution. The caller passes only positive, finite values.
RlcDensity::RlcDensity(double dotsPerInch) : Oxel::FormatCodecDensity(0.0, 0.0, DensityUnitInch) {
  nameProperty(name_, description_, kDensityName);
  access_ = PropertyAccessReadOnly;
  x_ = y_ = dotsPerInch;
  unit_ = DensityUnitInch;
}
RlcDensity::RlcDensity(const RlcDensity& other) = default;
RlcDensity::~RlcDensity() = default;
RlcDensity* RlcDensity::clone() const { return new RlcDensity(*this); }
int RlcDensity::getCodecDensityCode() const { return 2; }

RlcForegroundColor::RlcForegroundColor(std::uint8_t index)
    : Oxel::FormatCodecColorProperty(ColorRoleForeground), RlcProperty(RlcPropertyForegroundColor) {
  nameProperty(name_, description_, rlcPropertyNameString(RlcPropertyForegroundColor));
  access_ = PropertyAccessReadOnly;
  // The colour is a palette pixel, so value[0] holds an index and not an intensity.
  color_ = PixelValue(PixelTypePalette);
  color_.value[0] = index;
}
RlcForegroundColor::RlcForegroundColor(const RlcForegroundColor& other) = default;
RlcForegroundColor::~RlcForegroundColor() = default;
RlcForegroundColor* RlcForegroundColor::clone() const { return new RlcForegroundColor(*this); }

RlcImageReference::RlcImageReference(const std::string& name)
    : Oxel::FormatCodecStringProperty(textOf(name), static_cast<int>(name.size())),
      RlcProperty(RlcPropertyImageReference) {
  nameProperty(name_, description_, rlcPropertyNameString(RlcPropertyImageReference));
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadOnly;
}
RlcImageReference::RlcImageReference(const RlcImageReference& other) = default;
RlcImageReference::~RlcImageReference() = default;
RlcImageReference* RlcImageReference::clone() const { return new RlcImageReference(*this); }

// The set starts empty. The frame reader fills it with the edits of one trailer block.
RlcRasterEdits::RlcRasterEdits() : RlcProperty(RlcPropertyRasterEdits) {
  nameProperty(name_, description_, rlcPropertyNameString(RlcPropertyRasterEdits));
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadOnly;
}
RlcRasterEdits::RlcRasterEdits(const RlcRasterEdits& other)
    : Oxel::FormatCodecInclusivePropertySetInterface(other), RlcProperty(other) {}
RlcRasterEdits::~RlcRasterEdits() = default;
RlcRasterEdits* RlcRasterEdits::clone() const { return new RlcRasterEdits(*this); }

// Shared part of the edit classes: id selects the property's texts, while shape_ keeps the
// record's own shape number. The two differ by 4, so a circle has shape 2 and id 6.
RlcRasterEdit::RlcRasterEdit(int id, const RasterEditRecord& record)
    : RlcProperty(id), modeFlag_(record.modeFlag()), shape_(record.shape) {
  nameProperty(name_, description_, rlcPropertyNameString(id));
  kind_ = PropertyKindCustom;
  access_ = PropertyAccessReadOnly;
  version_ = 1;
}
RlcRasterEdit::RlcRasterEdit(const RlcRasterEdit& other) = default;
RlcRasterEdit::~RlcRasterEdit() = default;

// The second and fourth numbers swap places: record values 1, 2, 3, 4 become 1, 4, 3, 2. Code that
// compares an edit with its record must allow for this.
RlcRectangleEdit::RlcRectangleEdit(const RasterEditRecord& r)
    : RlcRasterEdit(RlcPropertyRectangle, r),
      values{r.values[0], r.values[3], r.values[2], r.values[1]} {}
RlcRectangleEdit* RlcRectangleEdit::clone() const { return new RlcRectangleEdit(*this); }

RlcPolygonEdit::RlcPolygonEdit(const RasterEditRecord& r)
    : RlcRasterEdit(RlcPropertyPolygon, r), vertexCount(r.vertexCount) {
  // Coordinates alternate x and y, so a triangle takes values 0 to 5 and fills vertices 0 to 2.
  // The bound of 10 is the size of the vertices array and holds whatever count the record gives.
  for (int i = 0; i < vertexCount && i < 10; ++i) vertices[i] = Point2d(r.values[2 * i], r.values[2 * i + 1]);
}
RlcPolygonEdit* RlcPolygonEdit::clone() const { return new RlcPolygonEdit(*this); }

RlcCircleEdit::RlcCircleEdit(const RasterEditRecord& r)
    : RlcRasterEdit(RlcPropertyCircle, r), centre(r.values[0], r.values[1]), radius(r.values[2]) {}
RlcCircleEdit* RlcCircleEdit::clone() const { return new RlcCircleEdit(*this); }

RlcDonutEdit::RlcDonutEdit(const RasterEditRecord& r)
    : RlcRasterEdit(RlcPropertyDonut, r),
      centre(r.values[0], r.values[1]),
      innerRadius(r.values[2]),
      outerRadius(r.values[3]) {}
RlcDonutEdit* RlcDonutEdit::clone() const { return new RlcDonutEdit(*this); }

// Only the centre is interpreted; the other four numbers keep their record positions as names, so
// d2 is values[2] and d5 is values[5].
RlcArcEdit::RlcArcEdit(const RasterEditRecord& r)
    : RlcRasterEdit(RlcPropertyArc, r),
      centre(r.values[0], r.values[1]),
      d2(r.values[2]),
      d3(r.values[3]),
      d4(r.values[4]),
      d5(r.values[5]) {}
RlcArcEdit* RlcArcEdit::clone() const { return new RlcArcEdit(*this); }

// The caller owns the result and must test it for null, which comes back both for records that are
// not reported and for shapes outside 0 to 4. A new shape needs a case here, a property id and a
// string table entry.
RlcRasterEdit* makeRlcRasterEdit(const RasterEditRecord& record) {
  if (!record.isReported()) return nullptr;
  switch (record.shape) {
    case 0:
      return new RlcRectangleEdit(record);
    case 1:
      return new RlcPolygonEdit(record);
    case 2:
      return new RlcCircleEdit(record);
    case 3:
      return new RlcDonutEdit(record);
    case 4:
      return new RlcArcEdit(record);
    default:
      return nullptr;
  }
}

RlcPropertySetIterator::RlcPropertySetIterator() = default;
RlcPropertySetIterator::~RlcPropertySetIterator() = default;
