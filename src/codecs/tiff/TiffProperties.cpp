/*
 * Turns TIFF metadata into property objects and stores their values as tags. Constructors load
 * display texts by string id and set access and type. Where a writeTag can store its value, it
 * calls TIFFSetField on an open libtiff handle, and it returns false when nothing was stored or a
 * call failed. Private tags also go the other way: the tag number is parsed from a name, the value
 * is read from a handle, and the result holds its own bytes, so the file can be closed. The QVR
 * record is reached through such a tag, whose value is a file offset.
 */
#include "codecs/tiff/TiffProperties.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/common/NameText.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTags.h"
#include "oxel/CodecStrings.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/StringBuffer.h"
#include "platform/LittleEndian.h"

namespace {

// Fills both buffers in place, so a constructor body can pass inherited members that its own
// initializer list cannot reach.
void names(Oxel::StringBuffer& name, Oxel::StringBuffer& description, int nameString,
           int descriptionString) {
  loadCodecString(nameString, name);
  loadCodecString(descriptionString, description);
}

// Indexed by custom property id. Slots 0 and 13 hold no string: 0 is the id passed by properties
// such as density, and 13 is shared by the compression set and its items.
// getTiffCustomPropertyName rejects both before it indexes, so a new id needs a change in both
// places.
constexpr int kCustomNameStrings[16] = {0,     14171, 14133, 14147, 14149, 14161, 14139, 14145,
                                        14151, 14153, 14155, 14157, 14159, 0,     14175, 14180};

constexpr char kPrivatePrefix[] = "$TIFF_Private_Tag#";
// sizeof counts the terminating NUL, so one is taken off; the prefix is 18 characters long.
constexpr std::size_t kPrivatePrefixLength = sizeof kPrivatePrefix - 1;

// Ties a text type to its tag and its string ids. Tag 0 marks a text that has no tag to write, as
// with the byte order.
struct TextType {
  int type;
  std::uint32_t tag;
  int nameString;
  int descriptionString;
  int defaultString;
};

constexpr TextType kTextTypes[] = {
    {TiffText::kByteOrder, 0, 14171, 14172, 14174},
    {TiffText::kArtist, TIFFTAG_ARTIST, 14147, 14148, 14163},
    {TiffText::kCopyright, TIFFTAG_COPYRIGHT, 14149, 14150, 14164},
    {TiffText::kDateTime, TIFFTAG_DATETIME, 14161, 14162, 14170},
    {TiffText::kHostComputer, TIFFTAG_HOSTCOMPUTER, 14151, 14152, 14165},
    {TiffText::kImageDescription, TIFFTAG_IMAGEDESCRIPTION, 14153, 14154, 14166},
    {TiffText::kMake, TIFFTAG_MAKE, 14155, 14156, 14167},
    {TiffText::kModel, TIFFTAG_MODEL, 14157, 14158, 14168},
    {TiffText::kSoftware, TIFFTAG_SOFTWARE, 14159, 14160, 14169},
};

// Linear search that gives null for a type without a row, so callers must check: tagOfType turns
// null into 0, and the TiffText constructor then loads no name, description or default.
const TextType* textType(int type) {
  for (const TextType& t : kTextTypes)
    if (t.type == type) return &t;
  return nullptr;
}

struct CompressionRow {
  int kind;
  int nameString;
  int descriptionString;
};

// Supplies the display strings for a compression kind. A kind without a row gets no name or
// description, so a new kind needs a row here as well as cases in compressionKindOfTag and
// compressionTagOfKind.
constexpr CompressionRow kCompressionRows[] = {
    {TiffCompressionNone, 14107, 14108},     {TiffCompressionHuffman, 14109, 14110},
    {TiffCompressionHuffmanWord, 14111, 14112}, {TiffCompressionT4, 14113, 14114},
    {TiffCompressionT6, 14115, 14116},       {TiffCompressionLzw, 14117, 14118},
    {TiffCompressionPackBits, 14119, 14120}, {TiffCompressionJpeg, 14123, 14124},
    {TiffCompressionDeflate, 14182, 14183},
};

// The tags libtiff keeps in its own directory fields (not custom fields);
// these are never read or written as private tags.
bool isCoreTag(std::uint32_t tag) {
  static constexpr std::uint32_t kCore[] = {
      254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 274, 277, 278, 279, 280, 281, 282,
      283, 284, 290, 291, 292, 293, 296, 297, 301, 317, 320, 321, 322, 323, 324, 325, 330,
      338, 339, 340, 341, 347, 530, 531, 32995, 32996, 32997, 32998};
  for (std::uint32_t core : kCore)
    if (core == tag) return true;
  // TIFF tag numbers are 16 bits wide and 0 is not used for private tags, so values outside 1 to
  // 65535 are refused together with the listed ones.
  return tag == 0 || tag > 65535;
}

// The shift promotes to int, so the cast is what drops the extra high byte: 0x1234 becomes
// 0x123412 and then 0x3412.
std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>(v << 8 | v >> 8); }
// Reverses four bytes, so 0x11223344 becomes 0x44332211.
std::uint32_t swap32(std::uint32_t v) {
  return (v << 24) | ((v << 8) & 0xFF0000u) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

}  // namespace

// ---- TiffProperty and names

TiffProperty::~TiffProperty() = default;

int TiffProperty::getCustomPropertyId() const { return customId_; }

// Returns false and leaves out untouched for ids without a name. The range test must come first,
// since the id is used directly as an index into a 16-entry table.
bool getTiffCustomPropertyName(int id, Oxel::StringBuffer& out) {
  if (id < 1 || id > 15 || id == 13) return false;
  loadCodecString(kCustomNameStrings[id], out);
  return true;
}

// An id without a name matches nothing, not even an empty name, because the lookup fails before
// the comparison.
bool isTiffCustomPropertyName(int id, const Oxel::StringBuffer& name) {
  Oxel::StringBuffer own;
  if (!getTiffCustomPropertyName(id, own)) return false;
  return stringBuffersEqual(own, name);
}

// ---- compression

int compressionKindOfTag(int compression) {
  switch (compression) {
    case COMPRESSION_CCITTRLE: return TiffCompressionHuffman;
    case COMPRESSION_CCITTRLEW: return TiffCompressionHuffmanWord;
    case COMPRESSION_CCITTFAX3: return TiffCompressionT4;
    case COMPRESSION_CCITTFAX4: return TiffCompressionT6;
    case COMPRESSION_LZW: return TiffCompressionLzw;
    case COMPRESSION_PACKBITS: return TiffCompressionPackBits;
    case COMPRESSION_JPEG: return TiffCompressionJpeg;
    // Two tag values exist for Deflate and both map to one kind, so the kind no longer tells which
    // of them the file used.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return TiffCompressionDeflate;
    // Codes not listed also end up here, so a result of None does not prove that the file is
    // uncompressed.
    default: return TiffCompressionNone;
  }
}

int compressionTagOfKind(int kind) {
  switch (kind) {
    case TiffCompressionHuffman:
    case TiffCompressionHuffmanWord: return COMPRESSION_CCITTRLE;
    case TiffCompressionT4: return COMPRESSION_CCITTFAX3;
    case TiffCompressionT6: return COMPRESSION_CCITTFAX4;
    case TiffCompressionLzw: return COMPRESSION_LZW;
    case TiffCompressionPackBits: return COMPRESSION_PACKBITS;
    case TiffCompressionJpeg: return COMPRESSION_JPEG;
    // Deflate is written with the Adobe code, so an image read with COMPRESSION_DEFLATE gets the
    // other tag value when it is saved.
    case TiffCompressionDeflate: return COMPRESSION_ADOBE_DEFLATE;
    default: return COMPRESSION_NONE;
  }
}

TiffCompressionType::TiffCompressionType(int kind, int access)
    : TiffProperty(13), kind_(kind) {
  // If no row matches, the name and description stay as the base class left them, while the kind
  // is still stored.
  for (const CompressionRow& row : kCompressionRows)
    if (row.kind == kind) names(name_, description_, row.nameString, row.descriptionString);
  kind_ = kind;
  access_ = access;
  version_ = 1;
}

TiffCompressionType* TiffCompressionType::clone() const { return new TiffCompressionType(*this); }

// A single choice has nothing to write; the tag is set by the TiffCompression that holds it, from
// its selected item.
bool TiffCompressionType::writeTag(TIFF*) { return false; }

// Builds the list of compressions that suit the pixel format. For 24-bit RGB with three samples
// and LZW allowed, the list is None, LZW, JPEG (read only), PackBits, Deflate. For 16-bit gray
// with one sample and no LZW it is just None and Deflate.
TiffCompression::TiffCompression(int bits, int photometric, int samplesPerPixel,
                                 int selectedKind, bool writeSide, bool lzwAllowed)
    : TiffProperty(13) {
  (void)writeSide;
  kind_ = PropertyKindCompression;
  valueType_ = PropertyValueTypeExclusiveSet;
  required_ = true;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  names(name_, description_, 14105, 14106);
  auto choice = [this](int kind, int access = PropertyAccessReadWrite) {
    const TiffCompressionType item(kind, access);
    add(&item);
  };
  choice(TiffCompressionNone);
  if (lzwAllowed) choice(TiffCompressionLzw);
  // The CCITT schemes code bilevel data, so they are offered for one bit per pixel only.
  if (bits == 1) {
    choice(TiffCompressionT6);
    choice(TiffCompressionT4);
    choice(TiffCompressionHuffman);
    choice(TiffCompressionHuffmanWord);
  } else if ((bits <= 8 && photometric != PHOTOMETRIC_PALETTE) ||
             (bits <= 24 && photometric == PHOTOMETRIC_RGB)) {
    // JPEG is listed for up to 8 bits without a palette, or up to 24 bits RGB. Palette images are
    // left out because lossy coding would alter the indexes and so pick unrelated colours. The
    // item is marked read only, unlike the other choices.
    choice(TiffCompressionJpeg, PropertyAccessReadOnly);
  }
  // Single-sample pixels deeper than 8 bits do not get PackBits, which looks for runs of equal
  // bytes and gains little on multi-byte samples.
  if (!(bits > 8 && samplesPerPixel < 2)) choice(TiffCompressionPackBits);
  choice(TiffCompressionDeflate);
  // Selection works by position, so the kind has to be looked up among the items just added. If
  // selectedKind was not offered for this pixel format, nothing is selected here. The static_cast
  // relies on the constructor adding only TiffCompressionType items.
  for (int i = 0; i < getCount(); ++i)
    if (static_cast<TiffCompressionType*>(getItem(i))->getCompressionKind() == selectedKind)
      setSelectedIndex(i);
}

TiffCompression* TiffCompression::clone() const { return new TiffCompression(*this); }

// Falls back to None when the selected item is absent or of another type, so writeTag then stores
// COMPRESSION_NONE.
int TiffCompression::getSelectedKind() const {
  const auto* item = dynamic_cast<const TiffCompressionType*>(getItem(getSelectedIndex()));
  return item ? item->getCompressionKind() : TiffCompressionNone;
}

// TIFFSetField takes variable arguments, which the compiler cannot check against the tag. The
// casts in the writeTag methods therefore have to match the type libtiff expects for the field.
bool TiffCompression::writeTag(TIFF* handle) {
  return TIFFSetField(handle, TIFFTAG_COMPRESSION,
                      static_cast<std::uint16_t>(compressionTagOfKind(getSelectedKind()))) == 1;
}

// ---- density

TiffDensity::TiffDensity(double x, double y, int unit)
    : Oxel::FormatCodecDensity(1.0, 1.0, DensityUnitInch), TiffProperty(0) {
  names(name_, description_, 14127, 14128);
  required_ = true;
  access_ = PropertyAccessReadWrite;
  setDensity(x, y);
  setUnit(unit);
}

TiffDensity* TiffDensity::clone() const { return new TiffDensity(*this); }

int TiffDensity::getCodecDensityCode() const { return 14; }

bool TiffDensity::writeTag(TIFF* handle) {
  // Units other than centimetre and inch are stored as RESUNIT_NONE, which leaves the two
  // resolutions meaningful only as an aspect ratio.
  const std::uint16_t unit = unit_ == DensityUnitCentimetre ? RESUNIT_CENTIMETER
                             : unit_ == DensityUnitInch     ? RESUNIT_INCH
                                                            : RESUNIT_NONE;
  // Rounding to float first matches the precision of the stored field, and the value is passed as
  // double because variable arguments promote float anyway.
  bool ok = TIFFSetField(handle, TIFFTAG_XRESOLUTION, static_cast<double>(static_cast<float>(x_))) == 1;
  // The call stands before "&& ok" so that it runs even if an earlier one failed; the result still
  // reports the failure.
  ok = TIFFSetField(handle, TIFFTAG_YRESOLUTION, static_cast<double>(static_cast<float>(y_))) == 1 && ok;
  ok = TIFFSetField(handle, TIFFTAG_RESOLUTIONUNIT, unit) == 1 && ok;
  return ok;
}

// ---- data organisation

TiffDataOrganization::TiffDataOrganization(int organization)
    : Oxel::FormatCodecDataOrganization(organization), TiffProperty(0) {
  names(name_, description_, 14125, 14126);
  required_ = true;
  access_ = PropertyAccessReadWrite;
}

TiffDataOrganization* TiffDataOrganization::clone() const {
  return new TiffDataOrganization(*this);
}

// Refuses a value outside 0 to 2 or one switched off through setAllowed, and keeps the former
// organization. The range test guards the index into allowed_.
bool TiffDataOrganization::setOrganization(int organization) {
  if (organization < 0 || organization > 2 || !allowed_[organization]) return false;
  organization_ = organization;
  return true;
}

// The height argument is ignored: tiles set here are square, with the width used for both sides.
// The width must be a positive multiple of kGranule, otherwise the old size stays.
bool TiffDataOrganization::setTileSize(int width, int) {
  if (width < 1 || width % kGranule != 0) return false;
  tileWidth_ = width;
  tileHeight_ = width;
  return true;
}

void TiffDataOrganization::setAllowed(int organization, bool allowed) {
  if (organization >= 0 && organization <= 2) allowed_[organization] = allowed;
}

bool TiffDataOrganization::isAllowed(int organization) const {
  return organization >= 0 && organization <= 2 && allowed_[organization];
}

// Unlike setTileSize, this accepts differing sides. writeTag uses the default only while no tile
// size of its own is set.
bool TiffDataOrganization::setDefaultTileSize(int width, int height) {
  if (width < 1 || height < 1 || width % kGranule != 0 || height % kGranule != 0) return false;
  defaultTileWidth_ = width;
  defaultTileHeight_ = height;
  return true;
}

bool TiffDataOrganization::setDefaultRowsPerStrip(int rows) {
  if (rows < 1) return false;
  defaultRowsPerStrip_ = rows;
  return true;
}

// Writes either the tile tags or the rows-per-strip tag. Compression and image length are read
// back from the handle, so both must be set there before this call; otherwise the JPEG rounding
// and the limit to the image length work from the initial values 1 and 0.
bool TiffDataOrganization::writeTag(TIFF* handle) {
  std::uint16_t compression = 1;
  TiffTags::compression(handle, compression, false);
  std::uint32_t length = 0;
  TiffTags::u32(handle, TIFFTAG_IMAGELENGTH, length, false);
  if (organization_ == DataOrganizationTiles) {
    int w = tileWidth_, h = tileHeight_;
    // One unset side is enough to replace both, so a tile never mixes a chosen width with a
    // default height.
    if (w < 1 || h < 1) {
      w = defaultTileWidth_;
      h = defaultTileHeight_;
    }
    if (w < 1 || h < 1) return false;
    const bool ok = TIFFSetField(handle, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(w)) == 1;
    return TIFFSetField(handle, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(h)) == 1 && ok;
  }
  // An organization that is neither strips nor tiles keeps this value, which puts the whole image
  // into one strip.
  std::uint32_t rows = length;
  if (organization_ == DataOrganizationStrips) {
    // The chosen row count comes first, then the default, then the full image length. 64-bit
    // arithmetic keeps the rounding below from overflowing near the int limit.
    std::int64_t r = rowsPerStrip_ < 1 ? defaultRowsPerStrip_ : rowsPerStrip_;
    if (r < 1) r = length;
    // JPEG strips hold whole 8-row blocks.
    if (compression == COMPRESSION_JPEG) r = (r + 7) / 8 * 8;
    // The strip is cut to the image length after rounding, so a 20-row JPEG image asked for 20
    // rows goes from 24 back to 20.
    rows = r >= static_cast<std::int64_t>(length) ? length : static_cast<std::uint32_t>(r);
  }
  return TIFFSetField(handle, TIFFTAG_ROWSPERSTRIP, rows) == 1;
}

// ---- association, transparency

TiffAssociation::TiffAssociation(int association)
    : Oxel::FormatCodecAssociation(association, 0), TiffProperty(0) {
  names(name_, description_, 14129, 14130);
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadWrite;
}

TiffAssociation* TiffAssociation::clone() const { return new TiffAssociation(*this); }

bool TiffAssociation::writeTag(TIFF* handle) {
  // Only association 0 can be expressed as a tag; it marks the directory as a reduced-resolution
  // image. Other values leave the directory unmarked and return false.
  if (association_ != 0) return false;
  return TIFFSetField(handle, TIFFTAG_SUBFILETYPE, std::uint32_t{FILETYPE_REDUCEDIMAGE}) == 1;
}

TiffTransparency::TiffTransparency()
    : Oxel::FormatCodecTransparency(TransparencyAlphaChannel), TiffProperty(0) {
  names(name_, description_, 14131, 14132);
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadWrite;
}

TiffTransparency* TiffTransparency::clone() const { return new TiffTransparency(*this); }

bool TiffTransparency::writeTag(TIFF* handle) {
  // Alpha is expressed through the sample count: four samples per pixel, that is three colour
  // samples and one for alpha.
  return TIFFSetField(handle, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t{4}) == 1;
}

// ---- choices, photometric, fill order, gray response

TiffVoidProperty::TiffVoidProperty(int nameString, int descriptionString) {
  names(name_, description_, nameString, descriptionString);
  access_ = PropertyAccessReadOnly;
  version_ = 1;
}

TiffVoidProperty* TiffVoidProperty::clone() const { return new TiffVoidProperty(*this); }

// The two items must stay in this order, because writeTag stores the selected index itself: 0 is
// white-is-zero and 1 is black-is-zero in TIFF.
TiffPhotometricInterpretation::TiffPhotometricInterpretation(int choice) : TiffProperty(2) {
  names(name_, description_, 14133, 14134);
  valueType_ = PropertyValueTypeExclusiveSet;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  const TiffVoidProperty whiteIsZero(14135, 14136), blackIsZero(14137, 14138);
  add(&whiteIsZero);
  add(&blackIsZero);
  setSelectedIndex(choice);
}

TiffPhotometricInterpretation* TiffPhotometricInterpretation::clone() const {
  return new TiffPhotometricInterpretation(*this);
}

bool TiffPhotometricInterpretation::writeTag(TIFF* handle) {
  return TIFFSetField(handle, TIFFTAG_PHOTOMETRIC,
                      static_cast<std::uint16_t>(getSelectedIndex())) == 1;
}

TiffFillOrder::TiffFillOrder() : TiffProperty(6) {
  names(name_, description_, 14139, 14140);
  valueType_ = PropertyValueTypeExclusiveSet;
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  const TiffVoidProperty first(14141, 14142), second(14143, 14144);
  add(&first);
  add(&second);
}

TiffFillOrder* TiffFillOrder::clone() const { return new TiffFillOrder(*this); }

bool TiffFillOrder::writeTag(TIFF* handle) {
  // TIFF numbers the fill orders from 1, so index 0 is stored as 1 and index 1 as 2. The order of
  // the two add calls is therefore part of the file format mapping.
  return TIFFSetField(handle, TIFFTAG_FILLORDER,
                      static_cast<std::uint16_t>(getSelectedIndex() + 1)) == 1;
}

TiffGrayResponseCurve::TiffGrayResponseCurve() : TiffProperty(7) {
  names(name_, description_, 14145, 14146);
  valueType_ = PropertyValueTypeStructured;
  dependsOnImageData_ = true;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
}

TiffGrayResponseCurve* TiffGrayResponseCurve::clone() const {
  return new TiffGrayResponseCurve(*this);
}

// The caller must supply room for as many floats as there are stored values. Each is scaled by the
// divisor, so 250 with a divisor of 1000 gives 0.25.
void TiffGrayResponseCurve::getValues(float* out) const {
  if (!out) return;
  for (std::size_t i = 0; i < values_.size(); ++i)
    out[i] = static_cast<float>(values_[i]) / static_cast<float>(divisor_);
}

void TiffGrayResponseCurve::setValues(int count, const std::uint16_t* values, int divisor) {
  // A null pointer or a count below 1 empties the curve.
  values_.assign(values, values + (count > 0 && values ? count : 0));
  // The divisor is kept at 1 or more because getValues divides by it.
  divisor_ = divisor > 0 ? divisor : 1;
}

// The curve is not stored through this interface; false tells the caller that no tag was set.
bool TiffGrayResponseCurve::writeTag(TIFF*) { return false; }

// ---- texts

int TiffText::tagOfType(int type) {
  const TextType* t = textType(type);
  return t ? static_cast<int>(t->tag) : 0;
}

// A null text selects the default string of the type, while an empty buffer that is passed in is
// kept as the value. A type without a table row still gives an object, but its writeTag returns
// false.
TiffText::TiffText(int type, const Oxel::StringBuffer* text)
    : Oxel::FormatCodecStringProperty(Oxel::StringBuffer(), 4096), TiffProperty(type) {
  const TextType* t = textType(type);
  if (t) {
    names(name_, description_, t->nameString, t->descriptionString);
    loadCodecString(t->defaultString, defaultValue_);
  }
  value_ = text ? *text : defaultValue_;
  // Byte order describes the file as a whole and has no tag to set, so it can only be read.
  access_ = type == kByteOrder ? PropertyAccessReadOnly : PropertyAccessReadWrite;
  version_ = 1;
}

TiffText* TiffText::clone() const { return new TiffText(*this); }

// Only 8-bit text is accepted, because writeTag passes the buffer to libtiff as a char string.
bool TiffText::setValue(const Oxel::StringBuffer& value) {
  if (value.getEncoding() != StringEncoding8Bit) return false;
  return Oxel::FormatCodecStringProperty::setValue(value);
}

bool TiffText::writeTag(TIFF* handle) {
  const int tag = tagOfType(customId_);
  if (customId_ == kByteOrder || tag == 0) return false;
  std::string text;
  // The buffer need not end in NUL, so the scan is bounded by its length and stops at the first
  // NUL. Eight bytes holding "abc", a NUL and four more bytes give "abc". A null or empty buffer
  // writes an empty string.
  if (value_.getData() && value_.getLength() > 0)
    text.assign(static_cast<const char*>(value_.getData()),
                strnlen(static_cast<const char*>(value_.getData()),
                        static_cast<std::size_t>(value_.getLength())));
  return TIFFSetField(handle, static_cast<std::uint32_t>(tag), text.c_str()) == 1;
}

// ---- private tags

std::int64_t TiffPrivateTag::valueBytes(int type, std::int64_t count) {
  // Returns the size in memory, not in the file. Rationals count 4 bytes because they are held as
  // floats here, though a TIFF file stores them as two 32-bit numbers. Three shorts give 6 bytes.
  // A negative count or an unlisted type gives 0, which callers treat as unusable.
  if (count < 0) return 0;
  switch (type) {
    case TIFF_BYTE: case TIFF_ASCII: case TIFF_SBYTE: case TIFF_UNDEFINED: return count;
    case TIFF_SHORT: case TIFF_SSHORT: return 2 * count;
    case TIFF_DOUBLE: return 8 * count;
    case TIFF_LONG: case TIFF_RATIONAL: case TIFF_SLONG: case TIFF_SRATIONAL: case TIFF_FLOAT:
      return 4 * count;
    default: return 0;
  }
}

TiffPrivateTag::TiffPrivateTag(int tag, int type, int count, const void* values)
    : TiffProperty(14), tag_(tag), type_(type), count_(count) {
  formatPrivateTagName(tag, name_);
  loadCodecString(14176, description_);
  access_ = PropertyAccessReadWrite;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
  // Must come after type_ is set, as the byte size depends on it. A constructor cannot report
  // failure, so bad input leaves an object with no data and count 0, on which getData and writeTag
  // return false.
  setData(values, count);
}

TiffPrivateTag* TiffPrivateTag::clone() const { return new TiffPrivateTag(*this); }

// The destination must hold valueBytes(type, count) bytes, since no size is passed in.
bool TiffPrivateTag::getData(void* destination) const {
  if (data_.empty() || !destination) return false;
  std::memcpy(destination, data_.data(), data_.size());
  return true;
}

// Copies the values, so the caller's memory may go away afterwards. Failure does not keep the old
// value: null input, an empty or unsized value, or one above the allocation limit clears the tag.
bool TiffPrivateTag::setData(const void* values, int count) {
  // The product is formed in 64 bits, so a large int count times 8 cannot wrap and slip under the
  // limit.
  const std::int64_t bytes = valueBytes(type_, count);
  if (!values || bytes <= 0 || bytes > kTiffMaxSingleAllocation) {
    data_.clear();
    count_ = 0;
    return false;
  }
  const auto* p = static_cast<const std::uint8_t*>(values);
  data_.assign(p, p + bytes);
  count_ = count;
  return true;
}

// Stores the value under its number, first declaring the tag to libtiff if it is unknown. The form
// of the TIFFSetField call must follow the field definition, since a wrong argument list would
// make libtiff read values that were not passed.
bool TiffPrivateTag::writeTag(TIFF* handle) {
  if (!handle || data_.empty()) return false;
  const auto tag = static_cast<std::uint32_t>(tag_);
  if (isCoreTag(tag)) return false;
  const TIFFDataType type =
      valueBytes(type_, 1) > 0 ? static_cast<TIFFDataType>(type_) : TIFF_UNDEFINED;
  if (!TIFFFindField(handle, tag, TIFF_ANY)) {
    // libtiff keeps the pointer to the field name rather than the characters, so the array must
    // outlive this call.
    static char fieldName[] = "PrivateTag";
    // TIFF_VARIABLE2 means a 32-bit count. For types other than ASCII the count is passed along
    // with the data; ASCII goes as a NUL-terminated string without one.
    const TIFFFieldInfo info = {tag,          TIFF_VARIABLE2, TIFF_VARIABLE2,
                                type,         FIELD_CUSTOM,   1,
                                type != TIFF_ASCII, fieldName};
    if (TIFFMergeFieldInfo(handle, &info, 1) != 0) return false;
  }
  // A tag libtiff already defines is set the way its definition says.
  const TIFFField* field = TIFFFindField(handle, tag, TIFF_ANY);
  if (!field) return false;
  if (TIFFFieldDataType(field) == TIFF_ASCII && !TIFFFieldPassCount(field)) {
    if (type != TIFF_ASCII) return false;
    // The copy supplies the terminating NUL that the stored bytes may lack; text after an embedded
    // NUL is not written.
    std::string text(data_.begin(), data_.end());
    return TIFFSetField(handle, tag, text.c_str()) == 1;
  }
  // libtiff would interpret the bytes by the type of its own definition, so a different type is
  // refused instead of being misread.
  if (TIFFFieldDataType(field) != type) return false;
  if (TIFFFieldPassCount(field)) {
    // The width of the count argument depends on the field: 4 bytes are passed as uint32,
    // otherwise the count must fit in 16 bits.
    if (TIFFFieldSetGetCountSize(field) == 4)
      return TIFFSetField(handle, tag, static_cast<std::uint32_t>(count_), data_.data()) == 1;
    if (count_ > 65535) return false;
    return TIFFSetField(handle, tag, count_, data_.data()) == 1;
  }
  // The call carries no count here, so libtiff would read the number of values its definition
  // names. The stored count has to be equal.
  if (TIFFFieldWriteCount(field) != count_) return false;
  if (count_ > 1) return TIFFSetField(handle, tag, data_.data()) == 1;
  // One value of a fixed-count field goes by value.
  switch (type) {
    case TIFF_SHORT: {
      std::uint16_t v;
      // memcpy takes the value out of the byte buffer without assuming alignment for its type.
      std::memcpy(&v, data_.data(), 2);
      return TIFFSetField(handle, tag, v) == 1;
    }
    case TIFF_LONG: {
      std::uint32_t v;
      std::memcpy(&v, data_.data(), 4);
      return TIFFSetField(handle, tag, v) == 1;
    }
    case TIFF_DOUBLE: {
      double v;
      std::memcpy(&v, data_.data(), 8);
      return TIFFSetField(handle, tag, v) == 1;
    }
    default:
      return false;
  }
}

// The cast limits the number to 16 bits, so five digits always suffice: tag 700 gives
// "$TIFF_Private_Tag#00700". With the 18-character prefix and the NUL that takes 24 of the 32
// bytes. The prefix must stay equal to kPrivatePrefix, or parsePrivateTagName would reject these
// names.
void formatPrivateTagName(int tag, Oxel::StringBuffer& out) {
  char text[32];
  std::snprintf(text, sizeof text, "$TIFF_Private_Tag#%05d", static_cast<std::uint16_t>(tag));
  out = Oxel::AsciiStringBuffer(text);
}

// Reads the five digits after the prefix, so "$TIFF_Private_Tag#00700" gives 700. Fewer digits
// fail, and characters after the fifth are ignored. On failure tag is not changed.
bool parsePrivateTagName(const Oxel::StringBuffer& name, std::uint16_t& tag) {
  if (name.getEncoding() != StringEncoding8Bit || !name.getData()) return false;
  const auto* text = static_cast<const char*>(name.getData());
  const std::size_t length = strnlen(text, static_cast<std::size_t>(name.getLength()));
  if (length < kPrivatePrefixLength + 5 ||
      std::strncmp(text, kPrivatePrefix, kPrivatePrefixLength) != 0)
    return false;
  int number = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const char c = text[kPrivatePrefixLength + i];
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  // Five digits reach up to 99999, so the range is checked before the value is narrowed to 16
  // bits.
  if (number <= 0 || number > 65535) return false;
  tag = static_cast<std::uint16_t>(number);
  return true;
}

bool parsePrivateTagName(const Oxel::StringBuffer& name) {
  std::uint16_t tag = 0;
  return parsePrivateTagName(name, tag);
}

// Returns a new object that the caller must delete, or null if the name, the tag or its value
// cannot be used. How TIFFGetField hands over the value depends on the field definition, so each
// form below passes different output arguments.
TiffPrivateTag* readPrivateTag(TIFF* handle, const Oxel::StringBuffer& name) {
  std::uint16_t tag = 0;
  if (!handle || !parsePrivateTagName(name, tag)) return nullptr;
  if (isCoreTag(tag)) return nullptr;
  const TIFFField* field = TIFFFieldWithTag(handle, tag);
  if (!field) return nullptr;
  const int type = TIFFFieldDataType(field);
  const int readCount = TIFFFieldReadCount(field);
  std::uint32_t count = 0;
  void* values = nullptr;
  if (type == TIFF_ASCII && !TIFFFieldPassCount(field)) {
    char* text = nullptr;
    if (TIFFGetField(handle, tag, &text) != 1 || !text) return nullptr;
    // The count includes the terminating NUL, as TIFF does for ASCII: "abc" is stored with count
    // 4.
    const std::size_t n = strnlen(text, kTiffMaxSingleAllocation - 1) + 1;
    return new TiffPrivateTag(tag, type, static_cast<int>(n), text);
  }
  if (!TIFFFieldPassCount(field)) {
    // A fixed count: one value comes back itself, several through a pointer.
    if (readCount == 1 && TIFFFieldSetGetSize(field) > 0) {
      // libtiff writes the single value straight into this buffer; 8 bytes hold the widest element
      // type.
      std::uint8_t value[8] = {};
      if (TIFFGetField(handle, tag, value) != 1) return nullptr;
      return new TiffPrivateTag(tag, type, 1, value);
    }
    // A count of 1 or a negative, variable marker without a passed count gives no known length, so
    // the value cannot be copied.
    if (readCount <= 1) return nullptr;
    if (TIFFGetField(handle, tag, &values) != 1 || !values) return nullptr;
    count = static_cast<std::uint32_t>(readCount);
  } else if (TIFFFieldSetGetCountSize(field) == 2) {
    // The count variable must have the width libtiff writes through the pointer, hence separate
    // 16-bit and 32-bit branches.
    std::uint16_t n = 0;
    if (TIFFGetField(handle, tag, &n, &values) != 1 || !values) return nullptr;
    count = n;
  } else if (TIFFFieldSetGetCountSize(field) == 4) {
    if (TIFFGetField(handle, tag, &count, &values) != 1 || !values) return nullptr;
  } else {
    return nullptr;
  }
  // The count has to fit the int taken by the constructor, and an empty value or a type without a
  // known size is refused.
  if (count > 0x7FFFFFFF || TiffPrivateTag::valueBytes(type, count) <= 0) return nullptr;
  return new TiffPrivateTag(tag, type, static_cast<int>(count), values);
}

namespace {

// Opens a handle of its own, positioned on the given directory. The caller must close it; if the
// directory cannot be selected, it is closed here and null is returned.
TIFF* reopen(const Oxel::StringBuffer& fileName, int directory) {
  const std::u16string path = nameText(fileName);
  if (path.empty()) return nullptr;
  TIFF* tif = XTIFFOpen(path.c_str(), "r");
  if (tif && !selectTiffDirectory(tif, directory)) {
    TIFFClose(tif);
    return nullptr;
  }
  return tif;
}

}  // namespace

TiffPrivateTag* openPrivateTagByName(const Oxel::StringBuffer& fileName,
                                     const Oxel::StringBuffer& name, int directory) {
  // Checked first, so that a name of another form does not cost opening the file.
  if (!parsePrivateTagName(name)) return nullptr;
  TIFF* tif = reopen(fileName, directory);
  if (!tif) return nullptr;
  TiffPrivateTag* tag = readPrivateTag(tif, name);
  // The tag holds a copy of its bytes, so the handle can be closed before it is returned. The
  // caller owns the result.
  TIFFClose(tif);
  return tag;
}

// Walks a table shaped like a TIFF directory: a 16-bit entry count, then 12-byte entries with the
// tag at byte 0 and a file offset at byte 8. The first entry with tag 14 or 18 whose block can be
// read supplies the result, which the caller owns. The reads use libtiff's own callbacks and move
// the file position.
TiffQvrCorrelation* readQvrRecord(TIFF* tif, std::uint64_t offset) {
  if (!tif || offset == 0) return nullptr;
  thandle_t client = TIFFClientdata(tif);
  TIFFReadWriteProc readProc = TIFFGetReadProc(tif);
  TIFFSeekProc seekProc = TIFFGetSeekProc(tif);
  const bool swapped = TIFFIsByteSwapped(tif) != 0;
  auto readAt = [&](std::uint64_t at, void* out, tmsize_t bytes) {
    // Both the seek and the full length must succeed; a short read counts as failure.
    return seekProc(client, at, SEEK_SET) == at && readProc(client, out, bytes) == bytes;
  };
  std::uint16_t entries = 0;
  if (!readAt(offset, &entries, 2)) return nullptr;
  if (swapped) entries = swap16(entries);
  std::uint8_t block[264];
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint8_t entry[12];
    // Entry 1 of a table at offset 100 starts at 100 + 2 + 12 = 114. The 64-bit index keeps the
    // sum from wrapping.
    if (!readAt(offset + 2 + 12 * std::uint64_t{i}, entry, 12)) return nullptr;
    std::uint16_t tag;
    std::uint32_t at;
    std::memcpy(&tag, entry, 2);
    std::memcpy(&at, entry + 8, 4);
    // Raw reads bypass libtiff's byte swapping, so the fields are swapped here when the file order
    // differs from that of the machine.
    if (swapped) {
      tag = swap16(tag);
      at = swap32(at);
    }
    const std::uint8_t* record = nullptr;
    // The two tags differ in layout: the doubles start at byte 8 of a 264-byte block for tag 14,
    // and at byte 0 of a 256-byte block for tag 18. A block that cannot be read in full is passed
    // over and the search goes on.
    if (tag == 14 && readAt(at, block, 264)) record = block + 8;
    else if (tag == 18 && readAt(at, block, 256)) record = block;
    if (!record) continue;
    // These doubles are loaded as little endian whatever the byte order of the file, so the
    // swapped flag does not apply to them.
    return new TiffQvrCorrelation(LittleEndian::loadF64(record), LittleEndian::loadF64(record + 8),
                                  LittleEndian::loadF64(record + 16),
                                  LittleEndian::loadF64(record + 24));
  }
  return nullptr;
}

TiffQvrCorrelation* readQvrCorrelationOf(const Oxel::StringBuffer& fileName, int directory) {
  Oxel::StringBuffer name;
  TiffFormatCodec::getPrivateTagName(TiffQvrCorrelation::kTag, name);
  TIFF* tif = reopen(fileName, directory);
  if (!tif) return nullptr;
  std::unique_ptr<TiffPrivateTag> tag(readPrivateTag(tif, name));
  TiffQvrCorrelation* record = nullptr;
  // The value is used as a file offset only if it is exactly one LONG, which also guarantees that
  // getData fills just the 4 bytes of offset.
  if (tag && tag->getFieldType() == TIFF_LONG && tag->getCount() == 1) {
    std::uint32_t offset = 0;
    tag->getData(&offset);
    record = readQvrRecord(tif, offset);
  }
  // The handle has to stay open until readQvrRecord is done, because the record is read through
  // it.
  TIFFClose(tif);
  return record;
}

// ---- int, string, double items; sample range; page information

TiffIntProperty::TiffIntProperty(int nameString, int descriptionString, int min, int max,
                                 int value)
    : Oxel::FormatCodecIntProperty(min, max, value) {
  names(name_, description_, nameString, descriptionString);
  access_ = PropertyAccessReadWrite;
}

TiffIntProperty* TiffIntProperty::clone() const { return new TiffIntProperty(*this); }

TiffStringProperty::TiffStringProperty(int nameString, int descriptionString)
    : Oxel::FormatCodecStringProperty(Oxel::AsciiStringBuffer(""), 1024) {
  names(name_, description_, nameString, descriptionString);
  access_ = PropertyAccessReadWrite;
}

TiffStringProperty* TiffStringProperty::clone() const { return new TiffStringProperty(*this); }

TiffDoubleProperty::TiffDoubleProperty(int nameString, int descriptionString, double value)
    : Oxel::FormatCodecDoubleProperty(0.0, DBL_MAX, value) {
  names(name_, description_, nameString, descriptionString);
  access_ = PropertyAccessReadWrite;
}

TiffDoubleProperty* TiffDoubleProperty::clone() const { return new TiffDoubleProperty(*this); }

TiffSampleRange::TiffSampleRange() : TiffProperty(15) {
  names(name_, description_, 14180, 14181);
  valueType_ = PropertyValueTypeInclusiveSet;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  // Both limits are bounded to 16 bits because writeTag stores them as uint16. The initial range
  // is 0 to 255, and getRange and setRange rely on the minimum being item 0 and the maximum item
  // 1.
  const TiffIntProperty minimum(14194, 14195, 0, 0xFFFF, 0), maximum(14196, 14197, 0, 0xFFFF, 255);
  add(&minimum);
  add(&maximum);
}

TiffSampleRange* TiffSampleRange::clone() const { return new TiffSampleRange(*this); }

void TiffSampleRange::getRange(int& min, int& max) const {
  min = static_cast<Oxel::FormatCodecIntProperty*>(getItem(0))->getValue();
  max = static_cast<Oxel::FormatCodecIntProperty*>(getItem(1))->getValue();
}

bool TiffSampleRange::setRange(int min, int max) {
  auto* lo = static_cast<Oxel::FormatCodecIntProperty*>(getItem(0));
  auto* hi = static_cast<Oxel::FormatCodecIntProperty*>(getItem(1));
  int oldMin = lo->getValue();
  if (!lo->setValue(min)) return false;
  if (!hi->setValue(max)) {
    // Puts the old minimum back when the maximum is refused, so a failed call does not leave half
    // of a new range.
    lo->setValue(oldMin);
    return false;
  }
  return true;
}

bool TiffSampleRange::writeTag(TIFF* handle) {
  int min = 0, max = 0;
  getRange(min, max);
  // The maximum is still written if the minimum fails, and the result is true only when both
  // succeed.
  const bool ok =
      TIFFSetField(handle, TIFFTAG_MINSAMPLEVALUE, static_cast<std::uint16_t>(min)) == 1;
  return TIFFSetField(handle, TIFFTAG_MAXSAMPLEVALUE, static_cast<std::uint16_t>(max)) == 1 && ok;
}

TiffPageInformation::TiffPageInformation(const char* documentName, const char* pageName,
                                         int page, int pages, double x, double y)
    : TiffProperty(16) {
  names(name_, description_, 14204, 14205);
  valueType_ = PropertyValueTypeInclusiveSet;
  access_ = PropertyAccessReadOnly;
  version_ = 1;
  // The getters address these items by index and cast them without a check, so the add order below
  // (two strings, two ints, two doubles) must match getItem(0) to getItem(5). Null names leave the
  // string items at their initial value.
  TiffStringProperty document(14206, 14207), pageText(14208, 14209);
  if (documentName) document.setValue(Oxel::AsciiStringBuffer(documentName));
  if (pageName) pageText.setValue(Oxel::AsciiStringBuffer(pageName));
  TiffIntProperty number(14210, 14211, 0, 0x7FFF, 0), count(14217, 14218, 0, 0x7FFF, 0);
  number.setValue(page);
  count.setValue(pages);
  TiffDoubleProperty px(14212, 14213, 0.0), py(14214, 14215, 0.0);
  px.setValue(x);
  py.setValue(y);
  add(&document);
  add(&pageText);
  add(&number);
  add(&count);
  add(&px);
  add(&py);
}

TiffPageInformation* TiffPageInformation::clone() const { return new TiffPageInformation(*this); }

namespace {
// Fills out in either case; the result only tells whether the text differs from the default, which
// is how an unset name is recognised.
bool textDiffers(const Oxel::FormatCodecPropertyInterface* item, Oxel::StringBuffer& out) {
  const auto* s = static_cast<const Oxel::FormatCodecStringProperty*>(item);
  Oxel::StringBuffer fallback;
  s->getValue(out);
  s->getDefaultValue(fallback);
  return !stringBuffersEqual(out, fallback);
}
}  // namespace

bool TiffPageInformation::getDocumentName(Oxel::StringBuffer& out) const {
  return textDiffers(getItem(0), out);
}

bool TiffPageInformation::getPageName(Oxel::StringBuffer& out) const {
  return textDiffers(getItem(1), out);
}

// Both numbers are returned even when the result is false, which means that neither differs from
// its default. A page of 0 with 5 pages still counts as set when the defaults are 0.
bool TiffPageInformation::getPageNumber(int& page, int& pages) const {
  const auto* a = static_cast<const Oxel::FormatCodecIntProperty*>(getItem(2));
  const auto* b = static_cast<const Oxel::FormatCodecIntProperty*>(getItem(3));
  int da = 0, db = 0;
  a->getDefaultValue(da);
  b->getDefaultValue(db);
  page = a->getValue();
  pages = b->getValue();
  return page != da || pages != db;
}

bool TiffPageInformation::getPosition(double& x, double& y) const {
  const auto* a = static_cast<const Oxel::FormatCodecDoubleProperty*>(getItem(4));
  const auto* b = static_cast<const Oxel::FormatCodecDoubleProperty*>(getItem(5));
  double da = 0, db = 0;
  a->getValue(x);
  b->getValue(y);
  a->getDefaultValue(da);
  b->getDefaultValue(db);
  // One coordinate away from its default is enough, so a position on one axis is still reported.
  return x != da || y != db;
}

bool TiffPageInformation::writeTag(TIFF*) { return false; }

// ---- sample format, no data, QVR

TiffSampleFormatProperty::TiffSampleFormatProperty(int code)
    : Oxel::FormatCodecSampleFormatProperty(code) {
  names(name_, description_, 14201, 14202);
  access_ = PropertyAccessReadWrite;
}

TiffSampleFormatProperty* TiffSampleFormatProperty::clone() const {
  return new TiffSampleFormatProperty(*this);
}

bool TiffSampleFormatProperty::writeTag(TIFF* handle) const {
  // TIFF numbers the formats from 1, so the codes 0, 1 and 2 are stored as 1, 2 and 3; other codes
  // are written as SAMPLEFORMAT_VOID.
  const std::uint16_t value = value_ >= 0 && value_ <= 2 ? static_cast<std::uint16_t>(value_ + 1)
                                                         : std::uint16_t{SAMPLEFORMAT_VOID};
  return TIFFSetField(handle, TIFFTAG_SAMPLEFORMAT, value) == 1;
}

TiffVoidDataProperty::TiffVoidDataProperty() {
  names(name_, description_, 14219, 14220);
}

TiffVoidDataProperty* TiffVoidDataProperty::clone() const {
  return new TiffVoidDataProperty(*this);
}

bool TiffVoidDataProperty::setValueTag(int tag) {
  // Only types that formatValue can turn into text are accepted, so a type added here needs a
  // branch there too.
  if (tag != TagShort && tag != TagInt && tag != TagFloat) return false;
  return Oxel::FormatCodecVoidDataProperty::setValueTag(tag);
}

// Tries short, int and float in turn and prints the first that is held as a decimal, so a short of
// -1 becomes "-1.000000". Returns false if none is held or the text does not fit.
bool TiffVoidDataProperty::formatValue(char* out, int size) const {
  double value = 0;
  std::int16_t s;
  std::int32_t i;
  float f;
  if (getShort(s)) value = s;
  else if (getInt(i)) value = i;
  else if (getFloat(f)) value = f;
  else return false;
  const int n = std::snprintf(out, static_cast<std::size_t>(size), "%f", value);
  // snprintf returns the length the full text would need, so n equal to size or more means it was
  // cut.
  return n > 0 && n < size;
}

bool TiffVoidDataProperty::writeTag(TIFF* handle) const {
  char text[400];
  if (!formatValue(text, sizeof text)) return false;
  // The NUL is counted in, as TIFF requires for ASCII values. A temporary private tag does the
  // work, so its declaration and type checks apply here as well.
  TiffPrivateTag tag(kTag, TIFF_ASCII, static_cast<int>(std::strlen(text) + 1), text);
  return tag.writeTag(handle);
}

TiffQvrCorrelation::TiffQvrCorrelation(double x, double y, double scale, double resolution) {
  names(name_, description_, 14199, 14200);
  origin_ = Point3d(x, y, 0.0);
  scale_ = Oxel::Vector2d(scale, scale);
  // Resolution is taken as pixels per inch, so its inverse is the size of a pixel: 200 gives 0.005
  // inch on both axes. It must not be zero.
  pixelSize_ = Oxel::Vector2d(1.0 / resolution, 1.0 / resolution);
  units_ = CorrelationUnitInch;
  rotation_ = 0.0;
  valid_ = true;
  access_ = PropertyAccessReadOnly;
}

TiffQvrCorrelation* TiffQvrCorrelation::clone() const { return new TiffQvrCorrelation(*this); }

TiffFormatCodecPropertySetIterator::TiffFormatCodecPropertySetIterator() = default;
TiffFormatCodecPropertySetIterator::~TiffFormatCodecPropertySetIterator() = default;
