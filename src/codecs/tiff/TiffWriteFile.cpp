/*
 * Writes TIFF files frame by frame through one libtiff handle. TiffWriteFile creates the output
 * and hands out frames; a frame turns its description and properties into tags of the handle's
 * current directory, and writeFrame then pulls the rows from an iterator. Each row is packed in
 * place if its depth needs it and goes to a tile writer, a strip writer or straight to libtiff as
 * a scanline. The order matters: set the output file, create a frame, describe it, set its
 * properties, write its rows, and only then create the next frame, because frames share the
 * handle.
 */
#include "codecs/tiff/TiffWriteFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/common/ExclusiveOutputFile.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/NameText.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/common/WriteCorrelations.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTags.h"
#include "codecs/tiff/geotiff/GeoTiffCorrelation.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

// ---- row converters ----

TiffPrepareRow::~TiffPrepareRow() = default;

TiffCompress8to4::TiffCompress8to4(int width)
    : width_(width), pairs_(width / 2), odd_(width % 2 != 0) {}

// Packing in place works because byte i is written from bytes 2i and 2i+1, which are never behind
// it. Pixels 0x0A and 0x03 become 0xA3; the cast drops the upper bits of the first pixel after the
// shift.
void TiffCompress8to4::prepareRow(std::uint8_t* row) {
  for (int i = 0; i < pairs_; ++i)
    row[i] = static_cast<std::uint8_t>((row[2 * i] << 4) | (row[2 * i + 1] & 0x0F));
  // With an odd width the last pixel fills the high half of a final byte: for width 5, row[2]
  // takes row[4] and its low half is zero.
  if (odd_) row[pairs_] = static_cast<std::uint8_t>(row[width_ - 1] << 4);
}

TiffCompress8to2::TiffCompress8to2(int width) : width_(width) {}

void TiffCompress8to2::prepareRow(std::uint8_t* row) {
  // Rounds up to whole bytes, so 5 pixels take 2 bytes.
  const int bytes = (width_ + 3) / 4;
  for (int i = 0; i < bytes; ++i) {
    std::uint8_t packed = 0;
    for (int k = 0; k < 4; ++k) {
      const int p = 4 * i + k;
      // The first pixel lands in the top two bits: 1, 2, 3, 0 pack to 0x6C. Positions past the
      // width stay zero, so a lone fifth pixel of 3 gives 0xC0.
      if (p < width_) packed = static_cast<std::uint8_t>(packed | ((row[p] & 0x03) << (6 - 2 * k)));
    }
    row[i] = packed;
  }
}

TiffCompress32to24::TiffCompress32to24(int width) : width_(width) {}

void TiffCompress32to24::prepareRow(std::uint8_t* row) {
  // Must run from left to right. The target 3i never passes the source 4i, so a pixel is read
  // before its bytes are overwritten; pixel 1 moves from bytes 4 to 6 down to bytes 3 to 5.
  for (int i = 0; i < width_; ++i) {
    row[3 * i] = row[4 * i];
    row[3 * i + 1] = row[4 * i + 1];
    row[3 * i + 2] = row[4 * i + 2];
  }
}

// ---- writers ----

TiffTileWriter::TiffTileWriter(TIFF* handle, std::int64_t rowBytes, std::int64_t tileRowBytes)
    : tif_(handle), rowBytes_(rowBytes), tileRowBytes_(tileRowBytes) {
  // Any early return below leaves ready_ false, and callers must check isReady before adding rows,
  // since the buffer may then be empty.
  std::uint32_t width = 0;
  if (!TiffTags::tileWidth(tif_, tileWidth_) || !TiffTags::tileLength(tif_, tileLength_) ||
      !TiffTags::imageWidth(tif_, width) || tileWidth_ == 0 || tileLength_ == 0 ||
      tileRowBytes_ <= 0)
    return;
  // Rounds up so that a partly filled tile at the right edge counts: width 100 with tiles of 32
  // gives 131 / 32 = 4 tiles.
  tilesAcross_ = (width + tileWidth_ - 1) / tileWidth_;
  tileBytes_ = std::int64_t{tileLength_} * tileRowBytes_;
  // Dividing the limit instead of multiplying the sizes keeps the test itself from overflowing.
  // The buffer holds one full band of tiles, and that whole band has to stay within the limit.
  if (tilesAcross_ == 0 || tileBytes_ > kTiffMaxSingleAllocation / tilesAcross_) return;
  try {
    buffer_.assign(static_cast<std::size_t>(tileBytes_ * tilesAcross_), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  ready_ = true;
}

// Cuts the row into one slice per tile. The buffer stores the tiles one after another, so slice j
// goes to tile j at line rowsInBand_. With 100 row bytes and 32 bytes per tile row the slices are
// 32, 32, 32 and 4 bytes; the rest of the last tile's line keeps its zeros.
bool TiffTileWriter::addRow(const std::uint8_t* row) {
  for (std::uint32_t j = 0; j < tilesAcross_; ++j) {
    const std::int64_t from = std::int64_t{j} * tileRowBytes_;
    if (from >= rowBytes_) break;
    const std::int64_t count = std::min(tileRowBytes_, rowBytes_ - from);
    std::memcpy(buffer_.data() + j * tileBytes_ + std::int64_t{rowsInBand_} * tileRowBytes_,
                row + from, static_cast<std::size_t>(count));
  }
  if (++rowsInBand_ < tileLength_) return true;
  return writeBand();
}

// Writes the band's tiles with numbers that run left to right and then down: with 4 tiles across,
// band 2 covers tiles 8 to 11. After a failed tile the remaining ones are skipped, but the band
// still advances, so the caller has to stop on false.
bool TiffTileWriter::writeBand() {
  bool ok = true;
  for (std::uint32_t j = 0; j < tilesAcross_ && ok; ++j)
    ok = TIFFWriteEncodedTile(tif_, j + tilesAcross_ * band_, buffer_.data() + j * tileBytes_,
                              tileBytes_) >= 0;
  // The next band may be short or have narrow edge tiles, and its padding relies on the buffer
  // being zero again.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  rowsInBand_ = 0;
  ++band_;
  return ok;
}

// Needed after the last row, as a partly filled band is otherwise lost. It does nothing when that
// row completed a band.
bool TiffTileWriter::flush() { return rowsInBand_ == 0 || writeBand(); }

TiffStripWriter::TiffStripWriter(TIFF* handle, std::int64_t rowBytes)
    : tif_(handle), rowBytes_(rowBytes) {
  TiffTags::rowsPerStrip(tif_, rowsPerStrip_, true);
  // An undefined RowsPerStrip defaults to a huge value in libtiff, which this limit rejects;
  // writeRows creates this writer only when the image has more rows than one strip.
  if (rowsPerStrip_ == 0 || rowBytes_ <= 0 ||
      std::int64_t{rowsPerStrip_} > kTiffMaxSingleAllocation / rowBytes_)
    return;
  try {
    buffer_.assign(static_cast<std::size_t>(rowsPerStrip_ * rowBytes_), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  ready_ = true;
}

bool TiffStripWriter::addRow(const std::uint8_t* row) {
  std::memcpy(buffer_.data() + std::int64_t{rowsHeld_} * rowBytes_, row,
              static_cast<std::size_t>(rowBytes_));
  if (++rowsHeld_ < rowsPerStrip_) return true;
  return flush();
}

bool TiffStripWriter::flush() {
  if (rowsHeld_ == 0) return true;
  // Only the rows held are passed on, so 250 rows in strips of 100 go out as 100, 100 and 50.
  const bool ok =
      TIFFWriteEncodedStrip(tif_, strip_, buffer_.data(), std::int64_t{rowsHeld_} * rowBytes_) >= 0;
  std::fill(buffer_.begin(), buffer_.end(), 0);
  rowsHeld_ = 0;
  ++strip_;
  return ok;
}

// ---- frame ----

TiffWriteFileFrame::TiffWriteFileFrame(TiffFormatCodec* codec, TIFF* handle,
                                       CorrelationPropertySetIterator* correlations,
                                       bool geoTiff)
    : codec_(codec), tif_(handle), correlations_(correlations), geoTiff_(geoTiff) {}

TiffWriteFileFrame::~TiffWriteFileFrame() = default;

void TiffWriteFileFrame::setSize(int height, int width) {
  height_ = height;
  width_ = width;
  // Negative sizes are written as 0 in the tags, while the members keep the given values, which
  // writeFrame then refuses.
  TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(std::max(0, width)));
  TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(std::max(0, height)));
}

void TiffWriteFileFrame::setDataModelType(int type) { modelType_ = type; }

void TiffWriteFileFrame::setStorageBits(int bits) { storageBits_ = bits; }

void TiffWriteFileFrame::setBitsPerPixel(int bits) { bitsPerPixel_ = bits; }

void TiffWriteFileFrame::setPaletteSize(int count) { paletteSize_ = count; }

// Turns the model, storage depth and pixel depth into the basic tags. It takes effect once per
// frame, so the type and depths must be set before the first call that touches a property or the
// palette; later changes to them do not reach these tags.
void TiffWriteFileFrame::writeImageTags() {
  if (tagsWritten_) return;
  tagsWritten_ = true;
  auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
  TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, u16(PLANARCONFIG_CONTIG));
  const bool partial = bitsPerPixel_ == 2 || bitsPerPixel_ == 4;
  int photometric = PHOTOMETRIC_MINISBLACK;
  int bits = storageBits_;
  int samples = 1;
  bool range = false;
  switch (modelType_) {
    case DataModelTypeBitonal:
      photometric = PHOTOMETRIC_MINISWHITE;
      break;
    case DataModelTypeGray:
      if (partial) bits = bitsPerPixel_;
      break;
    case DataModelTypePalette:
      photometric = PHOTOMETRIC_PALETTE;
      break;
    case DataModelTypeRgb:
      photometric = PHOTOMETRIC_RGB;
      bits = 8;
      // Only a depth of exactly 32 keeps a fourth sample; other RGB depths are written with three.
      samples = bitsPerPixel_ == 32 ? 4 : 3;
      break;
    default:
      // Depths of 2 and 4 in 8-bit storage are really packed by writeRows, so the tag carries the
      // packed depth. Other partial depths stay in their full storage size and get a sample range
      // instead.
      if (storageBits_ == 8 && partial)
        bits = bitsPerPixel_;
      else
        range = bitsPerPixel_ != storageBits_;
      break;
  }
  TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, u16(photometric));
  TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, u16(bits));
  TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, u16(samples));
  if (samples == 4) {
    // The fourth sample is unassociated alpha.
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, extra);
  }
  if (range && bitsPerPixel_ > 0 && bitsPerPixel_ < 16) {
    // For 12-bit pixels in 16-bit storage the top value is 4095, which tells readers how much of
    // each sample is used.
    const int top = (1 << bitsPerPixel_) - 1;
    TIFFSetField(tif_, TIFFTAG_MINSAMPLEVALUE, std::uint16_t{0});
    TIFFSetField(tif_, TIFFTAG_MAXSAMPLEVALUE, u16(top));
    TIFFSetField(tif_, TIFFTAG_SMINSAMPLEVALUE, 0.0);
    // libtiff takes its arguments variadically, so nothing converts them to the tag's type; these
    // two have to be passed as doubles.
    TIFFSetField(tif_, TIFFTAG_SMAXSAMPLEVALUE, static_cast<double>(top));
  }
}

void TiffWriteFileFrame::setPalette(const std::uint8_t* entries) {
  writeImageTags();
  if (modelType_ != DataModelTypePalette || !entries) return;
  if (bitsPerPixel_ < 0 || bitsPerPixel_ > 16) return;
  const int count = bitsPerPixel_ == 0 ? paletteSize_ : 1 << bitsPerPixel_;
  if (count <= 0) return;
  std::vector<std::uint16_t> red(static_cast<std::size_t>(count), 0);
  std::vector<std::uint16_t> green(red), blue(red);
  // Entries the caller did not supply stay black: with 256 places and 200 given colours, the last
  // 56 are zero.
  const int given = std::min(count, paletteSize_);
  for (int i = 0; i < given; ++i) {
    // Widens 8-bit colours to TIFF's 16-bit entries by placing them in the high byte, so 255
    // becomes 65280.
    red[i] = static_cast<std::uint16_t>(entries[3 * i] * 256);
    green[i] = static_cast<std::uint16_t>(entries[3 * i + 1] * 256);
    blue[i] = static_cast<std::uint16_t>(entries[3 * i + 2] * 256);
  }
  TIFFSetField(tif_, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// Builds a new set on each call, from the tags in the handle plus the GeoTIFF and codec
// correlations. The basic tags go in first so that the set can include them. The caller owns the
// result.
Oxel::FormatCodecPropertySetIterator* TiffWriteFileFrame::getProperties() {
  writeImageTags();
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(
      buildTiffPropertySet(tif_, codec_ && codec_->getGeoTiffMode() > 0, true));
  if (!set) return nullptr;
  std::unique_ptr<GeoTiffCorrelation> geo(createGeoTiffCorrelation(tif_, codec_, true));
  if (geo && geo->isValid()) set->add(geo.get());
  addEveryCorrelation(correlations_.get(), *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* TiffWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  // The set is destroyed on return, so the caller receives a clone of the match, or null.
  return set ? cloneFirstNamed(*set, name) : nullptr;
}

Oxel::FormatCodecPropertyInterface* TiffWriteFileFrame::getProperty(int kind) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return set ? cloneFirstOfKind(*set, kind) : nullptr;
}

// Picks the handling by the property's run-time type, with the specific types tested before the
// general TiffProperty. The argument is const, so most branches clone it and write the tag from
// the copy. False means that the type was not recognised or its value was refused.
bool TiffWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  writeImageTags();
  if (property.getKind() == PropertyKindCorrelation) {
    if (const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property);
        correlation && correlation->isValid()) {
      if (const auto* geo = dynamic_cast<const GeoTiffCorrelation*>(&property)) {
        int units = 0;
        geo->getUnits(units);
        if (units != 4 && units != 7 && units != 25) return false;
        // The keys are written when the GeoTIFF writer is done; its answer
        // carries nothing more.
        std::unique_ptr<GeoTiffCorrelation> copy(geo->clone());
        copy->writeGeoKeys(tif_);
        return true;
      }
      // No tag is written for these. They are collected here, and writeFrame passes them to
      // writeExternalCorrelations once the rows are in the file. An invalid correlation never gets
      // this far and falls through to the tests below.
      own_.add(correlation);
      return true;
    }
  }
  if (const auto* organization = dynamic_cast<const TiffDataOrganization*>(&property)) {
    std::unique_ptr<TiffDataOrganization> copy(organization->clone());
    const bool ok = copy->writeTag(tif_);
    tiled_ = organization->getOrganization() == 1;
    if (tiled_) {
      // Tiles libtiff refused (or sizes off the granule) leave strips.
      std::uint32_t tw = 0, tl = 0;
      tiled_ = TiffTags::tileWidth(tif_, tw) && TiffTags::tileLength(tif_, tl) && tw > 0 &&
               tl > 0 && tw % 16 == 0 && tl % 16 == 0;
    }
    return ok;
  }
  if (const auto* transparency = dynamic_cast<const TiffTransparency*>(&property)) {
    if (bitsPerPixel_ < 24) return false;
    // Raising the depth to 32 makes writeRows skip the 32-to-24 packing, so the fourth byte of
    // each pixel reaches the file. Depths below 24 have no such byte and are refused above.
    bitsPerPixel_ = 32;
    std::unique_ptr<TiffTransparency> copy(transparency->clone());
    const bool ok = copy->writeTag(tif_);
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, extra);
    return ok;
  }
  if (const auto* tiff = dynamic_cast<const TiffProperty*>(&property)) {
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> copy(property.clone());
    auto* writable = dynamic_cast<TiffProperty*>(copy.get());
    (void)tiff;
    return writable && writable->writeTag(tif_);
  }
  if (const auto* format = dynamic_cast<const TiffSampleFormatProperty*>(&property))
    return format->writeTag(tif_);
  if (const auto* data = dynamic_cast<const TiffVoidDataProperty*>(&property))
    return data->writeTag(tif_);
  if (const auto* format = dynamic_cast<const Oxel::FormatCodecSampleFormatProperty*>(&property)) {
    // The library's sample-format codes of the rows being written.
    if (format->getSampleFormat() == SampleFormatSigned)
      return TIFFSetField(tif_, TIFFTAG_SAMPLEFORMAT, std::uint16_t{SAMPLEFORMAT_INT}) == 1;
    if (format->getSampleFormat() == SampleFormatFloat)
      return TIFFSetField(tif_, TIFFTAG_SAMPLEFORMAT, std::uint16_t{SAMPLEFORMAT_IEEEFP}) == 1;
    return false;
  }
  return false;
}

void TiffWriteFileFrame::clearProperties() {}

bool TiffWriteFileFrame::hasRequiredAttributes() { return true; }

// ---- file ----

TiffWriteFile::TiffWriteFile(TiffFormatCodec* codec)
    : output_(Oxel::StringBuffer(), FileSpecifierNone), codec_(codec) {}

TiffWriteFile::~TiffWriteFile() {
  // The handle must be closed before the file is removed, because closing still writes to it.
  // path_ is set only after a successful open, so a path that could not be created is never
  // deleted here.
  if (tif_) TIFFClose(tif_);
  tif_ = nullptr;
  if (!path_.empty() && frames_ == 0) Platform::BinaryFile::remove(path_);
}

Oxel::WriteImageFileFrameInterface* TiffWriteFile::createFrame() {
  if (!tif_) return nullptr;
  // Ends the previous frame's directory and starts an empty one, so an earlier frame object must
  // not set tags after this. The last frame's directory stays pending until the handle is closed.
  if (frames_ > 0) TIFFWriteDirectory(tif_);
  return new TiffWriteFileFrame(codec_, tif_, makeWriteCorrelations(codec_, output_),
                                codec_ && codec_->getGeoTiffMode() == 2);
}

Oxel::ImageFormatCodec* TiffWriteFile::getCodec() { return codec_; }

bool TiffWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  // Other kinds of specifier change nothing; the answer just says whether an output is already
  // open.
  if (file.getKind() != FileSpecifierPath) return tif_ != nullptr;
  // One object writes one file, so a second path is refused and the open handle is kept.
  if (tif_) return false;
  output_ = file;
  ExclusiveOutputFile created;
  if (!created.create(file)) return false;
  const std::u16string path = FormatStreamIo::pathOf(file);
  // From here the descriptor belongs to this function, until libtiff takes it over on a successful
  // open.
  const int fd = created.releaseDescriptor();
  if (fd < 0) return false;
  ensureGeoTiffTagsRegistered();
  tif_ = TIFFFdOpenExt(fd, "TIFF_OUTPUT", "w", tiffOpenOptions());
  // On a failed open libtiff leaves the descriptor alone, so it is closed here and the new empty
  // file is removed.
  if (!tif_) {
    ::close(fd);
    Platform::BinaryFile::remove(path);
    return false;
  }
  path_ = path;
  return true;
}

const Oxel::FileSpecifier* TiffWriteFile::getFileSpecifier() { return &output_; }

int TiffWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier TiffWriteFile::getFileSpecifierAt(int) { return output_; }

std::int64_t TiffWriteFile::writtenRowBytes(int bitsPerPixel, int storageBits,
                                            std::int64_t width) {
  // The listed depths are written packed at their own size, the others at their storage size; both
  // round up to whole bytes. Five pixels take 3 bytes at depth 4, 15 at depth 24, and 10 at depth
  // 12 in 16-bit storage.
  switch (bitsPerPixel) {
    case 2:
    case 4:
    case 8:
    case 24:
    case 32:
      return (bitsPerPixel * width + 7) / 8;
    default:
      return (width * storageBits + 7) / 8;
  }
}

// Returns the running count, so a caller recognises failure by a number that has not grown. The
// frame must come from this class and its size must match the iterator's exactly.
int TiffWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                              Oxel::RowIteratorInterface* rows) {
  auto* frame = dynamic_cast<TiffWriteFileFrame*>(frameInterface);
  if (!frame || !rows || !tif_ || frame->getWidth() != rows->getNumColumns() ||
      frame->getHeight() != rows->getNumRows() || frame->getWidth() <= 0 ||
      frame->getHeight() <= 0)
    return frames_;
  // Covers a frame on which no property was ever read or set; otherwise this does nothing.
  frame->writeImageTags();
  if (!writeRows(*frame, *rows)) return frames_;
  Oxel::writeExternalCorrelations(frame->ownProperties(), frame->getHeight(), frame->getWidth(),
                                  frame->getBitsPerPixel());
  return ++frames_;
}

// Chooses packing and layout, then copies the rows. Tags that shape the layout are settled before
// the first row is written, because libtiff fixes its strip or tile arrangement then.
bool TiffWriteFile::writeRows(TiffWriteFileFrame& frame, Oxel::RowIteratorInterface& rows) {
  const int width = frame.getWidth();
  const int height = frame.getHeight();
  const int bits = frame.getBitsPerPixel();
  const int storage = frame.getStorageBits();
  std::unique_ptr<TiffPrepareRow> prepare;
  if (bits == 4) prepare = std::make_unique<TiffCompress8to4>(width);
  if (bits == 2) prepare = std::make_unique<TiffCompress8to2>(width);
  if (bits == 24) prepare = std::make_unique<TiffCompress32to24>(width);
  const std::int64_t rowBytes = writtenRowBytes(bits, storage, width);
  if (rowBytes <= 0 || rowBytes > kTiffMaxSingleAllocation) return false;

  std::uint16_t compression = COMPRESSION_NONE;
  TiffTags::compression(tif_, compression);
  if (!frame.isTiled()) {
    std::uint32_t rps = 0;
    // Asked without the default, so that a value set through a property is told apart from an
    // absent one and is kept.
    if (!TiffTags::rowsPerStrip(tif_, rps, false)) {
      // Up to 480 rows go into a single strip; taller images get strips of 100 rows, or (100 + 7)
      // / 8 * 8 = 104 with JPEG.
      rps = height > 480 ? 100 : static_cast<std::uint32_t>(height);
      // JPEG strips hold whole blocks of 8 rows.
      if (compression == COMPRESSION_JPEG && rps < static_cast<std::uint32_t>(height))
        rps = (rps + 7) / 8 * 8;
      TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, rps);
    }
  }

  std::unique_ptr<TiffTileWriter> tiles;
  std::unique_ptr<TiffStripWriter> strips;
  if (frame.isTiled()) {
    std::uint32_t tileWidth = 0;
    TiffTags::tileWidth(tif_, tileWidth);
    tiles = std::make_unique<TiffTileWriter>(
        tif_, rowBytes, writtenRowBytes(bits, storage, static_cast<std::int64_t>(tileWidth)));
    if (!tiles->isReady()) return false;
  } else {
    // With a null pointer libtiff allocates the output buffer itself, here large enough for a row
    // and at least 8192 bytes.
    if (!TIFFWriteBufferSetup(tif_, nullptr, std::max<tmsize_t>(rowBytes, 8192))) return false;
    std::uint32_t rps = 0;
    TiffTags::rowsPerStrip(tif_, rps, true);
    // When one strip holds the whole image no collecting is needed, and the rows go out as
    // scanlines below.
    if (rps >= 1 && rps < static_cast<std::uint32_t>(height)) {
      strips = std::make_unique<TiffStripWriter>(tif_, rowBytes);
      if (!strips->isReady()) return false;
    }
  }

  // The row converters read whole rows of the storage format.
  const std::int64_t sourceBytes = (std::int64_t{width} * storage + 7) / 8;
  // The same buffer receives the source row and is packed in place, so it must fit the largest
  // form. At depth 4 in 8-bit storage, 5 pixels arrive as 5 bytes and leave as 3.
  const std::int64_t bufferBytes =
      std::max({std::int64_t{std::max(0, rows.getRowBytes())}, rowBytes, sourceBytes});
  if (bufferBytes > kTiffMaxSingleAllocation) return false;
  Oxel::DataBuffer row(static_cast<int>(bufferBytes));
  bool ok = true;
  rows.start();
  for (int r = 0; r < height && ok; ++r) {
    // Clears what the previous row left, so a row that fills only part of the buffer does not
    // carry old pixels into the file.
    std::memset(row.getData(), 0, static_cast<std::size_t>(bufferBytes));
    rows.readRow(row);
    if (prepare) prepare->prepareRow(row.getData());
    if (tiles)
      ok = tiles->addRow(row.getData());
    else if (strips)
      ok = strips->addRow(row.getData());
    else
      ok = TIFFWriteScanline(tif_, row.getData(), static_cast<std::uint32_t>(r), 0) >= 0;
    // The iterator is not advanced past the last row, where a false answer would wrongly fail the
    // frame.
    if (ok && r + 1 < height) ok = rows.nextRow();
  }
  // Runs after a failure too, so that start is always paired with finish.
  rows.finish();
  if (ok && tiles) ok = tiles->flush();
  if (ok && strips) ok = strips->flush();
  // Pushes out the buffered data now, so a write error shows before the frame is counted; the
  // directory itself is not written yet.
  if (ok) ok = TIFFFlushData(tif_) == 1;
  return ok;
}
