// The property set of a TIFF directory, read side and write side.

#include <cstdlib>
#include <memory>
#include <string>

#include "codecs/tiff/TiffProperties.h"
#include "codecs/tiff/TiffTags.h"
#include "oxel/FormatCodecColorProperty.h"
#include "oxel/StringBuffer.h"

namespace {

// Ten MiB (10,485,760 bytes). On the write side an image whose packed rows exceed this total is
// not offered as one block, apart from the bitonal compressions exempted below.
constexpr std::int64_t kOneBlockBytes = 0xA00000;

// Adds one palette entry as an RGB colour with alpha 255. The caller decides wide over both
// entries of the palette so that they are scaled alike: a wide 0x8000 becomes 0x80, and a narrow
// 0x0080 stays 0x80.
void addColor(Oxel::FormatCodecPropertySetIterator& set, int role, std::uint16_t r,
              std::uint16_t g, std::uint16_t b, bool wide) {
  auto byte = [wide](std::uint16_t v) { return wide ? v >> 8 : v & 0xFF; };
  Oxel::FormatCodecColorProperty color(role);
  PixelValue value(PixelTypeRgb);
  value.setWord32(RgbaColor(byte(r), byte(g), byte(b), 255).value);
  color.setColor(value, role);
  set.add(&color);
}

// The read side reports the tiles or strips the directory has and returns early. The write side
// starts from the same choice, then rules out layouts by size, depth and compression before it
// presets the strip height and tile size.
void addOrganization(Oxel::FormatCodecPropertySetIterator& set, TIFF* tif, int bits,
                     std::uint16_t bitsPerSample, std::uint16_t samples, bool bitonal,
                     std::uint16_t compression, bool writeSide) {
  std::uint32_t width = 0, length = 0, tileWidth = 0, rows = 0;
  TiffTags::u32(tif, TIFFTAG_IMAGEWIDTH, width, false);
  TiffTags::u32(tif, TIFFTAG_IMAGELENGTH, length, false);
  const bool hasTiles = TiffTags::tileWidth(tif, tileWidth);
  const bool hasRows = TiffTags::rowsPerStrip(tif, rows, false);
  // One block is the fallback, also for a strip height equal to the image height. The writer's
  // tile preset needs 256 rows and 2048 bits per row, which a 256 x 256 image of 8 bits just
  // meets.
  int organization = DataOrganizationOneBlock;
  if (hasTiles) {
    organization = DataOrganizationTiles;
  } else if (hasRows && rows >= 1 && rows + 1 <= length) {
    organization = DataOrganizationStrips;
  } else if (writeSide && length >= 256 &&
             (std::int64_t{bits} * width) / 8 * 8 >= 2048) {
    organization = DataOrganizationTiles;
  }
  TiffDataOrganization org(organization);
  if (!writeSide) {
    // Tiles are held as squares, so only the width counts and the height goes in as 0. Values
    // above the int range are skipped because the cast could not hold them.
    if (hasTiles && tileWidth <= 0x7FFFFFFF) org.setTileSize(static_cast<int>(tileWidth), 0);
    if (hasRows && rows >= 1 && rows <= 0x7FFFFFFF) org.setRowsPerStrip(static_cast<int>(rows));
    set.add(&org);
    return;
  }
  const std::int64_t rowBits = std::int64_t{bits} * width;
  if (!(bitonal && (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 ||
                    compression == COMPRESSION_LZW))) {
    // A 4000 x 3000 image of 24 bits has 12,000 bytes per row and 36,000,000 in all, so one block
    // is ruled out and the preset turns to strips, even where tiles were chosen above.
    if ((rowBits + 7) / 8 * length > kOneBlockBytes) {
      org.setAllowed(DataOrganizationOneBlock, false);
      organization = DataOrganizationStrips;
    }
  }
  std::int64_t rowsPerStrip = 1;
  // More than 8 row bits means at least one whole byte, so the divisions by rowBytes cannot be by
  // zero.
  if (rowBits > 8) {
    const std::int64_t rowBytes = rowBits / 8;
    // Aims at 8 KiB per strip, or 100 KiB once a row exceeds 8 KiB: 1,000 bytes per row give 8
    // rows, and so do 12,000. Rows over 102,400 bytes give 0, which becomes 1, as does a strip
    // height that fits fewer than three times into the image.
    rowsPerStrip = rowBytes > 8192 ? 102400 / rowBytes : 8192 / rowBytes;
    if (rowsPerStrip == 0 || length / rowsPerStrip < 3) rowsPerStrip = 1;
  }
  if (bits == 16 || (bits == 32 && samples == 1) || (bitsPerSample >= 2 && bitsPerSample <= 7)) {
    org.setAllowed(DataOrganizationTiles, false);
    if (organization == DataOrganizationTiles) organization = DataOrganizationStrips;
  } else if (compression == COMPRESSION_JPEG) {
    if (length < 256) org.setAllowed(DataOrganizationStrips, false);
    // JPEG codes blocks of 8 rows, so a strip gets at least one row of blocks.
    if (rowsPerStrip < 8) rowsPerStrip = 8;
    if (org.isAllowed(DataOrganizationOneBlock)) organization = DataOrganizationOneBlock;
  }
  if (!org.isAllowed(organization)) organization = DataOrganizationStrips;
  org.setOrganization(organization);
  const int rowsValue = static_cast<int>(rowsPerStrip > 0x7FFFFFFF ? 0x7FFFFFFF : rowsPerStrip);
  org.setDefaultRowsPerStrip(rowsValue);
  org.setRowsPerStrip(rowsValue);
  // The edge shrinks as the depth grows, which keeps a tile between 32 and 64 KiB: 512 x 512 at 1
  // bit is 32,768 bytes, 128 x 128 at 32 bits is 65,536. The edges are multiples of the granule of
  // 16, as the setters demand.
  int tile = 0;
  if (bits == 1) tile = 512;
  else if (bits == 4 || bits == 8) tile = 256;
  else if (bits == 24 || bits == 32) tile = 128;
  if (tile > 0) {
    org.setDefaultTileSize(tile, tile);
    org.setTileSize(tile, tile);
  }
  set.add(&org);
}

}  // namespace

// The handle must already be on the wanted directory. The caller owns the returned set, and the
// numbered steps fix the order in which properties are added.
TiffFormatCodecPropertySetIterator* buildTiffPropertySet(TIFF* tif, bool lzwAllowed,
                                                         bool writeSide) {
  auto set = std::make_unique<TiffFormatCodecPropertySetIterator>();
  std::uint16_t bitsPerSample = 1, samples = 1, photometric = 0, compression = 1;
  TiffTags::bitsPerSample(tif, bitsPerSample);
  TiffTags::samplesPerPixel(tif, samples);
  TiffTags::photometric(tif, photometric);
  TiffTags::compression(tif, compression);
  std::uint16_t extraCount = 0;
  const std::uint16_t* extraTypes = nullptr;
  TiffTags::extraSamples(tif, extraCount, extraTypes);
  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  // Extra samples do not count towards a colour depth: 4 samples of 8 bits with one extra give 24.
  // Grey counts one sample, however many there are.
  const int bits = grey ? bitsPerSample : (samples - extraCount) * bitsPerSample;
  const bool bitonal = grey && bitsPerSample == 1;

  // 1. Density.
  {
    std::uint16_t unit = RESUNIT_INCH;
    TiffTags::resolutionUnit(tif, unit);
    const int densityUnit = unit == RESUNIT_NONE         ? DensityUnitNone
                            : unit == RESUNIT_CENTIMETER ? DensityUnitCentimetre
                                                         : DensityUnitInch;
    float x = 0, y = 0;
    // The writer offers a neutral 1 x 1. A file must hold both resolutions, otherwise no density
    // is reported.
    if (writeSide) {
      const TiffDensity density(1.0, 1.0, densityUnit);
      set->add(&density);
    } else if (TiffTags::real(tif, TIFFTAG_XRESOLUTION, x) &&
               TiffTags::real(tif, TIFFTAG_YRESOLUTION, y)) {
      const TiffDensity density(x, y, densityUnit);
      set->add(&density);
    }
  }
  // 2. Transparency.
  if (bits > 23) {
    // Alpha is either one unspecified or unassociated extra sample beside 24 colour bits, or the
    // fourth sample of any RGB image, whatever its extra type.
    const bool alpha = (bits == 24 && extraCount == 1 && extraTypes &&
                        (extraTypes[0] == EXTRASAMPLE_UNSPECIFIED ||
                         extraTypes[0] == EXTRASAMPLE_UNASSALPHA)) ||
                       (samples == 4 && photometric == PHOTOMETRIC_RGB);
    if (writeSide || alpha) {
      const TiffTransparency transparency;
      set->add(&transparency);
    }
  }
  // 3. Photometric, or the two colours of a 1-bit palette.
  if (grey) {
    const TiffPhotometricInterpretation interpretation(photometric == PHOTOMETRIC_MINISBLACK ? 1
                                                                                           : 0);
    set->add(&interpretation);
  } else if (photometric == PHOTOMETRIC_PALETTE && bitsPerSample == 1) {
    const std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TiffTags::colorMap(tif, r, g, b)) {
      // TIFF colour maps are 16-bit, but some hold 8-bit values. One value above 255 in either
      // entry marks both as 16-bit.
      const bool wide = r[0] > 255 || g[0] > 255 || b[0] > 255 || r[1] > 255 || g[1] > 255 ||
                        b[1] > 255;
      addColor(*set, ColorRoleBackground, r[0], g[0], b[0], wide);
      addColor(*set, ColorRoleForeground, r[1], g[1], b[1], wide);
    }
  }
  // 4. Compression.
  {
    const TiffCompression choices(bits, photometric, samples, compressionKindOfTag(compression),
                                  writeSide, lzwAllowed);
    set->add(&choices);
  }
  // 5. Organisation.
  addOrganization(*set, tif, bits, bitsPerSample, samples, bitonal, compression, writeSide);
  // 6. Fill order.
  if (bitonal) {
    const TiffFillOrder order;
    set->add(&order);
  }
  // 7. Texts.
  static constexpr int kTexts[] = {TiffText::kArtist,   TiffText::kCopyright,
                                   TiffText::kHostComputer, TiffText::kImageDescription,
                                   TiffText::kMake,     TiffText::kModel,
                                   TiffText::kSoftware, TiffText::kDateTime};
  // The writer offers each text with its type's default, while a file yields a property only for
  // tags it holds.
  for (int type : kTexts) {
    if (writeSide) {
      const TiffText text(type, nullptr);
      set->add(&text);
      continue;
    }
    const char* value = nullptr;
    if (TiffTags::text(tif, static_cast<std::uint32_t>(TiffText::tagOfType(type)), value)) {
      const Oxel::AsciiStringBuffer held(value);
      const TiffText text(type, &held);
      set->add(&text);
    }
  }
  // 8. Gray response: libtiff does not read the curve, so only the writer's
  // empty one appears.
  if (grey && bitsPerSample > 1 && writeSide) {
    const TiffGrayResponseCurve curve;
    set->add(&curve);
  }
  // 9. Sample range.
  {
    std::uint16_t lo = 0, hi = 0;
    // Both bounds are needed; a directory with just one reports no range.
    if (TiffTags::minSampleValue(tif, lo, false) && TiffTags::maxSampleValue(tif, hi, false)) {
      TiffSampleRange range;
      range.setRange(lo, hi);
      set->add(&range);
    }
  }
  // 10. Sample format.
  std::uint16_t sampleFormat = 0;
  const bool hasSampleFormat = TiffTags::sampleFormat(tif, sampleFormat, false);
  {
    // A missing tag means unsigned, the TIFF default, and void data is reported as unsigned too.
    // Other formats, such as complex ones, keep -1 and add no property.
    int code = -1;
    if (!hasSampleFormat) code = 0;
    else if (sampleFormat == SAMPLEFORMAT_INT) code = 1;
    else if (sampleFormat == SAMPLEFORMAT_IEEEFP) code = 2;
    else if (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID) code = 0;
    if (code >= 0) {
      const TiffSampleFormatProperty format(code);
      set->add(&format);
    }
  }
  // 11. No-data value.
  if (writeSide) {
    const TiffVoidDataProperty noData;
    set->add(&noData);
  } else {
    Oxel::StringBuffer name;
    formatPrivateTagName(TiffVoidDataProperty::kTag, name);
    std::unique_ptr<TiffPrivateTag> tag(readPrivateTag(tif, name));
    if (tag && tag->getFieldType() == TIFF_ASCII && tag->getDataBytes() > 0) {
      std::string text(static_cast<std::size_t>(tag->getDataBytes()), '\0');
      tag->getData(text.data());
      // The conversion stops at the first NUL, so a terminator counted in the field does no harm,
      // and a field without one is ended by the string's own. Text that is not a number reads as
      // 0.
      const double value = std::atof(text.c_str());
      TiffVoidDataProperty noData;
      bool made = false;
      // The value tag is set before the value and must match the samples: "-9999.000000" in a
      // signed 16-bit image becomes the short -9999. Unsigned samples match no case, so no
      // property is added for them.
      if (sampleFormat == SAMPLEFORMAT_INT && bitsPerSample == 16) {
        made = noData.setValueTag(Oxel::FormatCodecVoidDataProperty::TagShort) &&
               noData.setShort(static_cast<std::int16_t>(value));
      } else if (sampleFormat == SAMPLEFORMAT_INT && bitsPerSample == 32) {
        made = noData.setValueTag(Oxel::FormatCodecVoidDataProperty::TagInt) &&
               noData.setInt(static_cast<std::int32_t>(value));
      } else if (sampleFormat == SAMPLEFORMAT_IEEEFP) {
        made = noData.setValueTag(Oxel::FormatCodecVoidDataProperty::TagFloat) &&
               noData.setFloat(static_cast<float>(value));
      }
      if (made) set->add(&noData);
    }
  }
  // 12. Association (and page information on the read side).
  if (writeSide) {
    const TiffAssociation association(3);
    set->add(&association);
  } else {
    const char* document = nullptr;
    const char* page = nullptr;
    std::uint16_t number = 0, count = 0;
    const bool hasDocument = TiffTags::text(tif, TIFFTAG_DOCUMENTNAME, document);
    const bool hasPage = TiffTags::text(tif, TIFFTAG_PAGENAME, page);
    const bool hasNumber = TiffTags::pageNumber(tif, number, count);
    bool pageInfo = false;
    // A position alone does not make page information. A missing page number is passed as -1 for
    // both number and count.
    if (hasDocument || hasPage || hasNumber) {
      float x = 0, y = 0;
      TiffTags::real(tif, TIFFTAG_XPOSITION, x);
      TiffTags::real(tif, TIFFTAG_YPOSITION, y);
      const TiffPageInformation info(document, page, hasNumber ? number : -1,
                                     hasNumber ? count : -1, x, y);
      set->add(&info);
      pageInfo = true;
    }
    std::uint32_t subfile = 0;
    TiffTags::newSubfileType(tif, subfile, false);
    int association = -1;
    // The bits can be combined, so the order decides: a value of 3, reduced image and page, is
    // reported as reduced image. Without a bit, page information still makes the directory a page.
    if (subfile & FILETYPE_REDUCEDIMAGE) association = 0;
    else if (subfile & FILETYPE_PAGE) association = 1;
    else if (subfile & FILETYPE_MASK) association = 2;
    else if (pageInfo) association = 1;
    if (association >= 0) {
      const TiffAssociation item(association);
      set->add(&item);
    }
  }
  set->reset();
  return set.release();
}
