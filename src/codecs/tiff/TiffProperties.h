#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "oxel/FormatCodecAssociation.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecDataOrganization.h"
#include "oxel/FormatCodecDensity.h"
#include "oxel/FormatCodecDoubleProperty.h"
#include "oxel/FormatCodecInclusivePropertySetInterface.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/FormatCodecStringProperty.h"
#include "oxel/FormatCodecTransparency.h"
#include "oxel/FormatCodecVoidDataProperty.h"

// The properties of a TIFF directory: what a read frame reports and what a
// writer offers and stores. Classes with the TiffProperty mix-in store
// themselves in the directory being written.

// Mix-in of the properties that write TIFF tags; holds the TIFF custom
// property id (0 to 16).
class TiffProperty {
 public:
  explicit TiffProperty(int customId) : customId_(customId) {}
  virtual ~TiffProperty();
  virtual int getCustomPropertyId() const;
  // Stores the property in the handle's current directory; false when a
  // TIFFSetField fails or the property writes nothing.
  virtual bool writeTag(TIFF* handle) = 0;

 protected:
  int customId_;
};

// Names of the TIFF custom property ids 1 to 12, 14 and 15 (false for others).
bool getTiffCustomPropertyName(int id, Oxel::StringBuffer& out);
bool isTiffCustomPropertyName(int id, const Oxel::StringBuffer& name);

// Compression kinds and their tags.
enum TiffCompressionKind : int {
  TiffCompressionNone = 0,
  TiffCompressionHuffman = 1,
  TiffCompressionHuffmanWord = 2,
  TiffCompressionT4 = 3,
  TiffCompressionT6 = 4,
  TiffCompressionLzw = 5,
  TiffCompressionPackBits = 6,
  TiffCompressionJpeg = 7,
  TiffCompressionDeflate = 8,
};
int compressionKindOfTag(int compression);
int compressionTagOfKind(int kind);

class TiffCompressionType : public Oxel::FormatCodecPropertyInterface, public TiffProperty {
 public:
  TiffCompressionType(int kind, int access);
  TiffCompressionType* clone() const override;
  int getCompressionKind() const { return kind_; }
  bool writeTag(TIFF* handle) override;

 private:
  int kind_;
};

class TiffCompression : public Oxel::FormatCodecExclusivePropertySetInterface, public TiffProperty {
 public:
  TiffCompression(int bits, int photometric, int samplesPerPixel, int selectedKind,
                  bool writeSide, bool lzwAllowed);
  TiffCompression* clone() const override;
  // Kind of the selected choice (0 when none).
  int getSelectedKind() const;
  bool writeTag(TIFF* handle) override;
};

class TiffDensity : public Oxel::FormatCodecDensity, public TiffProperty {
 public:
  TiffDensity(double x, double y, int unit);
  TiffDensity* clone() const override;
  int getCodecDensityCode() const override;
  bool writeTag(TIFF* handle) override;
};

class TiffDataOrganization : public Oxel::FormatCodecDataOrganization, public TiffProperty {
 public:
  static constexpr int kGranule = 16;
  explicit TiffDataOrganization(int organization);
  TiffDataOrganization* clone() const override;
  bool setOrganization(int organization) override;
  // Square tiles of width x width; refused below 1 or off the granule.
  bool setTileSize(int width, int height) override;
  void setAllowed(int organization, bool allowed);
  bool isAllowed(int organization) const;
  // Both positive multiples of the granule.
  bool setDefaultTileSize(int width, int height);
  bool setDefaultRowsPerStrip(int rows);
  bool writeTag(TIFF* handle) override;

 private:
  bool allowed_[3] = {true, true, true};
};

// association: 0 reduced-resolution image, 1 page, 2 transparency mask, 3 none.
class TiffAssociation : public Oxel::FormatCodecAssociation, public TiffProperty {
 public:
  explicit TiffAssociation(int association);
  TiffAssociation* clone() const override;
  bool writeTag(TIFF* handle) override;
};

class TiffTransparency : public Oxel::FormatCodecTransparency, public TiffProperty {
 public:
  TiffTransparency();
  TiffTransparency* clone() const override;
  bool writeTag(TIFF* handle) override;
};

// A named, read-only choice of an exclusive set.
class TiffVoidProperty : public Oxel::FormatCodecPropertyInterface {
 public:
  TiffVoidProperty(int nameString, int descriptionString);
  TiffVoidProperty* clone() const override;
};

class TiffPhotometricInterpretation : public Oxel::FormatCodecExclusivePropertySetInterface,
                                      public TiffProperty {
 public:
  // choice 0: WhiteIsZero, 1: BlackIsZero.
  explicit TiffPhotometricInterpretation(int choice);
  TiffPhotometricInterpretation* clone() const override;
  bool isMinIsBlack() const { return getSelectedIndex() != 0; }
  bool writeTag(TIFF* handle) override;
};

class TiffFillOrder : public Oxel::FormatCodecExclusivePropertySetInterface, public TiffProperty {
 public:
  TiffFillOrder();
  TiffFillOrder* clone() const override;
  bool writeTag(TIFF* handle) override;
};

// libtiff does not read or write the gray response tags: the curve is never
// found in a file and its writeTag answers false.
class TiffGrayResponseCurve : public Oxel::FormatCodecPropertyInterface, public TiffProperty {
 public:
  TiffGrayResponseCurve();
  TiffGrayResponseCurve* clone() const override;
  int getCount() const { return static_cast<int>(values_.size()); }
  void getValues(float* out) const;
  void setValues(int count, const std::uint16_t* values, int divisor);
  int getDivisor() const { return divisor_; }
  const std::uint16_t* getRawValues() const { return values_.data(); }
  bool writeTag(TIFF* handle) override;

 private:
  std::vector<std::uint16_t> values_;
  int divisor_ = 1;
};

class TiffText : public Oxel::FormatCodecStringProperty, public TiffProperty {
 public:
  // Text types and their tags.
  static constexpr int kByteOrder = 1;
  static constexpr int kArtist = 3;
  static constexpr int kCopyright = 4;
  static constexpr int kDateTime = 5;
  static constexpr int kHostComputer = 8;
  static constexpr int kImageDescription = 9;
  static constexpr int kMake = 10;
  static constexpr int kModel = 11;
  static constexpr int kSoftware = 12;
  static int tagOfType(int type);

  // Without a text the value is the type's default text.
  TiffText(int type, const Oxel::StringBuffer* text);
  TiffText* clone() const override;
  // Only 8-bit text (encoding 0).
  bool setValue(const Oxel::StringBuffer& value) override;
  int getTextType() const { return customId_; }
  bool writeTag(TIFF* handle) override;
};

class TiffPrivateTag : public Oxel::FormatCodecPropertyInterface, public TiffProperty {
 public:
  // Bytes of count values of a TIFF field type.
  static std::int64_t valueBytes(int type, std::int64_t count);

  TiffPrivateTag(int tag, int type, int count, const void* values);
  TiffPrivateTag* clone() const override;
  int getTag() const { return tag_; }
  int getFieldType() const { return type_; }
  int getCount() const { return count_; }
  // The value bytes; false without data.
  bool getData(void* destination) const;
  int getDataBytes() const { return static_cast<int>(data_.size()); }
  // count values of the held type.
  bool setData(const void* values, int count);
  bool writeTag(TIFF* handle) override;

 private:
  int tag_;
  int type_;
  int count_;
  std::vector<std::uint8_t> data_;
};

class TiffIntProperty : public Oxel::FormatCodecIntProperty {
 public:
  TiffIntProperty(int nameString, int descriptionString, int min, int max, int value);
  TiffIntProperty* clone() const override;
};

class TiffStringProperty : public Oxel::FormatCodecStringProperty {
 public:
  TiffStringProperty(int nameString, int descriptionString);
  TiffStringProperty* clone() const override;
};

class TiffDoubleProperty : public Oxel::FormatCodecDoubleProperty {
 public:
  TiffDoubleProperty(int nameString, int descriptionString, double value);
  TiffDoubleProperty* clone() const override;
};

class TiffSampleRange : public Oxel::FormatCodecInclusivePropertySetInterface,
                        public TiffProperty {
 public:
  TiffSampleRange();
  TiffSampleRange* clone() const override;
  void getRange(int& min, int& max) const;
  bool setRange(int min, int max);
  bool writeTag(TIFF* handle) override;
};

// Read only: document name, page name, page number and count, position.
class TiffPageInformation : public Oxel::FormatCodecInclusivePropertySetInterface,
                            public TiffProperty {
 public:
  TiffPageInformation(const char* documentName, const char* pageName, int page, int pages,
                      double x, double y);
  TiffPageInformation* clone() const override;
  // Each answers whether the value differs from the item's default.
  bool getDocumentName(Oxel::StringBuffer& out) const;
  bool getPageName(Oxel::StringBuffer& out) const;
  bool getPageNumber(int& page, int& pages) const;
  bool getPosition(double& x, double& y) const;
  bool writeTag(TIFF* handle) override;
};

// TIFF sample-format codes: 0 unsigned, 1 signed, 2 float, 3 void.
class TiffSampleFormatProperty : public Oxel::FormatCodecSampleFormatProperty {
 public:
  explicit TiffSampleFormatProperty(int code);
  TiffSampleFormatProperty* clone() const override;
  int getCode() const { return value_; }
  void setCode(int code) { value_ = code; }
  // SampleFormat = code + 1 (4 for codes outside 0 to 2).
  bool writeTag(TIFF* handle) const;
};

// The no-data value, stored as the "%f" text of private tag 42113.
class TiffVoidDataProperty : public Oxel::FormatCodecVoidDataProperty {
 public:
  static constexpr int kTag = 42113;
  TiffVoidDataProperty();
  TiffVoidDataProperty* clone() const override;
  bool setValueTag(int tag) override;
  // "%f" of the value; false for no value.
  bool formatValue(char* out, int size) const;
  bool writeTag(TIFF* handle) const;
};

// A georeferencing record of private tag 33535: origin, scale and pixel size.
class TiffQvrCorrelation : public Oxel::FormatCodecCorrelation {
 public:
  static constexpr int kTag = 33535;
  TiffQvrCorrelation(double x, double y, double scale, double resolution);
  TiffQvrCorrelation* clone() const override;
};

class TiffFormatCodecPropertySetIterator : public Oxel::FormatCodecPropertySetIterator {
 public:
  TiffFormatCodecPropertySetIterator();
  ~TiffFormatCodecPropertySetIterator() override;
};

// The property set of the handle's current directory: what the file holds
// (read side) or the defaults the writer offers (write side).
TiffFormatCodecPropertySetIterator* buildTiffPropertySet(TIFF* handle, bool lzwAllowed,
                                                         bool writeSide);

// "$TIFF_Private_Tag#%05d", 8-bit text.
void formatPrivateTagName(int tag, Oxel::StringBuffer& out);
// An 8-bit name of the prefix and five digits of a number from 1 to 65535.
bool parsePrivateTagName(const Oxel::StringBuffer& name);
bool parsePrivateTagName(const Oxel::StringBuffer& name, std::uint16_t& tag);

// The private tag of the handle's current directory, or null. Only custom
// fields (unknown tags and known non-core ones) are read.
TiffPrivateTag* readPrivateTag(TIFF* handle, const Oxel::StringBuffer& name);
// Opens the file anew, selects the directory and reads the tag; null when
// the file cannot be opened.
TiffPrivateTag* openPrivateTagByName(const Oxel::StringBuffer& fileName,
                                     const Oxel::StringBuffer& name, int directory = 0);
// The QVR record of a directory, read through a handle of its own; null
// when there is none.
TiffQvrCorrelation* readQvrCorrelationOf(const Oxel::StringBuffer& fileName, int directory);
// The record from the private directory at offset, read with the handle's
// own procedures.
TiffQvrCorrelation* readQvrRecord(TIFF* handle, std::uint64_t offset);
