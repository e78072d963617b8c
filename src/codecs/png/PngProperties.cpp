/*
 * Translates between libpng's ancillary chunks and the library's property objects, in both
 * directions. For reading, the makePng functions query an info structure and return a new
 * property, or null when the chunk is absent, and buildPngPropertySet gathers them into a set. For
 * writing, the writeToPng methods and writePng functions put a property into an info structure
 * whose colour type, bit depth and any palette must already be set, since several of them depend
 * on these. Calls that can raise a libpng error go through pngCall. The grey conversions near the
 * top keep both directions in the same value scale.
 */
#include "codecs/png/PngProperties.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/png/PngCallbacks.h"
#include "codecs/png/PngTextEncoding.h"
#include "oxel/CodecStrings.h"
#include "oxel/PixelTypes.h"

namespace {

// describe uses the id after a name as its description, so two names must never be adjacent. The
// kFirst ids start runs with a step of two: ten texts from 11139 to 11157, four intents from 11159
// to 11165 and five levels from 11175 to 11183.
constexpr int kTransparencyName = 11103;
constexpr int kGammaName = 11105;
constexpr int kDensityName = 11107;
constexpr int kScaleName = 11111;
constexpr int kScaleWidthName = 11113;
constexpr int kScaleHeightName = 11115;
constexpr int kMetreChoiceName = 11117;
constexpr int kRadianChoiceName = 11119;
constexpr int kScaleUnitName = 11121;
constexpr int kNoUnitChoiceName = 11171;
constexpr int kOffsetName = 11123;
constexpr int kOffsetXName = 11125;
constexpr int kOffsetYName = 11127;
constexpr int kOffsetUnitName = 11129;
constexpr int kPixelChoiceName = 11131;
constexpr int kMicrometreChoiceName = 11133;
constexpr int kBackgroundName = 11135;
constexpr int kSRGBName = 11137;
constexpr int kFirstTextName = 11139;
constexpr int kFirstIntentName = 11159;
constexpr int kHistogramName = 11167;
constexpr int kGraySignificantBitsName = 11169;
constexpr int kCompressionName = 11173;
constexpr int kFirstLevelName = 11175;
constexpr int kInterlacingName = 11185;

// The two defaults below must agree with this table: index 3 holds level 6.
constexpr int kLevels[] = {0, 1, 3, 6, 9};
constexpr int kDefaultLevelIndex = 3;
constexpr int kDefaultLevel = 6;

// The position is the text type used throughout: 0 is Title and 9 is Comment. PngText::idOfType
// and the name strings rely on this order.
const char* const kKeywords[] = {"Title",    "Author",   "Description", "Copyright", "Creation Time",
                                 "Software", "Disclaimer", "Warning",   "Source",    "Comment"};

int nameIdOf(int id) {
  switch (id) {
    case PngIdGamma:
      return kGammaName;
    case PngIdScale:
      return kScaleName;
    case PngIdPageOffset:
      return kOffsetName;
    case PngIdSRGB:
      return kSRGBName;
    case PngIdHistogram:
      return kHistogramName;
    case PngIdGraySignificantBits:
      return kGraySignificantBitsName;
    case PngIdInterlacing:
      return kInterlacingName;
    default:
      // Whatever is not listed above counts as a text, so callers must check the range first.
      // PngIdFirstText gives 11139 and PngIdFirstText + 2 gives 11143.
      return kFirstTextName + 2 * (id - PngIdFirstText);
  }
}

// Name from nameId, description from the next id; read-write, version 1.
void describe(Oxel::StringBuffer& name, Oxel::StringBuffer& description, int nameId) {
  loadCodecString(nameId, name);
  loadCodecString(nameId + 1, description);
}

// For depth 2 this is 3, for depth 4 it is 15; any depth from 16 up gives 0xFFFF.
int maxSample(int bitDepth) { return bitDepth >= 16 ? 0xFFFF : (1 << bitDepth) - 1; }

// A stored grey sample as the rows deliver it.
int levelOfGraySample(int sample, int bitDepth) {
  // One-bit samples are inverted, stored 0 becoming 1. Two and four bits are stretched to 0-255: a
  // 2-bit sample 2 gives 2 * 255 / 3 = 170, a 4-bit sample 7 gives 119. Of 16 bits only the high
  // byte is kept.
  switch (bitDepth) {
    case 1:
      return 1 - (sample & 1);
    case 2:
    case 4:
      return (sample & maxSample(bitDepth)) * 255 / maxSample(bitDepth);
    case 16:
      return (sample >> 8) & 0xFF;
    default:
      return sample & 0xFF;
  }
}

// The nearest stored grey sample of a delivered level (1-bit: a bitonal value).
int graySampleOfLevel(int level, int bitDepth) {
  switch (bitDepth) {
    case 1:
      // Undoes the inversion of levelOfGraySample.
      return level ? 0 : 1;
    case 2:
    case 4: {
      const int top = maxSample(bitDepth);
      // Adding 127 rounds to the nearest sample instead of down. At depth 2, level 170 gives (510
      // + 127) / 255 = 2, the sample it came from, and level 100 gives 427 / 255 = 1.
      return (level * top + 127) / 255;
    }
    default:
      return level & 0xFF;
  }
}

// Reduces a sample to eight bits, by its high byte at depth 16: 0x1234 becomes 0x12.
int channelByte(int sample, int bitDepth) { return bitDepth == 16 ? (sample >> 8) & 0xFF : sample & 0xFF; }

bool isGrayType(int colourType) {
  return colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
}

// Null when the item is of another class, so callers must test the result.
const PngEnumProperty* enumItem(const Oxel::FormatCodecInclusivePropertySetInterface& set, int i) {
  return dynamic_cast<const PngEnumProperty*>(set.getItem(i));
}

}  // namespace

bool getPngCustomPropertyName(int id, Oxel::StringBuffer& out) {
  // Checked before nameIdOf, which would take an unknown id for a text and compute a string id
  // from it.
  if (id < 0 || id >= PngIdCount) return false;
  loadCodecString(nameIdOf(id), out);
  return true;
}

const char* pngTextKeyword(int textType) {
  // The bound 9 is the last index of kKeywords.
  if (textType < 0 || textType > 9) return nullptr;
  return kKeywords[textType];
}

// ---- item classes

PngVoidProperty::PngVoidProperty(int nameId, int code) : code_(code) {
  describe(name_, description_, nameId);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
}

PngVoidProperty* PngVoidProperty::clone() const { return new PngVoidProperty(*this); }

PngEnumProperty::PngEnumProperty(int nameId, const Choice* choices, int count, int defaultIndex)
    : Oxel::FormatCodecExclusivePropertySetInterface(count) {
  describe(name_, description_, nameId);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  for (int i = 0; i < count; ++i) {
    const PngVoidProperty choice(choices[i].nameId, choices[i].code);
    add(&choice);
  }
  // Set after the choices are added, so a new property starts on its default choice.
  defaultIndex_ = defaultIndex;
  selectedIndex_ = defaultIndex;
}

PngEnumProperty* PngEnumProperty::clone() const { return new PngEnumProperty(*this); }

int PngEnumProperty::getSelectedCode() const {
  const auto* choice = dynamic_cast<const PngVoidProperty*>(getItem(getSelectedIndex()));
  // -1 stands for a selected item that is missing or not a PngVoidProperty.
  return choice ? choice->getCode() : -1;
}

// Looks the choice up by its code, not its index. The first match is selected; when no choice has
// the code the selection stays as it was and the result is false.
bool PngEnumProperty::selectCode(int code) {
  for (int i = 0; i < getCount(); ++i) {
    const auto* choice = dynamic_cast<const PngVoidProperty*>(getItem(i));
    if (choice && choice->getCode() == code) {
      setSelectedIndex(i);
      return true;
    }
  }
  return false;
}

PngIntegerProperty::PngIntegerProperty(int nameId, int min, int max, int value)
    : Oxel::FormatCodecIntProperty(min, max, value) {
  describe(name_, description_, nameId);
  access_ = PropertyAccessReadWrite;
}

PngIntegerProperty* PngIntegerProperty::clone() const { return new PngIntegerProperty(*this); }

PngDoubleProperty::PngDoubleProperty(int nameId, double min, double max, double value)
    : Oxel::FormatCodecDoubleProperty(min, max, value) {
  describe(name_, description_, nameId);
  access_ = PropertyAccessReadWrite;
}

PngDoubleProperty* PngDoubleProperty::clone() const { return new PngDoubleProperty(*this); }

// ---- custom properties

PngGamma::PngGamma() : Oxel::FormatCodecDoubleProperty(1e-7, DBL_MAX, kDefault), PngCustomProperty(PngIdGamma) {
  describe(name_, description_, kGammaName);
  access_ = PropertyAccessReadWrite;
}

PngGamma* PngGamma::clone() const { return new PngGamma(*this); }

bool PngGamma::writeToPng(png_structp png, png_infop info) const {
  const double value = value_;
  pngCall(png, [&] { png_set_gAMA(png, info, value); });
  // libpng's setters return nothing and may drop a value with no more than a warning, which is
  // silenced here. The valid flag therefore tells whether the chunk was taken; the other writers
  // that end this way do so for the same reason.
  return png_get_valid(png, info, PNG_INFO_gAMA) != 0;
}

PngScale::PngScale() : Oxel::FormatCodecInclusivePropertySetInterface(3), PngCustomProperty(PngIdScale) {
  describe(name_, description_, kScaleName);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  // set and get find the items by position, so they must be added in the order width, height,
  // unit.
  const PngDoubleProperty width(kScaleWidthName, 1e-6, DBL_MAX, 1.0);
  const PngDoubleProperty height(kScaleHeightName, 1e-6, DBL_MAX, 1.0);
  // The first choice, without a unit, is the default. writeToPng refuses it, so a scale whose unit
  // was never set produces no chunk.
  const PngEnumProperty::Choice units[] = {
      {kNoUnitChoiceName, 0}, {kMetreChoiceName, PNG_SCALE_METER}, {kRadianChoiceName, PNG_SCALE_RADIAN}};
  const PngEnumProperty unit(kScaleUnitName, units, 3, 0);
  add(&width);
  add(&height);
  add(&unit);
}

PngScale* PngScale::clone() const { return new PngScale(*this); }

bool PngScale::set(double width, double height, int unit) {
  auto* w = dynamic_cast<PngDoubleProperty*>(getItem(0));
  auto* h = dynamic_cast<PngDoubleProperty*>(getItem(1));
  auto* u = dynamic_cast<PngEnumProperty*>(getItem(2));
  if (!w || !h || !u) return false;
  // A refused width means the height is not tried. The unit is selected in either case, because
  // selectCode stands first in the return expression.
  const bool ok = w->setValue(width) && h->setValue(height);
  return u->selectCode(unit) && ok;
}

void PngScale::get(double& width, double& height, int& unit) const {
  // These values remain for an item that is missing or of another class.
  width = height = 1.0;
  unit = 0;
  if (const auto* w = dynamic_cast<const PngDoubleProperty*>(getItem(0))) w->getValue(width);
  if (const auto* h = dynamic_cast<const PngDoubleProperty*>(getItem(1))) h->getValue(height);
  if (const PngEnumProperty* u = enumItem(*this, 2)) unit = u->getSelectedCode();
}

bool PngScale::writeToPng(png_structp png, png_infop info) const {
  double width, height;
  int unit;
  get(width, height, unit);
  // libpng refuses sCAL without a unit.
  if (unit != PNG_SCALE_METER && unit != PNG_SCALE_RADIAN) return false;
  // The negated comparison also catches NaN, for which width > 0 is false.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return false;
  pngCall(png, [&] { png_set_sCAL(png, info, unit, width, height); });
  return png_get_valid(png, info, PNG_INFO_sCAL) != 0;
}

PngPageOffset::PngPageOffset()
    : Oxel::FormatCodecInclusivePropertySetInterface(3), PngCustomProperty(PngIdPageOffset) {
  describe(name_, description_, kOffsetName);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  // As in PngScale, the positions 0, 1 and 2 are what set and get rely on.
  const PngIntegerProperty x(kOffsetXName, 0, 0x7FFFFFFF, 0);
  const PngIntegerProperty y(kOffsetYName, 0, 0x7FFFFFFF, 0);
  const PngEnumProperty::Choice units[] = {{kPixelChoiceName, PNG_OFFSET_PIXEL},
                                           {kMicrometreChoiceName, PNG_OFFSET_MICROMETER}};
  const PngEnumProperty unit(kOffsetUnitName, units, 2, 0);
  add(&x);
  add(&y);
  add(&unit);
}

PngPageOffset* PngPageOffset::clone() const { return new PngPageOffset(*this); }

bool PngPageOffset::set(int x, int y, int unit) {
  auto* px = dynamic_cast<PngIntegerProperty*>(getItem(0));
  auto* py = dynamic_cast<PngIntegerProperty*>(getItem(1));
  auto* u = dynamic_cast<PngEnumProperty*>(getItem(2));
  if (!px || !py || !u) return false;
  const bool ok = px->setValue(x) && py->setValue(y);
  return u->selectCode(unit) && ok;
}

void PngPageOffset::get(int& x, int& y, int& unit) const {
  // Zero is the fallback for each part that cannot be read from its item.
  x = y = unit = 0;
  if (const auto* px = dynamic_cast<const PngIntegerProperty*>(getItem(0))) x = px->getValue();
  if (const auto* py = dynamic_cast<const PngIntegerProperty*>(getItem(1))) y = py->getValue();
  if (const PngEnumProperty* u = enumItem(*this, 2)) unit = u->getSelectedCode();
}

bool PngPageOffset::writeToPng(png_structp png, png_infop info) const {
  int x, y, unit;
  get(x, y, unit);
  // Any code other than micrometres, including the -1 of an unusable selection, is written as
  // pixels.
  const int pngUnit = unit == PNG_OFFSET_MICROMETER ? PNG_OFFSET_MICROMETER : PNG_OFFSET_PIXEL;
  pngCall(png, [&] { png_set_oFFs(png, info, x, y, pngUnit); });
  return png_get_valid(png, info, PNG_INFO_oFFs) != 0;
}

PngSRGB::PngSRGB() : Oxel::FormatCodecExclusivePropertySetInterface(4), PngCustomProperty(PngIdSRGB) {
  describe(name_, description_, kSRGBName);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  // The intents 0 to 3 are added in order, so a choice's index equals its code.
  // makePngCustomProperty depends on this when it selects by the intent read from the file.
  for (int intent = 0; intent < 4; ++intent) {
    const PngVoidProperty choice(kFirstIntentName + 2 * intent, intent);
    add(&choice);
  }
}

PngSRGB* PngSRGB::clone() const { return new PngSRGB(*this); }

bool PngSRGB::writeToPng(png_structp png, png_infop info) const {
  const auto* choice = dynamic_cast<const PngVoidProperty*>(getItem(getSelectedIndex()));
  // Falling back to the index gives the same number, since the two agree.
  const int intent = choice ? choice->getCode() : getSelectedIndex();
  pngCall(png, [&] { png_set_sRGB(png, info, intent); });
  return png_get_valid(png, info, PNG_INFO_sRGB) != 0;
}

PngHistogram::PngHistogram() : PngCustomProperty(PngIdHistogram) {
  describe(name_, description_, kHistogramName);
  valueType_ = PropertyValueTypeStructured;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
}

PngHistogram* PngHistogram::clone() const { return new PngHistogram(*this); }

void PngHistogram::setFrequencies(const std::uint16_t* values, int count) {
  // A null pointer or a count of zero or less makes the range empty and so clears the list.
  frequencies_.assign(values, values + (count > 0 && values ? count : 0));
}

bool PngHistogram::writeToPng(png_structp png, png_infop info) const {
  png_colorp palette = nullptr;
  int count = 0;
  // A histogram has one entry per palette colour, so there is nothing to write until a palette is
  // set.
  if (!png_get_PLTE(png, info, &palette, &count) || count <= 0) return false;
  // libpng reads as many entries from the array as the palette has, whatever the size of
  // frequencies_. The full-size zeroed array covers that: with 16 colours and 10 frequencies,
  // entries 10 to 15 are written as 0, and surplus frequencies are dropped.
  png_uint_16 padded[PNG_MAX_PALETTE_LENGTH] = {};
  for (int i = 0; i < count && i < static_cast<int>(frequencies_.size()); ++i) padded[i] = frequencies_[i];
  pngCall(png, [&] { png_set_hIST(png, info, padded); });
  return png_get_valid(png, info, PNG_INFO_hIST) != 0;
}

PngGraySignificantBits::PngGraySignificantBits()
    : Oxel::FormatCodecIntProperty(0, 16, 8), PngCustomProperty(PngIdGraySignificantBits) {
  describe(name_, description_, kGraySignificantBitsName);
  access_ = PropertyAccessReadWrite;
}

PngGraySignificantBits* PngGraySignificantBits::clone() const {
  return new PngGraySignificantBits(*this);
}

bool PngGraySignificantBits::writeToPng(png_structp png, png_infop info) const {
  const int bits = getValue();
  // For these two values no sBIT chunk is set and the caller gets false.
  if (bits == 2 || bits == 4) return false;
  png_color_8 significant = {};
  significant.gray = static_cast<png_byte>(bits);
  pngCall(png, [&] { png_set_sBIT(png, info, &significant); });
  return png_get_valid(png, info, PNG_INFO_sBIT) != 0;
}

PngText::PngText(int id)
    : Oxel::FormatCodecStringProperty(Oxel::StringBuffer(), kMaxLength), PngCustomProperty(id) {
  describe(name_, description_, nameIdOf(id));
  access_ = PropertyAccessReadWrite;
  textKind_ = id == PngIdTitleText ? 0 : id - PngIdFirstText + 1;
}

PngText* PngText::clone() const { return new PngText(*this); }

// Title is type 0 but has its own id, so the other types are shifted down by one: type 1 maps to
// PngIdFirstText.
int PngText::idOfType(int textType) { return textType == 0 ? PngIdTitleText : PngIdFirstText + textType - 1; }

bool PngText::writeToPng(png_structp png, png_infop info) const {
  const std::string latin1 = latin1OfText(value_);
  const char* keyword = pngTextKeyword(textKind_);
  // No chunk is made for an empty text or a kind without a keyword.
  if (latin1.empty() || !keyword) return false;
  // png_text takes pointers to non-const characters, hence the copies. libpng makes its own copy
  // in png_set_text, so these strings need to live only for the call.
  std::string key(keyword);
  std::string text(latin1);
  png_text entry = {};
  entry.compression = PNG_TEXT_COMPRESSION_zTXt;
  entry.key = key.data();
  entry.text = text.data();
  entry.text_length = text.size();
  pngCall(png, [&] { png_set_text(png, info, &entry, 1); });
  // libpng has no valid flag for texts, so returning from pngCall is the only sign of success.
  return true;
}

PngInterlacing::PngInterlacing() : Oxel::FormatCodecBooleanProperty(false), PngCustomProperty(PngIdInterlacing) {
  describe(name_, description_, kInterlacingName);
  access_ = PropertyAccessReadWrite;
}

PngInterlacing* PngInterlacing::clone() const { return new PngInterlacing(*this); }

// Interlacing is a field of the IHDR header and not a chunk of its own, so there is nothing to add
// to the info structure. The false result means that no chunk was written, not that something
// failed.
bool PngInterlacing::writeToPng(png_structp, png_infop) const { return false; }

// ---- standard properties

int PngTransparency::typeForColourType(int colourType) {
  // The default covers the two colour types with an alpha channel, RGB and grey.
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return TransparencyGrayAlpha;
    case PNG_COLOR_TYPE_RGB:
      return TransparencyKeys;
    case PNG_COLOR_TYPE_PALETTE:
      return TransparencyPaletteAlpha;
    default:
      return TransparencyAlphaChannel;
  }
}

PngTransparency::PngTransparency(int type) : Oxel::FormatCodecTransparency(type) {
  describe(name_, description_, kTransparencyName);
  access_ = PropertyAccessReadWrite;
}

PngTransparency* PngTransparency::clone() const { return new PngTransparency(*this); }

// One pixel per centimetre, which writePngDensity turns into 100 per metre.
PngDensity::PngDensity() : Oxel::FormatCodecDensity(1.0, 1.0, DensityUnitCentimetre) {
  describe(name_, description_, kDensityName);
  access_ = PropertyAccessReadWrite;
  setDensity(1.0, 1.0);
  setUnit(DensityUnitCentimetre);
}

PngDensity* PngDensity::clone() const { return new PngDensity(*this); }

int PngDensity::getCodecDensityCode() const { return 3; }

PngBackground::PngBackground() : Oxel::FormatCodecColorProperty(ColorRoleBackground) {
  describe(name_, description_, kBackgroundName);
  access_ = PropertyAccessReadWrite;
}

PngBackground* PngBackground::clone() const { return new PngBackground(*this); }

PngCompressionType::PngCompressionType(int nameId, int level) : level_(level) {
  describe(name_, description_, nameId);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
}

PngCompressionType* PngCompressionType::clone() const { return new PngCompressionType(*this); }

PngCompression::PngCompression() : PngCompression(kDefaultLevel) {}

PngCompression::PngCompression(int level) : Oxel::FormatCodecExclusivePropertySetInterface(5) {
  kind_ = PropertyKindCompression;
  describe(name_, description_, kCompressionName);
  access_ = PropertyAccessReadWrite;
  version_ = 1;
  for (int i = 0; i < 5; ++i) {
    const PngCompressionType choice(kFirstLevelName + 2 * i, kLevels[i]);
    add(&choice);
  }
  // The default stays at level 6 whatever level was asked for; only the selection follows the
  // argument.
  defaultIndex_ = kDefaultLevelIndex;
  selectedIndex_ = kDefaultLevelIndex;
  // Level 9 selects index 4. A level that is not in kLevels, such as 5, leaves the selection on
  // the default.
  for (int i = 0; i < 5; ++i)
    if (kLevels[i] == level) selectedIndex_ = i;
}

PngCompression* PngCompression::clone() const { return new PngCompression(*this); }

int PngCompression::getSelectedLevel() const {
  const auto* choice = dynamic_cast<const PngCompressionType*>(getItem(getSelectedIndex()));
  // Used when the selected item is missing or not a PngCompressionType.
  return choice ? choice->getLevel() : kDefaultLevel;
}

PngPropertySetIterator::PngPropertySetIterator() = default;
PngPropertySetIterator::~PngPropertySetIterator() = default;

// ---- reading

Oxel::FormatCodecTransparency* makePngTransparency(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p key = nullptr;
  const bool hasTrns = png_get_tRNS(png, info, &alphas, &count, &key) != 0;
  if (!hasTrns) {
    // Without a tRNS chunk only RGB with alpha counts as transparent; grey with alpha gives null
    // here like the opaque types.
    if (colourType != PNG_COLOR_TYPE_RGB_ALPHA) return nullptr;
    return new PngTransparency(TransparencyAlphaChannel);
  }
  std::uint8_t table[256];
  // Everything starts opaque, so only the levels or palette entries named by the chunk change.
  std::memset(table, 255, sizeof table);
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: {
      auto t = std::make_unique<PngTransparency>(TransparencyGrayAlpha);
      // The table is indexed by delivered levels, so the stored key is converted first: at depth 2
      // key 1 clears entry 85, at depth 1 key 0 clears entry 1, and at depth 16 key 0x1234 clears
      // entry 0x12.
      if (key) table[levelOfGraySample(key->gray, bitDepth)] = 0;
      t->setGrayAlpha(table);
      return t.release();
    }
    case PNG_COLOR_TYPE_PALETTE: {
      auto t = std::make_unique<PngTransparency>(TransparencyPaletteAlpha);
      // tRNS may list fewer entries than the palette has; the rest stay at 255, which is what PNG
      // prescribes for them.
      for (int i = 0; i < count && i < 256 && alphas; ++i) table[i] = alphas[i];
      t->setPaletteAlpha(table);
      return t.release();
    }
    case PNG_COLOR_TYPE_RGB: {
      auto t = std::make_unique<PngTransparency>(TransparencyKeys);
      if (key) {
        // The key is cut to eight bits per channel in the order red, green, blue, the order in
        // which writePngTransparency reads it back.
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(channelByte(key->red, bitDepth)),
                                     static_cast<std::uint8_t>(channelByte(key->green, bitDepth)),
                                     static_cast<std::uint8_t>(channelByte(key->blue, bitDepth))};
        t->setKeys24(1, rgb);
      }
      return t.release();
    }
    default:
      return new PngTransparency(TransparencyAlphaChannel);
  }
}

Oxel::FormatCodecDensity* makePngDensity(png_structp png, png_infop info) {
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // A zero on either axis describes no usable density and counts as an absent chunk.
  if (!png_get_pHYs(png, info, &x, &y, &unit) || x == 0 || y == 0) return nullptr;
  auto density = std::make_unique<PngDensity>();
  if (unit == PNG_RESOLUTION_METER) {
    // From pixels per metre to pixels per centimetre: 2835 becomes 28.35.
    density->setDensity(x / 100.0, y / 100.0);
    density->setUnit(DensityUnitCentimetre);
  } else {
    // With an unknown unit the two numbers state only the pixel aspect ratio, so they are kept
    // unscaled.
    density->setDensity(static_cast<double>(x), static_cast<double>(y));
    density->setUnit(DensityUnitNone);
  }
  return density.release();
}

Oxel::FormatCodecColorProperty* makePngBackground(png_structp png, png_infop info) {
  png_color_16p colour = nullptr;
  if (!png_get_bKGD(png, info, &colour) || !colour) return nullptr;
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  PixelValue value;
  // The tag chosen here matters when writing: writePngBackground accepts a colour only if its tag
  // fits the colour type of the output. Grey goes through the same conversion as the rows, so a
  // 1-bit sample 0 becomes the bitonal value 1.
  if (isGrayType(colourType)) {
    value = PixelValue(bitDepth == 1 ? PixelTypeBitonal : PixelTypeGray);
    value.setWord32(static_cast<std::uint32_t>(levelOfGraySample(colour->gray, bitDepth)));
  } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
    value = PixelValue(PixelTypePalette);
    value.setWord32(colour->index);
  } else {
    value = PixelValue(PixelTypeRgb);
    // Red goes into the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211.
    value.setWord32(static_cast<std::uint32_t>(channelByte(colour->red, bitDepth)) |
                    static_cast<std::uint32_t>(channelByte(colour->green, bitDepth)) << 8 |
                    static_cast<std::uint32_t>(channelByte(colour->blue, bitDepth)) << 16);
  }
  auto background = std::make_unique<PngBackground>();
  background->setColor(value, ColorRoleBackground);
  return background.release();
}

namespace {

PngText* textOf(const png_text& chunk) {
  // Type 0 remains when the chunk's keyword matches none of the table, so such a text is returned
  // as the title property. The comparison is exact, case included.
  int type = 0;
  for (int t = 0; t < 10; ++t)
    if (chunk.key && std::strcmp(chunk.key, kKeywords[t]) == 0) type = t;
  auto text = std::make_unique<PngText>(PngText::idOfType(type));
  text->setValue(textOfLatin1(chunk.text, chunk.text_length, PngText::kMaxLength));
  return text.release();
}

// International iTXt chunks are passed over, since they hold UTF-8 while textOf decodes Latin-1.
bool isPlainOrZtxt(const png_text& chunk) {
  return chunk.compression == PNG_TEXT_COMPRESSION_NONE || chunk.compression == PNG_TEXT_COMPRESSION_zTXt;
}

}  // namespace

// The caller owns the result. Null means that the chunk is absent, does not apply to the colour
// type or that the id is unknown.
Oxel::FormatCodecPropertyInterface* makePngCustomProperty(png_structp png, png_infop info, int id) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  switch (id) {
    case PngIdGamma: {
      double gamma = 0;
      if (!png_get_gAMA(png, info, &gamma)) return nullptr;
      auto p = std::make_unique<PngGamma>();
      p->setValue(gamma);
      return p.release();
    }
    case PngIdScale: {
      int unit = 0;
      double width = 0, height = 0;
      if (!png_get_sCAL(png, info, &unit, &width, &height)) return nullptr;
      auto p = std::make_unique<PngScale>();
      p->set(width, height, unit);
      return p.release();
    }
    case PngIdPageOffset: {
      png_int_32 x = 0, y = 0;
      int unit = 0;
      if (!png_get_oFFs(png, info, &x, &y, &unit)) return nullptr;
      auto p = std::make_unique<PngPageOffset>();
      p->set(x, y, unit);
      return p.release();
    }
    case PngIdSRGB: {
      int intent = 0;
      if (!png_get_sRGB(png, info, &intent)) return nullptr;
      auto p = std::make_unique<PngSRGB>();
      // Selects by index, which works because PngSRGB adds its intents in numerical order.
      p->setSelectedIndex(intent);
      return p.release();
    }
    case PngIdHistogram: {
      png_uint_16p hist = nullptr;
      png_colorp palette = nullptr;
      int count = 0;
      if (!png_get_hIST(png, info, &hist) || !hist) return nullptr;
      // hIST carries no count of its own; its length is that of the palette. Without a palette
      // count stays 0 and the list is empty.
      png_get_PLTE(png, info, &palette, &count);
      auto p = std::make_unique<PngHistogram>();
      p->setFrequencies(hist, count);
      return p.release();
    }
    case PngIdGraySignificantBits: {
      if (!isGrayType(colourType)) return nullptr;
      png_color_8p significant = nullptr;
      const bool present = png_get_sBIT(png, info, &significant) != 0 && significant;
      // Without an sBIT chunk a grey image below 8 bits reports its own depth, so a 4-bit image
      // gives 4. At 8 or 16 bits there is nothing to report.
      if (!present && bitDepth >= 8) return nullptr;
      auto p = std::make_unique<PngGraySignificantBits>();
      p->setValue(present ? significant->gray : bitDepth);
      return p.release();
    }
    case PngIdInterlacing: {
      if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) return nullptr;
      auto p = std::make_unique<PngInterlacing>();
      p->setValue(true);
      return p.release();
    }
    default:
      break;
  }
  // Keeps unknown ids away from the keyword lookup, whose null result would otherwise reach
  // strcmp.
  if (id < PngIdFirstText || id > PngIdTitleText) return nullptr;
  const char* keyword = pngTextKeyword(id == PngIdTitleText ? 0 : id - PngIdFirstText + 1);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  // Only the first chunk with the keyword is returned; buildPngPropertySet is the one that
  // delivers repeated keywords.
  for (int i = 0; i < count && texts; ++i)
    if (isPlainOrZtxt(texts[i]) && texts[i].key && std::strcmp(texts[i].key, keyword) == 0)
      return textOf(texts[i]);
  return nullptr;
}

void buildPngPropertySet(png_structp png, png_infop info, Oxel::FormatCodecPropertySetIterator& set) {
  // Takes ownership of what the makers return and frees it once add is done. Null, their sign for
  // an absent chunk, is skipped.
  auto add = [&set](Oxel::FormatCodecPropertyInterface* made) {
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> owned(made);
    if (owned) set.add(owned.get());
  };
  add(makePngTransparency(png, info));
  // The histogram is not put into the set; it is available only through makePngCustomProperty with
  // its id.
  add(makePngCustomProperty(png, info, PngIdGamma));
  add(makePngDensity(png, info));
  add(makePngBackground(png, info));
  add(makePngCustomProperty(png, info, PngIdSRGB));
  add(makePngCustomProperty(png, info, PngIdScale));
  add(makePngCustomProperty(png, info, PngIdPageOffset));
  add(makePngCustomProperty(png, info, PngIdGraySignificantBits));
  add(makePngCustomProperty(png, info, PngIdInterlacing));
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  // Every plain or zTXt chunk is added in libpng's order, duplicates included.
  for (int i = 0; i < count && texts; ++i)
    if (isPlainOrZtxt(texts[i])) add(textOf(texts[i]));
}

void buildDefaultPngWriteProperties(png_structp png, png_infop info,
                                    Oxel::FormatCodecPropertySetIterator& set) {
  const int colourType = png_get_color_type(png, info);
  auto add = [&set](const Oxel::FormatCodecPropertyInterface& p) { set.add(&p); };
  // The kind of transparency follows the colour type, so the structure's header must be set before
  // this is called.
  add(PngTransparency(PngTransparency::typeForColourType(colourType)));
  add(PngCompression(kDefaultLevel));
  add(PngGamma());
  add(PngDensity());
  add(PngScale());
  add(PngPageOffset());
  for (int type = 0; type < 10; ++type) add(PngText(PngText::idOfType(type)));
  add(PngBackground());
  add(PngSRGB());
  // Significant bits are offered for grey without alpha only.
  if (colourType == PNG_COLOR_TYPE_GRAY) add(PngGraySignificantBits());
  add(PngInterlacing());
}

// ---- writing

bool writePngTransparency(png_structp png, png_infop info,
                          const Oxel::FormatCodecTransparency& transparency) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  std::uint8_t table[256];
  if (colourType == PNG_COLOR_TYPE_GRAY) {
    // A 1-bit image may be described as a palette of two entries, so its palette alpha is accepted
    // as well.
    const bool held = transparency.getGrayAlpha(table) ||
                      (bitDepth == 1 && transparency.getPaletteAlpha(table));
    if (!held) return false;
    // PNG allows a single transparent grey, so the first fully transparent level is taken. Later
    // ones and partial alpha values are not written, and a table without any 0 gives no chunk.
    int level = -1;
    for (int i = 0; i < 256 && level < 0; ++i)
      if (table[i] == 0) level = i;
    if (level < 0) return false;
    png_color_16 key = {};
    // Level 85 at depth 2 becomes (255 + 127) / 255 = 1, the stored sample that was read as 85.
    key.gray = static_cast<png_uint_16>(graySampleOfLevel(level, bitDepth));
    pngCall(png, [&] { png_set_tRNS(png, info, nullptr, 0, &key); });
  } else if (colourType == PNG_COLOR_TYPE_RGB) {
    const int count = transparency.getEntryCount();
    if (transparency.getKeyBits() != 24 || count < 1) return false;
    // The buffer must hold all keys, three bytes each, because getKeys24 is given no size. Only
    // the first key is then used, since tRNS has room for one colour.
    std::vector<std::uint8_t> keys(static_cast<std::size_t>(count) * 3);
    if (!transparency.getKeys24(keys.data())) return false;
    png_color_16 key = {};
    key.red = keys[0];
    key.green = keys[1];
    key.blue = keys[2];
    pngCall(png, [&] { png_set_tRNS(png, info, nullptr, 0, &key); });
  } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    // The palette supplies the number of alpha entries, so PLTE has to be set first.
    if (!transparency.getPaletteAlpha(table) || !png_get_PLTE(png, info, &palette, &count) || count <= 0)
      return false;
    pngCall(png, [&] { png_set_tRNS(png, info, table, count, nullptr); });
  } else {
    // An image with an alpha channel cannot have a tRNS chunk.
    return false;
  }
  return png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

bool pngPhysicalValues(double x, double y, int unit, png_uint_32& outX, png_uint_32& outY, int& outUnit) {
  // Zero, negative, infinite and NaN densities are all refused, the last because the comparison is
  // negated.
  if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return false;
  // 2^31 - 1, the largest value a four-byte PNG integer may take.
  constexpr double kMax = 2147483647.0;
  double px, py;
  if (unit == DensityUnitInch) {
    // 39.37 inches make a metre: 72 per inch gives 2834.64, cut to 2834 below.
    px = x * 39.37;
    py = y * 39.37;
    outUnit = PNG_RESOLUTION_METER;
  } else if (unit == DensityUnitCentimetre) {
    px = x * 100.0;
    py = y * 100.0;
    outUnit = PNG_RESOLUTION_METER;
  } else {
    // An aspect ratio only: one power of ten for both, so the ratio stays.
    px = x;
    py = y;
    // Scaling keeps decimals that truncation would lose: 1.5 to 1 becomes 1500 to 1000. The loop
    // ends as soon as either value reaches 1000, so a very uneven ratio can leave the smaller one
    // below 1: 0.0001 to 500 stops at 0.001 to 5000 and is refused by the last test.
    while (px < 1000.0 && py < 1000.0 && px < kMax && py < kMax) {
      px *= 10.0;
      py *= 10.0;
    }
    outUnit = PNG_RESOLUTION_UNKNOWN;
  }
  // Limited before the conversion, since a double too large for png_uint_32 has no defined result.
  // Truncation can yield 0, which the test below rejects.
  px = std::trunc(px > kMax ? kMax : px);
  py = std::trunc(py > kMax ? kMax : py);
  if (px < 1 || py < 1) return false;
  outX = static_cast<png_uint_32>(px);
  outY = static_cast<png_uint_32>(py);
  return true;
}

bool writePngDensity(png_structp png, png_infop info, const Oxel::FormatCodecDensity& density) {
  double x = 0, y = 0;
  int unit = 0;
  density.getDensity(x, y);
  density.getUnit(unit);
  png_uint_32 px = 0, py = 0;
  int pngUnit = 0;
  // False tells that the density could not be expressed and that no pHYs chunk was set.
  if (!pngPhysicalValues(x, y, unit, px, py, pngUnit)) return false;
  pngCall(png, [&] { png_set_pHYs(png, info, px, py, pngUnit); });
  return true;
}

bool writePngBackground(png_structp png, png_infop info, const Oxel::FormatCodecColorProperty& background) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const PixelValue colour = background.getColor();
  png_color_16 value = {};
  // The colour must be of the same kind as the image, as nothing is converted between grey, RGB
  // and palette; any mismatch ends in the false below.
  if (colourType == PNG_COLOR_TYPE_GRAY && (colour.tag == PixelTypeGray || colour.tag == PixelTypeBitonal)) {
    // The counterpart of makePngBackground: at depth 1 the value 1 is stored as sample 0, at depth
    // 4 level 119 as 7.
    value.gray = static_cast<png_uint_16>(graySampleOfLevel(colour.value[0], bitDepth));
  } else if ((colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) &&
             colour.tag == PixelTypeRgb) {
    value.red = colour.value[0];
    value.green = colour.value[1];
    value.blue = colour.value[2];
  } else if (colourType == PNG_COLOR_TYPE_PALETTE && colour.tag == PixelTypePalette) {
    value.index = colour.value[0];
  } else {
    return false;
  }
  pngCall(png, [&] { png_set_bKGD(png, info, &value); });
  return png_get_valid(png, info, PNG_INFO_bKGD) != 0;
}
