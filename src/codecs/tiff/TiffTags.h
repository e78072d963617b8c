#pragma once

#include <tiffio.h>

#include <cstdint>

// Typed reads of the TIFF tags the codec uses. libtiff's TIFFGetField is
// variadic and writes through whatever pointers it is given, so each tag is
// read here with the exact types libtiff delivers it in. `defaulted` asks
// TIFFGetFieldDefaulted (libtiff's default for an absent tag) instead of
// TIFFGetField. Each answers whether a value was delivered; on false the
// outputs are left as they were.
namespace TiffTags {

template <class... Out>
bool get(TIFF* tif, std::uint32_t tag, bool defaulted, Out*... out) {
  return (defaulted ? TIFFGetFieldDefaulted(tif, tag, out...) : TIFFGetField(tif, tag, out...)) ==
         1;
}

inline bool u16(TIFF* tif, std::uint32_t tag, std::uint16_t& out, bool defaulted) {
  return get(tif, tag, defaulted, &out);
}
inline bool u32(TIFF* tif, std::uint32_t tag, std::uint32_t& out, bool defaulted) {
  return get(tif, tag, defaulted, &out);
}
inline bool real(TIFF* tif, std::uint32_t tag, float& out) { return get(tif, tag, false, &out); }
inline bool text(TIFF* tif, std::uint32_t tag, const char*& out) {
  char* value = nullptr;
  if (!get(tif, tag, false, &value) || !value) return false;
  out = value;
  return true;
}

// The 16-bit tags.
inline bool bitsPerSample(TIFF* t, std::uint16_t& v, bool d = true) {
  return u16(t, TIFFTAG_BITSPERSAMPLE, v, d);
}
inline bool samplesPerPixel(TIFF* t, std::uint16_t& v, bool d = true) {
  return u16(t, TIFFTAG_SAMPLESPERPIXEL, v, d);
}
inline bool compression(TIFF* t, std::uint16_t& v, bool d = true) {
  return u16(t, TIFFTAG_COMPRESSION, v, d);
}
inline bool photometric(TIFF* t, std::uint16_t& v) { return u16(t, TIFFTAG_PHOTOMETRIC, v, true); }
inline bool sampleFormat(TIFF* t, std::uint16_t& v, bool d = true) {
  return u16(t, TIFFTAG_SAMPLEFORMAT, v, d);
}
inline bool planarConfig(TIFF* t, std::uint16_t& v) {
  return u16(t, TIFFTAG_PLANARCONFIG, v, true);
}
inline bool orientation(TIFF* t, std::uint16_t& v) { return u16(t, TIFFTAG_ORIENTATION, v, true); }
inline bool fillOrder(TIFF* t, std::uint16_t& v) { return u16(t, TIFFTAG_FILLORDER, v, true); }
inline bool resolutionUnit(TIFF* t, std::uint16_t& v, bool d = true) {
  return u16(t, TIFFTAG_RESOLUTIONUNIT, v, d);
}
inline bool minSampleValue(TIFF* t, std::uint16_t& v, bool d = false) {
  return u16(t, TIFFTAG_MINSAMPLEVALUE, v, d);
}
inline bool maxSampleValue(TIFF* t, std::uint16_t& v, bool d = false) {
  return u16(t, TIFFTAG_MAXSAMPLEVALUE, v, d);
}
// The 32-bit tags.
inline bool imageWidth(TIFF* t, std::uint32_t& v) { return u32(t, TIFFTAG_IMAGEWIDTH, v, true); }
inline bool imageLength(TIFF* t, std::uint32_t& v) { return u32(t, TIFFTAG_IMAGELENGTH, v, true); }
inline bool rowsPerStrip(TIFF* t, std::uint32_t& v, bool d = true) {
  return u32(t, TIFFTAG_ROWSPERSTRIP, v, d);
}
inline bool tileWidth(TIFF* t, std::uint32_t& v) { return u32(t, TIFFTAG_TILEWIDTH, v, false); }
inline bool tileLength(TIFF* t, std::uint32_t& v) { return u32(t, TIFFTAG_TILELENGTH, v, false); }
inline bool newSubfileType(TIFF* t, std::uint32_t& v, bool d = true) {
  return u32(t, TIFFTAG_SUBFILETYPE, v, d);
}
// Count and types; count 0 and no types when absent.
inline void extraSamples(TIFF* t, std::uint16_t& count, const std::uint16_t*& types) {
  std::uint16_t n = 0;
  std::uint16_t* values = nullptr;
  if (get(t, TIFFTAG_EXTRASAMPLES, true, &n, &values) && values) {
    count = n;
    types = values;
  } else {
    count = 0;
    types = nullptr;
  }
}
// The three colour arrays, each 2^BitsPerSample entries, held by libtiff.
inline bool colorMap(TIFF* t, const std::uint16_t*& r, const std::uint16_t*& g,
                     const std::uint16_t*& b) {
  std::uint16_t* red = nullptr;
  std::uint16_t* green = nullptr;
  std::uint16_t* blue = nullptr;
  if (!get(t, TIFFTAG_COLORMAP, false, &red, &green, &blue) || !red || !green || !blue)
    return false;
  r = red;
  g = green;
  b = blue;
  return true;
}
inline bool pageNumber(TIFF* t, std::uint16_t& page, std::uint16_t& count) {
  return get(t, TIFFTAG_PAGENUMBER, false, &page, &count);
}

}  // namespace TiffTags
