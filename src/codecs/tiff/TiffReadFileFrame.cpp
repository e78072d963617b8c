/*
 * Presents one frame of a TIFF directory: its size, pixel type, palette, properties, tiles and
 * rows. Both constructors open a libtiff handle for the frame alone and run readDirectoryInfo,
 * whose cached fields the getters, supportsAccess and the tile code rely on. If it refuses the
 * directory, the handle is closed and set to null. createRowIterator hands the cached fields on to
 * an iterator, while readTile chooses between three ways of decoding by them. These two methods
 * take the shared TIFF lock. Property lookups select the directory again and build a new set on
 * each call.
 */
#include "codecs/tiff/TiffReadFileFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/common/NameText.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffGeoSeam.h"
#include "codecs/tiff/TiffProperties.h"
#include "codecs/tiff/TiffReadFile.h"
#include "codecs/tiff/TiffRowIterators.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTags.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"
#include "runtime/StaticLockGuard.h"

namespace {

// Ten MiB, used both to switch to scanline reading and to refuse access code 2 for large strips.
constexpr std::uint64_t kScanlineStripBytes = 0xA00000;
constexpr int kByteOrderSwappedString = 14173;
constexpr int kByteOrderNativeString = 14174;

// Rounds up, so 1000 rows in tiles of 256 need 4. The sum is formed in 64 bits because it could
// overflow 32, and a zero divisor gives 0 tiles.
std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) {
  return b == 0 ? 0 : static_cast<std::uint32_t>((std::uint64_t{a} + b - 1) / b);
}

}  // namespace

TiffReadFileFrame::TiffReadFileFrame(TiffReadFile* file, const Oxel::FileSpecifier& image,
                                     int directory, int band, int frame,
                                     CorrelationPropertySetIterator* correlations,
                                     TiffFormatCodec* codec, bool modeFlag)
    : file_(file), image_(image), codec_(codec), correlations_(correlations), frame_(frame),
      directory_(directory), band_(band), modeFlag_(modeFlag) {
  const std::u16string path = nameText(image_.getName());
  if (!path.empty()) tif_ = XTIFFOpen(path.c_str(), "r");
  if (tif_ && !readDirectoryInfo()) {
    TIFFClose(tif_);
    tif_ = nullptr;
  }
  // Must follow readDirectoryInfo, because the correlations are read with the frame's height and
  // width.
  if (tif_) feedCorrelations();
}

TiffReadFileFrame::TiffReadFileFrame(TiffReadFile* file, std::shared_ptr<TiffStreamUsers> stream,
                                     int directory, int band, int frame, TiffFormatCodec* codec,
                                     bool modeFlag)
    : file_(file), stream_(std::move(stream)), image_(Oxel::StringBuffer(), FileSpecifierNone),
      codec_(codec), frame_(frame), directory_(directory), band_(band), modeFlag_(modeFlag) {
  if (stream_) tif_ = openTiffOnStream(stream_->stream(), "TIFF_STREAM", "r");
  if (tif_ && !readDirectoryInfo()) {
    TIFFClose(tif_);
    tif_ = nullptr;
  }
}

TiffReadFileFrame::~TiffReadFileFrame() {
  // The handle is closed in the body, before the members go. stream_ may be the last user of the
  // stream and close it, and TIFFClose must come before that.
  if (tif_) TIFFClose(tif_);
  delete correlations_;
}

// Fills the cached fields from the tags and returns false for a directory the frame cannot show.
// The order matters: the depth picks the data type, and the strip and tile figures at the end
// depend on that type.
bool TiffReadFileFrame::readDirectoryInfo() {
  TIFF* tif = tif_;
  if (!selectTiffDirectory(tif, directory_)) return false;
  std::uint32_t length = 0, width = 0;
  TiffTags::imageLength(tif, length);
  TiffTags::imageWidth(tif, width);
  // Sizes are kept as int, so larger values are refused along with empty images.
  if (length == 0 || width == 0 || length > INT_MAX || width > INT_MAX) return false;
  height_ = static_cast<int>(length);
  width_ = static_cast<int>(width);
  TiffTags::samplesPerPixel(tif, samplesPerPixel_);
  TiffTags::bitsPerSample(tif, bitsPerSample_);
  TiffTags::sampleFormat(tif, fileSampleFormat_);
  if (fileSampleFormat_ == SAMPLEFORMAT_VOID) fileSampleFormat_ = SAMPLEFORMAT_UINT;
  TiffTags::planarConfig(tif, planar_);
  const std::uint16_t* types = nullptr;
  TiffTags::extraSamples(tif, extraSamples_, types);
  // Copied because libtiff owns the array and may free it when the handle moves to another
  // directory.
  if (types) extraTypes_.assign(types, types + extraSamples_);
  photometric_ = 0;
  TiffTags::photometric(tif, photometric_);
  minIsWhite_ = false;
  if (band_ >= samplesPerPixel_) return false;

  // Effective bits.
  const bool grey = photometric_ == PHOTOMETRIC_MINISWHITE || photometric_ == PHOTOMETRIC_MINISBLACK;
  // A band past the first, or a grey image, is one sample deep. Otherwise the colour samples are
  // added up: RGB of 8 bits with one extra sample gives (4 - 1) * 8 = 24.
  if (band_ != 0 || grey)
    bits_ = bitsPerSample_;
  else
    bits_ = (samplesPerPixel_ - extraSamples_) * bitsPerSample_;
  const bool alphaType =
      std::any_of(extraTypes_.begin(), extraTypes_.end(), [](std::uint16_t t) {
        return t == EXTRASAMPLE_UNSPECIFIED || t == EXTRASAMPLE_UNASSALPHA;
      });
  // Unspecified or unassociated alpha becomes part of the pixel, which makes it 32 bits.
  // Associated alpha alone leaves the depth at 24.
  if (bits_ == 24 && alphaType) bits_ = 32;

  // Grey of 2 and 4 bits is presented as 8-bit pixels. Other depths, such as 16, become plain data
  // in a type that holds them.
  auto greyRule = [this] {
    if (bits_ == 1) {
      dataModelType_ = DataModelTypeBitonal;
      dataType_ = DataType1Bit;
    } else if (bits_ == 2 || bits_ == 4 || bits_ == 8) {
      dataModelType_ = DataModelTypeGray;
      dataType_ = DataType8Bit;
    } else {
      dataModelType_ = DataModelTypePlain;
      dataType_ = bits_ < 8 ? DataType8Bit : dataTypeOfBits(bits_);
    }
  };
  auto rgbRule = [this] {
    if (bits_ == 24 || bits_ == 32) {
      dataModelType_ = DataModelTypeRgb;
      dataType_ = DataType32Bit;
    } else {
      dataModelType_ = DataModelTypePlain;
      dataType_ = dataTypeOfBits(bits_);
    }
  };
  // A later band is a single sample and is classed like grey even in a colour image, so this test
  // comes before the photometric ones.
  if (band_ != 0) {
    minIsWhite_ = photometric_ == PHOTOMETRIC_MINISWHITE;
    greyRule();
  } else if (grey) {
    minIsWhite_ = photometric_ == PHOTOMETRIC_MINISWHITE;
    greyRule();
  } else if (photometric_ == PHOTOMETRIC_PALETTE) {
    if (bits_ > 8) {
      dataModelType_ = DataModelTypePlain;
      dataType_ = dataTypeOfBits(bits_);
    } else {
      dataModelType_ = DataModelTypePalette;
      dataType_ = DataType8Bit;
      const std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      // The map has one entry per index, so 4 bits give 16. The entries are copied since libtiff
      // owns the arrays, and a two-entry palette is treated as bitonal.
      if (bits_ >= 1 && TiffTags::colorMap(tif, r, g, b)) {
        paletteEntries_ = 1 << bits_;
        red_.assign(r, r + paletteEntries_);
        green_.assign(g, g + paletteEntries_);
        blue_.assign(b, b + paletteEntries_);
        if (paletteEntries_ <= 2) {
          dataModelType_ = DataModelTypeBitonal;
          dataType_ = DataType1Bit;
        }
      }
    }
  } else if (photometric_ == PHOTOMETRIC_SEPARATED || photometric_ == PHOTOMETRIC_YCBCR) {
    // Counts three colours whatever the file stores: CMYK with four samples of 8 bits and no
    // extras gives 24, not 32, and is classed as RGB. readTile then lets libtiff convert it.
    bits_ = (3 - extraSamples_) * bitsPerSample_;
    rgbRule();
  } else {
    rgbRule();
  }

  // A palette that maps every index to its own grey level is grey. Only the
  // entries the depth has are looked at.
  if (dataModelType_ == DataModelTypePalette && paletteEntries_ > 0) {
    // An entry may hold the level itself or carry it in the high byte: index 5 matches both 5 and
    // 0x0505.
    bool identity = true;
    for (int i = 0; i < paletteEntries_ && identity; ++i)
      identity = red_[i] == green_[i] && green_[i] == blue_[i] &&
                 (blue_[i] == i || (red_[i] >> 8) == i);
    if (identity) dataModelType_ = DataModelTypeGray;
  }

  if (dataModelType_ == DataModelTypePlain && bits_ == 16 && samplesPerPixel_ == 1 &&
      extraSamples_ == 0 && fileSampleFormat_ == SAMPLEFORMAT_UINT) {
    std::uint16_t maximum = 0;
    if (TiffTags::maxSampleValue(tif, maximum, false)) {
      // Finds the smallest depth from 8 to 16 whose power of two reaches the maximum: 4095 gives
      // 12, as 4096 is the first to do so. Only bits_ is narrowed; dataType_ was chosen earlier
      // and stays 16-bit.
      int n = 8;
      while (n < 16 && (1u << n) < maximum) ++n;
      bits_ = n;
    }
  }

  switch (fileSampleFormat_) {
    case SAMPLEFORMAT_INT: sampleFormat_ = SampleFormatSigned; break;
    case SAMPLEFORMAT_IEEEFP: sampleFormat_ = SampleFormatFloat; break;
    default: sampleFormat_ = SampleFormatUnsigned; break;
  }
  compression_ = 1;
  TiffTags::compression(tif, compression_);

  tiled_ = false;
  std::uint32_t tw = 0;
  if (TiffTags::tileWidth(tif, tw)) {
    tiled_ = true;
    tileWidth_ = tw;
    TiffTags::tileLength(tif, tileLength_);
    tilesAcross_ = ceilDiv(width, tileWidth_);
    tilesDown_ = ceilDiv(length, tileLength_);
    // The last tile row may be partly filled. With 1000 rows and tiles of 256 it starts at row 768
    // and holds 232 rows, and its byte count covers just those.
    lastTileRowStart_ = tilesDown_ > 0 ? std::int64_t{tilesDown_ - 1} * tileLength_ : 0;
    lastRowTileBytes_ = TIFFVTileSize64(tif, static_cast<std::uint32_t>(height_ - lastTileRowStart_));
    fullTileBytes_ = static_cast<std::int64_t>(TIFFTileSize64(tif));
    // Tiles are delivered with zero as black for grey and zero as white for bitonal, so the
    // opposite files are inverted after decoding.
    invertTiles_ = (dataModelType_ == DataModelTypeGray && minIsWhite_) ||
                   (dataModelType_ == DataModelTypeBitonal && !minIsWhite_);
  } else {
    // The TIFF default, meaning that the whole image is one strip.
    rowsPerStrip_ = 0xFFFFFFFFu;
    TiffTags::rowsPerStrip(tif, rowsPerStrip_, false);
    const std::uint64_t stripBytes =
        std::uint64_t(static_cast<std::uint32_t>(rowBytesForDataType(width_, dataType_))) *
        rowsPerStrip_;
    // Large strips are read row by row instead of whole. Since the test uses rowsPerStrip_ and not
    // the height, the default strip height passes the limit even for small images. Compression
    // values 1 to 4, PackBits and Deflate qualify; LZW and JPEG do not.
    scanline_ = stripBytes > kScanlineStripBytes && photometric_ <= 5 &&
                (compression_ < 5 || compression_ == COMPRESSION_PACKBITS ||
                 compression_ == COMPRESSION_DEFLATE);
  }
  return true;
}

void TiffReadFileFrame::feedCorrelations() {
  if (!correlations_) return;
  Oxel::readExternalCorrelations(*correlations_, height_, width_,
                                 [](Oxel::FormatCodecExternalCorrelation&) {});
}

// Starts from the size of a full strip in the frame's pixel type and raises it to the largest
// stored byte count. The loop stays within both the expected and the stored number of strips and
// stops at a count of 0. A rowsPerStrip_ of 0 gives no strips to look at.
std::uint64_t TiffReadFileFrame::largestStripBytes() const {
  std::uint64_t largest =
      std::uint64_t(static_cast<std::uint32_t>(rowBytesForDataType(width_, dataType_))) *
      rowsPerStrip_;
  if (rowsPerStrip_ < static_cast<std::uint32_t>(height_)) {
    const std::uint32_t strips = ceilDiv(static_cast<std::uint32_t>(height_), rowsPerStrip_);
    const std::uint32_t stored = TIFFNumberOfStrips(tif_);
    for (std::uint32_t i = 0; i < strips && i < stored; ++i) {
      const std::uint64_t count = TIFFGetStrileByteCount(tif_, i);
      if (count == 0) break;
      largest = std::max(largest, count);
    }
  }
  return largest;
}

// A stream supports code 0 only. Code 1 needs square tiles that getTileSize accepts, as readTile
// does, and code 2 needs uncompressed strips within the limit.
bool TiffReadFileFrame::supportsAccess(int access) {
  if (stream_) return access == 0;
  switch (access) {
    case 0:
      return true;
    case 1:
      return tiled_ && tileWidth_ == tileLength_ && getTileSize(0) > 0;
    case 2:
      if (tiled_ || compression_ != COMPRESSION_NONE || !tif_) return false;
      if (largestStripBytes() > kScanlineStripBytes) return false;
      switch (dataType_) {
        case DataType1Bit:
        case DataType16Bit:
          return true;
        case DataType8Bit:
          // The 8-bit type also stands for grey of 2 and 4 bits, whose stored bytes hold several
          // pixels, so the real depth is checked.
          return bits_ == 8;
        case DataType32Bit:
          return fileSampleFormat_ != SAMPLEFORMAT_IEEEFP && photometric_ == PHOTOMETRIC_RGB;
        default:
          return false;
      }
    default:
      return false;
  }
}

int TiffReadFileFrame::getFrameIndex() { return frame_; }

void TiffReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int TiffReadFileFrame::getDataModelType() { return dataModelType_; }

DataType TiffReadFileFrame::getDataType() { return dataType_; }

int TiffReadFileFrame::getBitsPerPixel() { return bits_; }

SampleFormat TiffReadFileFrame::getSampleFormat() { return sampleFormat_; }

PackedLayout TiffReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

// Flips found in the georeferencing take precedence over the orientation tag, which is read only
// without them.
int TiffReadFileFrame::getOrientation() {
  if (!tif_) return 0;
  const TiffGeoFlips flips = readGeoTiffFlips(tif_);
  if (flips.georeferenced) {
    if (flips.xFlipped && !flips.yFlipped) return 1;
    if (flips.yFlipped && !flips.xFlipped) return 2;
    // Both axes flipped is a half turn.
    return flips.xFlipped ? 3 : 0;
  }
  std::uint16_t orientation = 1;
  TiffTags::orientation(tif_, orientation);
  // Indexed by the TIFF orientation. Values 2, 3 and 4 (mirrored left to right, half turn,
  // mirrored top to bottom) give 1, 3 and 2, the same codes as the flips above. The values 0 and
  // above 8 give 0.
  static constexpr int kCodes[9] = {0, 0, 1, 3, 2, 4, 5, 7, 6};
  return orientation <= 8 ? kCodes[orientation] : 0;
}

// Two-entry palettes report 0, in keeping with their bitonal model.
int TiffReadFileFrame::getPaletteSize() { return paletteEntries_ >= 3 ? paletteEntries_ : 0; }

// The buffer needs three bytes for each entry written, which is the smaller of count and the
// palette size. Bytes beyond that are left as they were.
void TiffReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0 || paletteEntries_ <= 0) return;
  const int n = std::min(count, paletteEntries_);
  bool wide = false;
  // Looks at the whole palette, not just the requested entries, so the scaling does not change
  // with count.
  for (int i = 0; i < paletteEntries_ && !wide; ++i)
    wide = red_[i] > 255 || green_[i] > 255 || blue_[i] > 255;
  for (int i = 0; i < n; ++i) {
    out[3 * i] = static_cast<std::uint8_t>(wide ? red_[i] >> 8 : red_[i]);
    out[3 * i + 1] = static_cast<std::uint8_t>(wide ? green_[i] >> 8 : green_[i]);
    out[3 * i + 2] = static_cast<std::uint8_t>(wide ? blue_[i] >> 8 : blue_[i]);
  }
}

// The source carries the frame's own handle, which the frame's destructor closes.
Oxel::RowIteratorInterface* TiffReadFileFrame::createRowIterator() {
  StaticLockGuard lock(StaticLockGuard::tiffLock);
  if (!tif_) return nullptr;
  TiffIteratorSource source;
  source.tif = tif_;
  source.directory = directory_;
  source.band = band_;
  source.rows = height_;
  source.columns = width_;
  source.dataType = dataType_;
  source.bits = bits_;
  source.fileSampleFormat = fileSampleFormat_;
  source.compression = compression_;
  source.photometric = photometric_;
  source.tiled = tiled_;
  source.scanline = scanline_;
  return createTiffRowIterator(source);
}

bool TiffReadFileFrame::isTiled(int, int) { return tif_ && TIFFIsTiled(tif_); }

// Bytes of a tile as delivered, not as stored: with a side of 256, RGB takes 262,144 bytes here
// but 196,608 in a 24-bit file. Rows are rounded up to whole bytes.
std::int64_t TiffReadFileFrame::pageBytes() const {
  const std::int64_t side = tileWidth_;
  return (side * bitsPerPixelForDataType(dataType_) + 7) / 8 * side;
}

int TiffReadFileFrame::getTileSize(int) {
  if (!tiled_ || tileWidth_ != tileLength_ || tileWidth_ == 0) return 0;
  // The stored tile is limited as well, because readBandTile allocates a scratch buffer of that
  // size.
  if (pageBytes() > kTiffMaxSingleAllocation || fullTileBytes_ > kTiffMaxSingleAllocation ||
      fullTileBytes_ <= 0)
    return 0;
  return static_cast<int>(tileWidth_);
}

// Needs a buffer of side * side * 4 bytes. libtiff takes the tile's origin in pixels and does the
// colour conversion itself.
bool TiffReadFileFrame::readRgbaTile(int tileRow, int tileColumn, std::uint8_t* buffer) {
  const std::uint32_t side = tileWidth_;
  std::vector<std::uint32_t> raster(std::size_t{side} * side);
  if (!TIFFReadRGBATile(tif_, static_cast<std::uint32_t>(tileColumn) * side,
                        static_cast<std::uint32_t>(tileRow) * side, raster.data()))
    return false;
  // The raster's rows run bottom-up: its last row is the tile's top row.
  const std::size_t rowBytes = std::size_t{side} * 4;
  for (std::uint32_t r = 0; r < side; ++r)
    std::memcpy(buffer + r * rowBytes, raster.data() + std::size_t{side - 1 - r} * side, rowBytes);
  return true;
}

// Extracts one sample of each pixel. readTile has already cleared the buffer and passes only the
// pixels of rows inside the image.
bool TiffReadFileFrame::readBandTile(int tileRow, int tileColumn, std::uint8_t* buffer,
                                     std::int64_t pixels) {
  const std::uint32_t x = static_cast<std::uint32_t>(tileColumn) * tileWidth_;
  const std::uint32_t y = static_cast<std::uint32_t>(tileRow) * tileLength_;
  const std::size_t sampleBytes = bitsPerSample_ / 8;
  // Samples narrower than a byte cannot be picked by whole-byte copies.
  if (sampleBytes == 0) return false;
  const std::int64_t outBytes = pixels * static_cast<std::int64_t>(sampleBytes);
  // With separate planes a band has tiles of its own, so it is decoded straight into the buffer.
  if (planar_ == PLANARCONFIG_SEPARATE) {
    const std::uint32_t tile = TIFFComputeTile(tif_, x, y, 0, static_cast<std::uint16_t>(band_));
    return TIFFReadEncodedTile(tif_, tile, buffer, outBytes) > 0;
  }
  // Contiguous samples: decode the whole tile aside and pick this band.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(fullTileBytes_));
  const std::uint32_t tile = TIFFComputeTile(tif_, x, y, 0, 0);
  const tmsize_t got = TIFFReadEncodedTile(tif_, tile, scratch.data(), fullTileBytes_);
  if (got <= 0) return false;
  const std::size_t pixelBytes = sampleBytes * samplesPerPixel_;
  for (std::int64_t i = 0; i < pixels; ++i) {
    // For three 16-bit samples and band 1, pixel 10 starts at 10 * 6 + 2 = 62.
    const std::size_t from = static_cast<std::size_t>(i) * pixelBytes + band_ * sampleBytes;
    // A short decode ends the copy, and the remaining pixels keep the zeros readTile put there.
    if (from + sampleBytes > static_cast<std::size_t>(got)) break;
    std::memcpy(buffer + static_cast<std::size_t>(i) * sampleBytes, scratch.data() + from,
                sampleBytes);
  }
  return true;
}

// The buffer must hold pageBytes() bytes. A position outside the tile grid or a failed decode
// returns false with the page zeroed.
bool TiffReadFileFrame::readTile(int tileRow, int tileColumn, std::uint8_t* buffer) {
  if (!buffer) return false;
  const int side = getTileSize(0);
  if (!tif_ || side == 0) return false;
  StaticLockGuard lock(StaticLockGuard::tiffLock);
  const std::int64_t page = pageBytes();
  // Rows past the image stay zero.
  std::memset(buffer, 0, static_cast<std::size_t>(page));
  bool ok = false;
  if (tileRow >= 0 && tileColumn >= 0 && static_cast<std::uint32_t>(tileRow) < tilesDown_ &&
      static_cast<std::uint32_t>(tileColumn) < tilesAcross_) {
    const bool lastRow = std::int64_t{tileRow} * tileLength_ >= lastTileRowStart_;
    std::int64_t bytes = lastRow ? lastRowTileBytes_ : fullTileBytes_;
    const std::int64_t rows = lastRow ? height_ - lastTileRowStart_ : tileLength_;
    const bool colour = dataModelType_ == DataModelTypeRgb;
    const bool band = samplesPerPixel_ > 1 && photometric_ <= PHOTOMETRIC_MINISBLACK;
    // Compressed, converted or plane-separated colour goes through libtiff's RGBA reader. This is
    // tested before the band case, which takes grey images with several samples.
    if (colour && (compression_ == COMPRESSION_JPEG || photometric_ != PHOTOMETRIC_RGB ||
                   planar_ == PLANARCONFIG_SEPARATE)) {
      ok = readRgbaTile(tileRow, tileColumn, buffer);
    } else if (band) {
      ok = readBandTile(tileRow, tileColumn, buffer, rows * side);
    } else {
      const bool expand = bits_ == 24 && extraSamples_ == 0 && colour;
      // Caps the read to what the buffer holds. For 24-bit tiles that is three quarters of the
      // page, 196,608 of 262,144 bytes with a side of 256, leaving room to expand in place.
      bytes = std::min(bytes, expand ? page / 4 * 3 : page);
      const std::uint32_t tile =
          TIFFComputeTile(tif_, static_cast<std::uint32_t>(tileColumn) * tileWidth_,
                          static_cast<std::uint32_t>(tileRow) * tileLength_, 0, 0);
      ok = TIFFReadEncodedTile(tif_, tile, buffer, bytes) > 0;
      if (ok && expand) {
        // Runs backwards because each pixel moves from 3 * i up to 4 * i; going forwards would
        // overwrite pixels not yet read. The three bytes are saved first, since source and target
        // overlap for low i. Alpha is set for the whole tile, also past the image.
        for (std::int64_t i = std::int64_t{side} * side - 1; i >= 0; --i) {
          const std::uint8_t r = buffer[3 * i], g = buffer[3 * i + 1], b = buffer[3 * i + 2];
          buffer[4 * i] = r;
          buffer[4 * i + 1] = g;
          buffer[4 * i + 2] = b;
          buffer[4 * i + 3] = 255;
        }
      }
    }
  }
  if (!ok) {
    // A failed reader may have written part of the tile.
    std::memset(buffer, 0, static_cast<std::size_t>(page));
    return false;
  }
  // Covers the whole page, so the zero rows past the image become 0xFF.
  if (invertTiles_)
    for (std::int64_t i = 0; i < page; ++i) buffer[i] = static_cast<std::uint8_t>(~buffer[i]);
  return true;
}

// The caller owns the returned set. To the directory's own properties it adds the byte order, a
// valid geographic correlation, the QVR record and the valid external correlations.
Oxel::FormatCodecPropertySetIterator* TiffReadFileFrame::getProperties() {
  if (!tif_ || !selectTiffDirectory(tif_, directory_)) return nullptr;
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(
      buildTiffPropertySet(tif_, modeFlag_, false));
  Oxel::StringBuffer byteOrder;
  // Swapped means that the file's byte order differs from the host's.
  loadCodecString(TIFFIsByteSwapped(tif_) ? kByteOrderSwappedString : kByteOrderNativeString,
                  byteOrder);
  const TiffText order(TiffText::kByteOrder, &byteOrder);
  set->add(&order);
  std::unique_ptr<Oxel::FormatCodecCorrelation> geo(readGeoTiffCorrelation(tif_, codec_));
  if (geo && geo->isValid()) set->add(geo.get());
  std::unique_ptr<TiffQvrCorrelation> qvr(readQvrCorrelation());
  if (qvr) set->add(qvr.get());
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* TiffReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  // Private tags are not listed in the property set, so a name such as "$TIFF_Private_Tag#42113"
  // is looked up by opening the file anew. A stream has no file name to open, hence null.
  if (parsePrivateTagName(name)) {
    if (stream_) return nullptr;
    return openPrivateTagByName(image_.getName(), name, directory_);
  }
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return set ? cloneFirstNamed(*set, name) : nullptr;
}

// The set is destroyed on return, so the caller gets a clone. Each call rebuilds the whole set;
// for several properties, one getProperties call is cheaper.
Oxel::FormatCodecPropertyInterface* TiffReadFileFrame::getProperty(int kind) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return set ? cloneFirstOfKind(*set, kind) : nullptr;
}

// Reads through a separate handle opened by file name, which a stream cannot offer.
TiffQvrCorrelation* TiffReadFileFrame::readQvrCorrelation() {
  if (stream_ || !tif_) return nullptr;
  return readQvrCorrelationOf(image_.getName(), directory_);
}
