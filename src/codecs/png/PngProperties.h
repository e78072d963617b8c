#pragma once

// The PNG codec's properties: the ancillary chunks as codec properties, both
// ways. Custom properties (ids 0-16) carry the PngCustomProperty mix-in and
// store themselves into a write structure's info; the standard ones
// (transparency, density, background, compression) are stored by the
// writePng* functions. Sample values of tRNS and bKGD are delivered as the
// row iterators deliver pixels: 16-bit samples by their high byte, 2- and
// 4-bit grey scaled to 0-255, 1-bit grey inverted (bitonal value 1 - s).

#include <png.h>

#include <cstdint>
#include <vector>

#include "oxel/FormatCodecBooleanProperty.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecDoubleProperty.h"
#include "oxel/FormatCodecInclusivePropertySetInterface.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecStringProperty.h"
#include "oxel/FormatCodecTransparency.h"

// Ids of the custom properties.
enum PngCustomPropertyId : int {
  PngIdGamma = 0,
  PngIdScale = 1,
  PngIdPageOffset = 2,
  PngIdSRGB = 3,
  PngIdHistogram = 4,
  PngIdGraySignificantBits = 5,
  PngIdFirstText = 6,  // text types 1-9 for ids 6-14
  PngIdTitleText = 15, // text type 0
  PngIdInterlacing = 16,
  PngIdCount = 17,
};

// The name of a custom property (resource text); false for an id outside 0-16.
bool getPngCustomPropertyName(int id, Oxel::StringBuffer& out);
// The PNG keyword of a text type 0-9 ("Title" ... "Comment"); null otherwise.
const char* pngTextKeyword(int textType);

class PngCustomProperty {
 public:
  explicit PngCustomProperty(int id) : id_(id) {}
  virtual ~PngCustomProperty() = default;
  int getCustomId() const { return id_; }
  // Stores the property into the info of a write structure whose IHDR is
  // set; true when something was stored. A libpng error throws
  // FormatCodecException "Corrupt image file" (8).
  virtual bool writeToPng(png_structp png, png_infop info) const = 0;

 protected:
  std::int32_t id_;
};

// A choice without a value of its own, identified by its code.
class PngVoidProperty : public Oxel::FormatCodecPropertyInterface {
 public:
  PngVoidProperty(int nameId, int code);
  PngVoidProperty* clone() const override;
  int getCode() const { return code_; }

 private:
  std::int32_t code_;
};

// An exclusive set of PngVoidProperty choices.
class PngEnumProperty : public Oxel::FormatCodecExclusivePropertySetInterface {
 public:
  struct Choice {
    int nameId;
    int code;
  };
  PngEnumProperty(int nameId, const Choice* choices, int count, int defaultIndex);
  PngEnumProperty* clone() const override;
  // The selected choice's code; -1 when it is not a PngVoidProperty.
  int getSelectedCode() const;
  // Selects the choice of that code; false when there is none.
  bool selectCode(int code);
};

class PngIntegerProperty : public Oxel::FormatCodecIntProperty {
 public:
  PngIntegerProperty(int nameId, int min, int max, int value);
  PngIntegerProperty* clone() const override;
};

class PngDoubleProperty : public Oxel::FormatCodecDoubleProperty {
 public:
  PngDoubleProperty(int nameId, double min, double max, double value);
  PngDoubleProperty* clone() const override;
};

class PngGamma : public Oxel::FormatCodecDoubleProperty, public PngCustomProperty {
 public:
  static constexpr double kDefault = 0.45455;
  PngGamma();
  PngGamma* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
};

// sCAL: width, height (PngDoubleProperty) and unit (PngEnumProperty: 0 none,
// 1 metre, 2 radian). Without a unit no sCAL is written.
class PngScale : public Oxel::FormatCodecInclusivePropertySetInterface, public PngCustomProperty {
 public:
  PngScale();
  PngScale* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
  bool set(double width, double height, int unit);
  void get(double& width, double& height, int& unit) const;
};

// oFFs: x, y (PngIntegerProperty) and unit (PngEnumProperty: 0 pixel, 1 micrometre).
class PngPageOffset : public Oxel::FormatCodecInclusivePropertySetInterface,
                      public PngCustomProperty {
 public:
  PngPageOffset();
  PngPageOffset* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
  bool set(int x, int y, int unit);
  void get(int& x, int& y, int& unit) const;
};

// sRGB: one of four rendering intents (choices 0-3).
class PngSRGB : public Oxel::FormatCodecExclusivePropertySetInterface, public PngCustomProperty {
 public:
  PngSRGB();
  PngSRGB* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
};

// hIST: one frequency per palette entry; written padded with zeros (or cut)
// to the palette's count.
class PngHistogram : public Oxel::FormatCodecPropertyInterface, public PngCustomProperty {
 public:
  PngHistogram();
  PngHistogram* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
  const std::vector<std::uint16_t>& getFrequencies() const { return frequencies_; }
  void setFrequencies(const std::uint16_t* values, int count);

 private:
  std::vector<std::uint16_t> frequencies_;
};

// sBIT of a grey image (0-16, default 8); 2 and 4 are not written.
class PngGraySignificantBits : public Oxel::FormatCodecIntProperty, public PngCustomProperty {
 public:
  PngGraySignificantBits();
  PngGraySignificantBits* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
};

// A text chunk of a text type 0-9 (the keyword of pngTextKeyword), at most
// 4096 characters; written as zTXt in Latin-1 ('?' for other characters),
// nothing when empty.
class PngText : public Oxel::FormatCodecStringProperty, public PngCustomProperty {
 public:
  static constexpr int kMaxLength = 4096;
  // id 6-15.
  explicit PngText(int id);
  PngText* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
  int getTextType() const { return textKind_; }
  // The id of a text type 0-9.
  static int idOfType(int textType);
};

// The interlace method of IHDR: true for Adam7. Read by the writer before
// IHDR is set; writeToPng stores nothing.
class PngInterlacing : public Oxel::FormatCodecBooleanProperty, public PngCustomProperty {
 public:
  PngInterlacing();
  PngInterlacing* clone() const override;
  bool writeToPng(png_structp png, png_infop info) const override;
};

class PngTransparency : public Oxel::FormatCodecTransparency {
 public:
  // The TransparencyType of a PNG colour type: grey 2, RGB 3, palette 1, else 0.
  static int typeForColourType(int colourType);
  explicit PngTransparency(int type);
  PngTransparency* clone() const override;
};

class PngDensity : public Oxel::FormatCodecDensity {
 public:
  PngDensity();
  PngDensity* clone() const override;
  int getCodecDensityCode() const override;
};

class PngBackground : public Oxel::FormatCodecColorProperty {
 public:
  PngBackground();
  PngBackground* clone() const override;
};

// One zlib level offered by PngCompression.
class PngCompressionType : public Oxel::FormatCodecPropertyInterface {
 public:
  PngCompressionType(int nameId, int level);
  PngCompressionType* clone() const override;
  int getLevel() const { return level_; }

 private:
  std::int32_t level_;
};

// zlib levels 0, 1, 3, 6 and 9, in that order; default 6.
class PngCompression : public Oxel::FormatCodecExclusivePropertySetInterface {
 public:
  PngCompression();
  // Selects that level's choice (the default for a level not offered).
  explicit PngCompression(int level);
  PngCompression* clone() const override;
  // The selected level; 6 when the selection is not a PngCompressionType.
  int getSelectedLevel() const;
};

class PngPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  PngPropertySetIterator();
  ~PngPropertySetIterator() override;
};

// Read side: new properties from the info png_read_info filled, null when
// the file has no such chunk.
Oxel::FormatCodecTransparency* makePngTransparency(png_structp png, png_infop info);
Oxel::FormatCodecDensity* makePngDensity(png_structp png, png_infop info);
Oxel::FormatCodecColorProperty* makePngBackground(png_structp png, png_infop info);
// A custom property of id 0-16 built from the file (texts: the first text
// chunk of that type's keyword); null when the file has no such chunk.
Oxel::FormatCodecPropertyInterface* makePngCustomProperty(png_structp png, png_infop info, int id);

// The read frame's properties, in their order: transparency, gamma,
// density, background, sRGB, scale, page offset, grey significant bits,
// interlacing, then one text per tEXt or zTXt chunk.
void buildPngPropertySet(png_structp png, png_infop info, Oxel::FormatCodecPropertySetIterator& set);
// The write frame's defaults, in their order: transparency (for the info's
// colour type), compression, gamma, density, scale, page offset, ten empty
// texts of types 0-9, background, sRGB, grey significant bits (grey only),
// interlacing.
void buildDefaultPngWriteProperties(png_structp png, png_infop info,
                                    Oxel::FormatCodecPropertySetIterator& set);

// Write side, into a write structure whose IHDR (and PLTE) is set; true
// when a chunk was stored.
bool writePngTransparency(png_structp png, png_infop info,
                          const Oxel::FormatCodecTransparency& transparency);
bool writePngDensity(png_structp png, png_infop info, const Oxel::FormatCodecDensity& density);
bool writePngBackground(png_structp png, png_infop info,
                        const Oxel::FormatCodecColorProperty& background);
// The pHYs values of a density (pixels per metre, or no unit); false when
// nothing is to be written (a value of 0 or less, or not finite).
bool pngPhysicalValues(double x, double y, int unit, png_uint_32& outX, png_uint_32& outY,
                       int& outUnit);
