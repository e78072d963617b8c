/*
 * Delivers the pixels of one TIFF directory row by row, as packed bits, 8-bit, 16-bit or 32-bit
 * samples, or RGBA. createTiffRowIterator chooses a reader by data type, tiling and compression.
 * The reader fills a buffer from a strip, a scanline, a row of tiles or a fax decoder, and
 * TiffPixelConverter or libtiff's RGBA calls bring it into the output layout. The readers work on
 * the caller's handle and depend on its current directory. start sets the row counter, readRow
 * delivers the row it stands on, and nextRow moves it. Data that cannot be read counts as zero
 * samples, not as an error.
 */
#include "codecs/tiff/TiffRowIterators.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTags.h"
#include "oxel/DataBuffer.h"

namespace {

// Upper bound for the row, strip and tile buffers, whose sizes come from tags in the file. Sizes
// are held in 64 bits and compared with it before they are narrowed to int or size_t.
constexpr std::int64_t kMaxBuffer = kTiffMaxSingleAllocation;

// Gives the position of the alpha sample inside a pixel, counting three colour samples before the
// extra ones: if the second extra sample is the first match, i is 1 and the result is 4. The
// converter takes -1 as "no alpha" and writes 255.
int alphaSampleOf(const std::vector<std::uint16_t>& types) {
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i] == EXTRASAMPLE_UNSPECIFIED || types[i] == EXTRASAMPLE_UNASSALPHA)
      return 3 + static_cast<int>(i);
  return -1;
}

void readDirectoryTags(TIFF* tif, std::uint16_t& spp, std::uint16_t& bps, std::uint16_t& planar,
                       std::uint16_t& extraCount, std::vector<std::uint16_t>& extraTypes,
                       bool& minIsWhite) {
  TiffTags::samplesPerPixel(tif, spp);
  TiffTags::bitsPerSample(tif, bps);
  TiffTags::planarConfig(tif, planar);
  const std::uint16_t* types = nullptr;
  TiffTags::extraSamples(tif, extraCount, types);
  // libtiff returns a pointer to an array that lives with the current directory, so the types are
  // copied to outlast a change of directory.
  if (types) extraTypes.assign(types, types + extraCount);
  // 0 is also the code of PHOTOMETRIC_MINISWHITE, so a lookup that stores nothing makes the
  // directory count as min-is-white.
  std::uint16_t photometric = 0;
  TiffTags::photometric(tif, photometric);
  minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
}

// Sets just the fields the kind needs; the rest keep their values. With separate planes the reader
// fetches the band's plane by itself, so the samples lie side by side (stride 1, pick 0). In
// contiguous data the band is an offset within the pixel: for band 2 of three 16-bit samples,
// pixel 5 starts at byte (5 x 3 + 2) x 2 = 34.
void setupPixelConverter(TiffPixelConverter& c, TiffPixelConverter::Kind kind,
                         const TiffIteratorSource& s, int band, std::uint16_t spp,
                         std::uint16_t bps, std::uint16_t planar,
                         const std::vector<std::uint16_t>& extraTypes) {
  c.kind = kind;
  const bool separate = planar == PLANARCONFIG_SEPARATE;
  switch (kind) {
    case TiffPixelConverter::Bits1:
      c.bits = 1;
      break;
    case TiffPixelConverter::Bits2n4: {
      c.bits = bps == 2 ? 2 : 4;
      // Grey values are spread over 0..255: a 2-bit 1 becomes 85 and a 4-bit 7 becomes 119.
      // Palette values stay as they are, because they are indices into the colour map and scaling
      // would point them at other entries.
      const int top = (1 << c.bits) - 1;
      for (int i = 0; i <= top; ++i)
        c.map[i] = static_cast<std::uint8_t>(s.photometric == PHOTOMETRIC_PALETTE ? i
                                                                                : i * 255 / top);
      break;
    }
    case TiffPixelConverter::Samples:
      c.sampleBytes = s.dataType == DataType16Bit ? 2 : s.dataType == DataType32Bit ? 4 : 1;
      // The lower bound of 1 matters when the tag holds 0: a stride of 0 would make each pixel
      // read the same sample.
      c.stride = separate ? 1 : std::max<int>(1, spp);
      c.pick = separate ? 0 : band;
      break;
    case TiffPixelConverter::Rgba:
      c.stride = std::max<int>(1, spp);
      c.pick = alphaSampleOf(extraTypes);
      c.copyFour = spp == 4;
      c.cmyk = s.photometric == PHOTOMETRIC_SEPARATED;
      break;
  }
}

// The complement is 255 - v for an 8-bit sample and flips eight pixels at once in a packed 1-bit
// row. Padding bits are flipped too.
void invertBytes(std::uint8_t* bytes, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

// libtiff packs a raster pixel into one 32-bit word. Taking it apart with the TIFFGet macros gives
// the byte order R, G, B, A whatever the byte order of the host.
void rgbaPixelsOf(const std::uint32_t* raster, std::int64_t pixels, std::uint8_t* out) {
  for (std::int64_t i = 0; i < pixels; ++i) {
    const std::uint32_t p = raster[i];
    out[4 * i] = static_cast<std::uint8_t>(TIFFGetR(p));
    out[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
    out[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
    out[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
  }
}

// Interleaves the first count sample planes of a row: plane s of pixel i goes
// to byte i x count + s.
void gatherPlanes(TIFF* tif, int row, int count, std::int64_t scanline, std::int64_t columns,
                  std::vector<std::uint8_t>& plane, std::vector<std::uint8_t>& out) {
  // Cleared first, so that samples no plane supplies stay zero.
  std::fill(out.begin(), out.end(), 0);
  for (int s = 0; s < count; ++s) {
    std::fill(plane.begin(), plane.end(), 0);
    if (TIFFReadScanline(tif, plane.data(), static_cast<std::uint32_t>(row),
                         static_cast<std::uint16_t>(s)) < 0)
      std::fill(plane.begin(), plane.end(), 0);
    // A scanline of a separate plane holds one sample per pixel, and one byte is taken for each.
    // The smaller count keeps the loop inside the plane buffer when the scanline is shorter than
    // the row. With count 3, pixel 2 of plane 1 goes to byte 2 x 3 + 1 = 7.
    const std::int64_t n = std::min<std::int64_t>(columns, scanline);
    for (std::int64_t i = 0; i < n; ++i) {
      const std::size_t to = static_cast<std::size_t>(i * count + s);
      if (to < out.size()) out[to] = plane[static_cast<std::size_t>(i)];
    }
  }
}

// Rows per strip of the 1-bit readers: RowsPerStrip when it lies in 1..rows,
// else the tag's own value, else the rows; never more than the rows.
std::uint32_t bitonalRowsPerStrip(TIFF* tif, int rows) {
  std::uint32_t defaulted = 0;
  if (TiffTags::rowsPerStrip(tif, defaulted, true) && defaulted >= 1 &&
      defaulted <= static_cast<std::uint32_t>(rows))
    return defaulted;
  // Reached, for example, when the whole image is one strip and the tag holds 0xFFFFFFFF: for 100
  // rows the first test fails and the minimum gives 100.
  std::uint32_t tag = 0;
  if (TiffTags::rowsPerStrip(tif, tag, false) && tag >= 1)
    return std::min(tag, static_cast<std::uint32_t>(rows));
  return static_cast<std::uint32_t>(rows);
}

// Rows per strip, limited to the image height so that a strip buffer is not sized for rows the
// image lacks. It is called from constructor initialiser lists, before the base class selects the
// directory, so the right directory must already be current; createTiffRowIterator sees to that.
std::uint32_t stripRows(TIFF* tif, int rows) {
  std::uint32_t rps = 0;
  if (!TiffTags::rowsPerStrip(tif, rps, true) || rps == 0) rps = static_cast<std::uint32_t>(rows);
  return std::min(rps, static_cast<std::uint32_t>(rows));
}

}  // namespace

// ---- TiffPixelConverter ----

std::int64_t TiffPixelConverter::outputBytes(std::int64_t pixels) const {
  // Packed bits are rounded up to whole bytes: 10 pixels take 2. Used as an offset, the 1-bit
  // result is therefore exact only at multiples of 8 pixels.
  switch (kind) {
    case Bits1: return (pixels + 7) / 8;
    case Bits2n4: return pixels;
    case Samples: return pixels * sampleBytes;
    case Rgba: return pixels * 4;
  }
  return 0;
}

// Converts a run of pixels, counted from pixel first of the row that begins at src. The output
// must have room for outputBytes(pixels). On null or empty input it is left untouched, which is
// why callers clear it beforehand.
void TiffPixelConverter::convert(const std::uint8_t* src, std::int64_t srcBytes,
                                 std::int64_t first, std::int64_t pixels,
                                 std::uint8_t* out) const {
  if (!src || srcBytes <= 0 || pixels <= 0) return;
  // Source bytes outside the buffer read as 0, so a short strip or scanline ends in zero samples
  // instead of an overrun.
  auto at = [&](std::int64_t i) -> std::uint8_t { return i >= 0 && i < srcBytes ? src[i] : 0; };
  switch (kind) {
    case Bits1: {
      // Whole bytes are copied without shifting bits, so the run really begins at the byte that
      // holds first: 10 would start at pixel 8. The callers here pass 0 or a multiple of 8.
      const std::int64_t from = first / 8;
      const std::int64_t bytes = (pixels + 7) / 8;
      for (std::int64_t i = 0; i < bytes; ++i) out[i] = at(from + i);
      break;
    }
    case Bits2n4: {
      // The leftmost pixel sits in the highest bits. With 2 bits, pixel 5 lies in byte 1 and is
      // shifted down by 8 - 2 x 2 = 4.
      const int perByte = 8 / bits;
      const int mask = (1 << bits) - 1;
      for (std::int64_t i = 0; i < pixels; ++i) {
        const std::int64_t p = first + i;
        const int shift = 8 - bits * (1 + static_cast<int>(p % perByte));
        out[i] = map[(at(p / perByte) >> shift) & mask];
      }
      break;
    }
    case Samples: {
      for (std::int64_t i = 0; i < pixels; ++i) {
        // The bytes of a sample keep their order, since libtiff has already brought 16-bit and
        // 32-bit samples into host order while decoding.
        const std::int64_t from = ((first + i) * stride + pick) * sampleBytes;
        for (int b = 0; b < sampleBytes; ++b) out[i * sampleBytes + b] = at(from + b);
      }
      break;
    }
    case Rgba: {
      for (std::int64_t i = 0; i < pixels; ++i) {
        const std::int64_t from = (first + i) * stride;
        std::uint8_t* o = out + 4 * i;
        // Each ink is turned into light and scaled by the light the black ink lets through. Cyan
        // 51 and black 55 give k = 200 and red 200 x 204 / 255 = 160. CMYK has no alpha here, so
        // the pixel is opaque.
        if (cmyk) {
          const int k = 255 - at(from + 3);
          o[0] = static_cast<std::uint8_t>(k * (255 - at(from)) / 255);
          o[1] = static_cast<std::uint8_t>(k * (255 - at(from + 1)) / 255);
          o[2] = static_cast<std::uint8_t>(k * (255 - at(from + 2)) / 255);
          o[3] = 255;
          continue;
        }
        o[0] = at(from);
        o[1] = at(from + 1);
        o[2] = at(from + 2);
        // With exactly four samples the fourth becomes alpha whatever its declared type. Otherwise
        // the sample found by alphaSampleOf is used, and a pixel without one is opaque.
        if (copyFour)
          o[3] = at(from + 3);
        else
          o[3] = pick >= 0 ? at(from + pick) : 255;
      }
      break;
    }
  }
}

// ---- TiffRowIterator ----

TiffRowIterator::TiffRowIterator(const TiffIteratorSource& source)
    : tif_(source.tif), source_(source), rows_(source.rows), columns_(source.columns) {
  // A constructor reports failure by clearing ready_ and does not throw. Derived constructors
  // still run after this return, so they must test ready_ before they rely on the tags or sizes
  // read below.
  if (!tif_ || !selectTiffDirectory(tif_, source.directory) || rows_ <= 0 || columns_ <= 0) {
    ready_ = false;
    return;
  }
  readDirectoryTags(tif_, samplesPerPixel_, bitsPerSample_, planar_, extraCount_, extraTypes_,
                    minIsWhite_);
  // Length of one decoded row, of a single plane when planes are separate. The strip readers also
  // use it as the distance between rows in a decoded strip.
  scanlineSize_ = TIFFScanlineSize64(tif_);
  if (scanlineSize_ <= 0 || scanlineSize_ > kMaxBuffer) ready_ = false;
}

TiffRowIterator::~TiffRowIterator() = default;

int TiffRowIterator::getRowBytes() { return rowBytes_; }

// Allocates the output row and records its length. It can clear ready_ but does not set it again,
// so an earlier failure survives a successful call. The cast to int comes after the check against
// the cap.
void TiffRowIterator::setRowBytes(std::int64_t bytes) {
  if (bytes <= 0 || bytes > kMaxBuffer || !allocate(out_, bytes)) {
    ready_ = false;
    return;
  }
  rowBytes_ = static_cast<int>(bytes);
}

// Replaces the buffer's contents with zeros. Lack of memory becomes a false result, so that a
// constructor can clear ready_ and the selection code can return null.
bool TiffRowIterator::allocate(std::vector<std::uint8_t>& buffer, std::int64_t bytes) {
  if (bytes <= 0 || bytes > kMaxBuffer) return false;
  try {
    buffer.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TiffRowIterator::setupConverter(TiffPixelConverter::Kind kind, int band) {
  setupPixelConverter(converter_, kind, source_, band, samplesPerPixel_, bitsPerSample_, planar_,
                      extraTypes_);
}

void TiffRowIterator::invertWhen(bool invert, std::uint8_t* out) const {
  if (invert) invertBytes(out, rowBytes_);
}

// The row is built in out_ and then copied, so a caller's buffer of another size is harmless to
// produce: the smaller size is copied and bytes beyond it stay as they were. A row number outside
// the image delivers zeros, and a reader that is not ready leaves the caller's buffer alone.
void TiffRowIterator::readRow(Oxel::DataBuffer& row) {
  if (!ready_ || out_.empty()) return;
  std::fill(out_.begin(), out_.end(), 0);
  if (row_ >= 0 && row_ < rows_) produce(out_.data());
  std::uint8_t* data = row.getData();
  if (!data) return;
  const std::size_t n = std::min<std::size_t>(out_.size(), std::max(0, row.getSize()));
  std::memcpy(data, out_.data(), n);
}

// Returns true even past the last row, so a loop must take its end from getNumRows.
bool TiffRowIterator::nextRow() {
  ++row_;
  return true;
}

int TiffRowIterator::getNumRows() { return rows_; }

int TiffRowIterator::getNumColumns() { return columns_; }

// Moves just the row counter. Readers that remember the number of the strip or tile row they hold
// compare it on the next read and reload if it differs.
void TiffRowIterator::start() { row_ = 0; }

void TiffRowIterator::finish() {}

// ---- whole strips ----

TiffStripRowIterator::TiffStripRowIterator(const TiffIteratorSource& source,
                                           TiffPixelConverter::Kind kind, int band,
                                           std::uint32_t rowsPerStrip)
    : TiffRowIterator(source), rowsPerStrip_(std::max<std::uint32_t>(1, rowsPerStrip)) {
  if (!ready_) return;
  setupConverter(kind, band);
  // A plane of separate data is addressed by its sample number in libtiff calls, so the band goes
  // there and not into the converter's pick.
  if (planar_ == PLANARCONFIG_SEPARATE && kind == TiffPixelConverter::Samples)
    sample_ = static_cast<std::uint16_t>(band);
  // The buffer is sized for the limited row count, so a file with one huge nominal strip needs
  // memory just for the rows it has.
  stripBytes_ = TIFFVStripSize64(tif_, rowsPerStrip_);
  if (!allocate(work_, stripBytes_)) {
    ready_ = false;
    return;
  }
  loadStrip(0);
}

// Brings the strip that holds the given image row into work_. Its number is recorded before the
// read, so a damaged strip is tried once and not again for each of its rows.
void TiffStripRowIterator::loadStrip(int row) {
  loadedStrip_ = row / rowsPerStrip_;
  std::fill(work_.begin(), work_.end(), 0);
  const std::uint32_t strip = TIFFComputeStrip(tif_, static_cast<std::uint32_t>(row), sample_);
  // A failed decode may have written part of the strip. The buffer is cleared again so that such a
  // strip is uniformly zero.
  if (strip >= TIFFNumberOfStrips(tif_) ||
      TIFFReadEncodedStrip(tif_, strip, work_.data(), stripBytes_) < 0)
    std::fill(work_.begin(), work_.end(), 0);
}

void TiffStripRowIterator::produce(std::uint8_t* out) {
  if (row_ / rowsPerStrip_ != loadedStrip_) loadStrip(row_);
  // With 16 rows per strip, row 37 lies in strip 2 as its row 5, so it starts 5 scanlines into the
  // buffer. The converter is told how many bytes remain after that point and cannot read past the
  // strip.
  const std::int64_t offset = std::int64_t{row_ % static_cast<int>(rowsPerStrip_)} * scanlineSize_;
  if (offset < stripBytes_)
    converter_.convert(work_.data() + offset, stripBytes_ - offset, 0, columns_, out);
  invertWhen(invert_, out);
}

TiffEncodedRowIterator_8_8Bit::TiffEncodedRowIterator_8_8Bit(const TiffIteratorSource& source,
                                                             int band)
    : TiffStripRowIterator(source, TiffPixelConverter::Samples, band,
                           stripRows(source.tif, source.rows)) {
  // 8-bit rows are delivered with 0 as black, so min-is-white files are complemented.
  invert_ = minIsWhite_;
  setRowBytes(columns_);
}

TiffEncodedRowIterator_16_16Bit::TiffEncodedRowIterator_16_16Bit(
    const TiffIteratorSource& source, int band)
    : TiffStripRowIterator(source, TiffPixelConverter::Samples, band,
                           stripRows(source.tif, source.rows)) {
  // Widening columns_ first keeps the product out of int range trouble, so setRowBytes can compare
  // the true size with the cap.
  setRowBytes(std::int64_t{columns_} * 2);
}

TiffEncodedRowIterator32BitFloat::TiffEncodedRowIterator32BitFloat(
    const TiffIteratorSource& source)
    : TiffStripRowIterator(source, TiffPixelConverter::Samples, 0,
                           stripRows(source.tif, source.rows)) {
  setRowBytes(std::int64_t{columns_} * 4);
}

TiffEncodedRowIterator32Bit::TiffEncodedRowIterator32Bit(const TiffIteratorSource& source)
    : TiffStripRowIterator(source, TiffPixelConverter::Rgba, 0,
                           stripRows(source.tif, source.rows)) {
  if (!ready_) return;
  // Other colour models, and compressed RGB in separate planes, are left to libtiff's RGBA
  // conversion. Compressed contiguous RGB takes the cheaper path through the decoded strip and the
  // converter.
  rgbaRoute_ = source.photometric != PHOTOMETRIC_RGB ||
               (source.compression != COMPRESSION_NONE && planar_ == PLANARCONFIG_SEPARATE);
  if (rgbaRoute_) {
    const std::int64_t pixels = std::int64_t{columns_} * rowsPerStrip_;
    if (pixels * 4 > kMaxBuffer) {
      ready_ = false;
      return;
    }
    try {
      raster_.assign(static_cast<std::size_t>(pixels), 0);
    } catch (const std::bad_alloc&) {
      ready_ = false;
      return;
    }
  }
  setRowBytes(std::int64_t{columns_} * 4);
}

void TiffEncodedRowIterator32Bit::produce(std::uint8_t* out) {
  if (!rgbaRoute_) {
    TiffStripRowIterator::produce(out);
    return;
  }
  const std::int64_t strip = row_ / rowsPerStrip_;
  const std::int64_t first = strip * rowsPerStrip_;
  // One strip's raster is kept and serves all its rows. TIFFReadRGBAStrip must be given the first
  // row of a strip, hence first and not row_.
  if (strip != rasterStrip_) {
    rasterStrip_ = strip;
    std::fill(raster_.begin(), raster_.end(), 0);
    if (!TIFFReadRGBAStrip(tif_, static_cast<std::uint32_t>(first), raster_.data()))
      std::fill(raster_.begin(), raster_.end(), 0);
  }
  // The raster's origin is its lower-left corner.
  const std::int64_t n = std::min<std::int64_t>(rowsPerStrip_, rows_ - first);
  // Rows are counted from the bottom, and a short last strip has fewer of them. With 100 rows in
  // strips of 32, row 97 is row 1 of a 4-row strip and is found in raster row 4 - 1 - 1 = 2.
  const std::int64_t r = row_ - first;
  rgbaPixelsOf(raster_.data() + (n - 1 - r) * columns_, columns_, out);
}

TiffRowIterator1Bit::TiffRowIterator1Bit(const TiffIteratorSource& source)
    : TiffStripRowIterator(source, TiffPixelConverter::Bits1, 0,
                           bitonalRowsPerStrip(source.tif, source.rows)) {
  // 1-bit rows are delivered with 0 as white, the opposite of the 8-bit rows, so here the files
  // that are not min-is-white are complemented.
  invert_ = !minIsWhite_;
  if (ready_) setRowBytes(TIFFVStripSize64(tif_, 1));
}

// ---- CCITT ----

TiffCCITTStream::TiffCCITTStream(const std::uint8_t* strip, std::int64_t length)
    : strip_(strip), length_(std::max<std::int64_t>(0, length)) {}

TiffCCITTStream::~TiffCCITTStream() { close(); }

// Copies at most what is left of the strip; at its end, or while closed, the count is 0. The
// stream borrows the strip's bytes, so their buffer must outlive it.
void TiffCCITTStream::read(int bytes, void* destination, int* delivered) {
  int count = 0;
  if (open_ && bytes > 0 && destination) {
    count = static_cast<int>(std::min<std::int64_t>(bytes, remaining_));
    std::memcpy(destination, strip_ + cursor_, static_cast<std::size_t>(count));
    cursor_ += count;
    remaining_ -= count;
  }
  if (delivered) *delivered = count;
}

bool TiffCCITTStream::write(int, const void*) { return false; }

// Opens for reading alone, and not over an empty strip. A stream that is already open keeps its
// position and still answers true.
bool TiffCCITTStream::open(int mode) {
  if (mode == Oxel::DataStreamModeRead && !open_ && strip_ && length_ > 0) {
    rewind();
    open_ = true;
  }
  return open_;
}

bool TiffCCITTStream::rewind() {
  cursor_ = 0;
  remaining_ = length_;
  return true;
}

void TiffCCITTStream::close() { open_ = false; }

TiffRowIterator1BitCCITT::TiffRowIterator1BitCCITT(const TiffIteratorSource& source)
    : TiffRowIterator(source) {
  if (!ready_) return;
  rowsPerStrip_ = bitonalRowsPerStrip(tif_, rows_);
  setRowBytes((std::int64_t{columns_} + 7) / 8);
  // setRowBytes may have cleared ready_, so it is tested a second time before the decoder is set
  // up.
  if (!ready_) return;
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;
  TiffTags::fillOrder(tif_, fillOrder);
  // The strips are read raw, with the bits in the order the file stores them, so the decoder has
  // to be told which end of a byte comes first.
  const int bitOrder = fillOrder == FILLORDER_LSB2MSB ? 0 : 1;
  int mode = 0;
  int options = 0;
  switch (source.compression) {
    case COMPRESSION_CCITTRLE: options = 0x1110; break;
    case COMPRESSION_CCITTRLEW: options = 0x100; break;
    case COMPRESSION_CCITTFAX3: {
      std::uint32_t t4 = 0;
      TiffTags::u32(tif_, TIFFTAG_GROUP3OPTIONS, t4, true);
      // Group 3 data can be coded in one or two dimensions, and only the options tag tells which.
      mode = (t4 & GROUP3OPT_2DENCODING) ? 2 : 1;
      break;
    }
    // createTiffRowIterator sends just the four fax compressions here, so this branch means Group
    // 4.
    default: mode = 3; break;
  }
  decoder_.reset(createCCITTDecoder());
  decoder_->init(mode, bitOrder, options, columns_);
  strip_ = 0;
  loadStrip();
}

TiffRowIterator1BitCCITT::~TiffRowIterator1BitCCITT() {
  stream_.reset();
  decoder_.reset();
}

// Makes strip_ the decoder's input. loaded_ turns true after the last step has succeeded, so an
// early return leaves a strip whose rows are blank. The stream is dropped before raw_ is cleared
// because it points into that buffer.
void TiffRowIterator1BitCCITT::loadStrip() {
  loaded_ = false;
  rowInStrip_ = 0;
  stream_.reset();
  raw_.clear();
  if (strip_ >= TIFFNumberOfStrips(tif_)) return;
  std::int64_t size = TIFFRawStripSize64(tif_, strip_);
  // Never more than the file holds after the strip's offset.
  struct stat info {};
  const int fd = TIFFFileno(tif_);
  if (fd >= 0 && fstat(fd, &info) == 0) {
    // A byte count from a damaged tag would otherwise decide the allocation. With a file of 4000
    // bytes, an offset of 1000 and a stated size of 5000, 3000 bytes are read.
    const std::int64_t offset = static_cast<std::int64_t>(TIFFGetStrileOffset(tif_, strip_));
    if (offset < info.st_size) size = std::min<std::int64_t>(size, info.st_size - offset);
  }
  if (size <= 0 || size > kMaxBuffer || !allocate(raw_, size)) return;
  const tmsize_t got = TIFFReadRawStrip(tif_, strip_, raw_.data(), size);
  if (got <= 0) return;
  // The read may return less than was asked for, so the stream ends at the bytes really received
  // and not at the buffer's end.
  stream_ = std::make_unique<TiffCCITTStream>(raw_.data(), got);
  if (!stream_->open(Oxel::DataStreamModeRead)) return;
  // Strips are coded independently of each other, so the decoder starts afresh on each one.
  decoder_->start(stream_.get());
  loaded_ = true;
}

// Decodes the next row in sequence and does not look at row_: a fax row can be found only by
// decoding those before it. Rows must therefore be read once each and in order; calling nextRow
// without readRow does not move the decoder.
void TiffRowIterator1BitCCITT::produce(std::uint8_t* out) {
  if (rowInStrip_ >= rowsPerStrip_) {
    ++strip_;
    loadStrip();
  }
  if (loaded_) {
    decoder_->decodeRow(out, rowBytes_);
    ++rowInStrip_;
  } else {
    // Rows of an unreadable strip are counted as well, so that the following strip begins at its
    // proper image row.
    ++rowInStrip_;
  }
  invertWhen(!minIsWhite_, out);
}

// ---- scanlines ----

TiffScanlineRowIterator::TiffScanlineRowIterator(const TiffIteratorSource& source,
                                                 TiffPixelConverter::Kind kind, int band)
    : TiffRowIterator(source) {
  if (!ready_) return;
  setupConverter(kind, band);
  if (planar_ == PLANARCONFIG_SEPARATE && kind == TiffPixelConverter::Samples)
    sample_ = static_cast<std::uint16_t>(band);
  if (!allocate(work_, scanlineSize_)) ready_ = false;
}

// Rows are best requested in ascending order: within a compressed strip, libtiff can skip ahead
// only if the codec supports seeking.
void TiffScanlineRowIterator::produce(std::uint8_t* out) {
  std::fill(work_.begin(), work_.end(), 0);
  if (TIFFReadScanline(tif_, work_.data(), static_cast<std::uint32_t>(row_), sample_) < 0)
    std::fill(work_.begin(), work_.end(), 0);
  converter_.convert(work_.data(), scanlineSize_, 0, columns_, out);
  invertWhen(invert_, out);
}

TiffRowIteratorMonoBinary::TiffRowIteratorMonoBinary(const TiffIteratorSource& source)
    : TiffScanlineRowIterator(source, TiffPixelConverter::Bits1, 0) {
  invert_ = !minIsWhite_;
  // Always at least the packed size: 17 columns give 3 bytes, and 16 columns also give 3, one more
  // than their pixels fill.
  setRowBytes(std::int64_t{columns_} / 8 + 1);
}

TiffRowIteratorMono8bit::TiffRowIteratorMono8bit(const TiffIteratorSource& source, int band)
    : TiffScanlineRowIterator(source, TiffPixelConverter::Samples, band) {
  invert_ = minIsWhite_;
  setRowBytes(columns_);
}

TiffRowIterator_2n4_8Bit::TiffRowIterator_2n4_8Bit(const TiffIteratorSource& source)
    : TiffScanlineRowIterator(source, TiffPixelConverter::Bits2n4, 0) {
  // The complement is applied after the values were widened to 8 bits: a 2-bit 1 becomes 85 and
  // then 170. A palette directory is not min-is-white, so its indices are not complemented.
  invert_ = minIsWhite_;
  setRowBytes(columns_);
}

TiffRowIteratorMonoRgb::TiffRowIteratorMonoRgb(const TiffIteratorSource& source)
    : TiffScanlineRowIterator(source, TiffPixelConverter::Rgba, 0) {
  if (!ready_) return;
  // Separate planes are first interleaved into gathered_, and the converter is then set for that
  // layout instead of the file's. At most four planes are used; with fewer than four there is no
  // alpha to pick, so pick is -1 and pixels become opaque.
  if (planar_ == PLANARCONFIG_SEPARATE) {
    const int count = std::min<int>(samplesPerPixel_, 4);
    converter_.stride = count;
    converter_.copyFour = count == 4;
    converter_.pick = -1;
    if (!allocate(gathered_, std::int64_t{columns_} * count)) ready_ = false;
  }
  setRowBytes(std::int64_t{columns_} * 4);
}

void TiffRowIteratorMonoRgb::produce(std::uint8_t* out) {
  if (planar_ != PLANARCONFIG_SEPARATE) {
    TiffScanlineRowIterator::produce(out);
    return;
  }
  // work_ serves as the scratch buffer for one plane at a time here.
  gatherPlanes(tif_, row_, converter_.stride, scanlineSize_, columns_, work_, gathered_);
  converter_.convert(gathered_.data(), static_cast<std::int64_t>(gathered_.size()), 0, columns_,
                     out);
}

// ---- tiles ----

TiffTileBandRowIterator::TiffTileBandRowIterator(const TiffIteratorSource& source,
                                                 TiffPixelConverter::Kind kind, int band)
    : TiffRowIterator(source) {
  if (!ready_) return;
  setupConverter(kind, band);
  if (planar_ == PLANARCONFIG_SEPARATE && kind == TiffPixelConverter::Samples)
    sample_ = static_cast<std::uint16_t>(band);
  TiffTags::tileWidth(tif_, tileWidth_);
  TiffTags::tileLength(tif_, tileLength_);
  // 1-bit tiles are joined by copying whole bytes, which works only if each tile begins on a byte
  // boundary of the row.
  if (tileWidth_ == 0 || tileLength_ == 0 ||
      (kind == TiffPixelConverter::Bits1 && tileWidth_ % 8 != 0)) {
    ready_ = false;
    return;
  }
  // Rounds up, in 64 bits so that the sum cannot wrap: 1000 columns in tiles of 256 need 4 tiles.
  tilesAcross_ = static_cast<std::uint32_t>((std::uint64_t{static_cast<std::uint32_t>(columns_)} +
                                             tileWidth_ - 1) / tileWidth_);
  tileBytes_ = TIFFTileSize64(tif_);
  tileRowBytes_ = TIFFTileRowSize64(tif_);
  // Dividing the cap by the tile count avoids overflow in the product. Compressed RGBA data gets
  // no work_ buffer, since its reader decodes into rasters of its own.
  if (tileBytes_ <= 0 || tileRowBytes_ <= 0 || tileBytes_ > kMaxBuffer / tilesAcross_ ||
      (kind != TiffPixelConverter::Rgba || source.compression == COMPRESSION_NONE
           ? !allocate(work_, tileBytes_ * tilesAcross_)
           : false)) {
    ready_ = false;
    return;
  }
}

// Decodes one row of tiles, each into its own slot of tileBytes_. firstRow is an image row,
// because TIFFComputeTile expects pixel coordinates. A tile that fails blanks just its own slot.
void TiffTileBandRowIterator::loadBand(std::uint32_t firstRow) {
  std::fill(work_.begin(), work_.end(), 0);
  for (std::uint32_t i = 0; i < tilesAcross_; ++i) {
    std::uint8_t* tile = work_.data() + std::int64_t{i} * tileBytes_;
    const std::uint32_t number = TIFFComputeTile(tif_, i * tileWidth_, firstRow, 0, sample_);
    if (number >= TIFFNumberOfTiles(tif_) ||
        TIFFReadEncodedTile(tif_, number, tile, tileBytes_) < 0)
      std::memset(tile, 0, static_cast<std::size_t>(tileBytes_));
  }
}

void TiffTileBandRowIterator::produce(std::uint8_t* out) {
  if (work_.empty()) return;
  const std::int64_t band = row_ / tileLength_;
  if (band != loadedBand_) {
    loadedBand_ = band;
    loadBand(static_cast<std::uint32_t>(band * tileLength_));
  }
  // For tiles of 256 x 256 and 600 columns, row 300 is row 44 of tile row 1. The third tile starts
  // at x = 512 and supplies the remaining 88 pixels; its padding on the right is dropped.
  const std::int64_t y = row_ % tileLength_;
  for (std::uint32_t i = 0; i < tilesAcross_; ++i) {
    const std::int64_t x = std::int64_t{i} * tileWidth_;
    const std::int64_t pixels = std::min<std::int64_t>(tileWidth_, columns_ - x);
    const std::int64_t offset = converter_.outputBytes(x);
    // Keeps the output inside the row buffer whose length the derived class has set.
    if (offset + converter_.outputBytes(pixels) > rowBytes_) break;
    const std::uint8_t* tile = work_.data() + std::int64_t{i} * tileBytes_;
    converter_.convert(tile + y * tileRowBytes_, tileBytes_ - y * tileRowBytes_, 0, pixels,
                       out + offset);
  }
  invertWhen(invert_, out);
}

TiffTileRowIterator1Bit::TiffTileRowIterator1Bit(const TiffIteratorSource& source)
    : TiffTileBandRowIterator(source, TiffPixelConverter::Bits1, 0) {
  invert_ = !minIsWhite_;
  if (ready_) setRowBytes(std::int64_t{columns_} / 8 + 1);
}

TiffTileRowIterator_2n4_8Bit::TiffTileRowIterator_2n4_8Bit(const TiffIteratorSource& source)
    : TiffTileBandRowIterator(source, TiffPixelConverter::Bits2n4, 0) {
  invert_ = minIsWhite_;
  if (ready_) setRowBytes(columns_);
}

TiffTileRowIterator_8_8Bit::TiffTileRowIterator_8_8Bit(const TiffIteratorSource& source,
                                                       int band)
    : TiffTileBandRowIterator(source, TiffPixelConverter::Samples, band) {
  invert_ = minIsWhite_;
  if (ready_) setRowBytes(columns_);
}

TiffTileRowIterator32Bit::TiffTileRowIterator32Bit(const TiffIteratorSource& source)
    : TiffTileBandRowIterator(source, TiffPixelConverter::Rgba, 0) {
  if (ready_) setRowBytes(std::int64_t{columns_} * 4);
}

TiffEncodedTileRowIterator32Bit::TiffEncodedTileRowIterator32Bit(
    const TiffIteratorSource& source)
    : TiffTileBandRowIterator(source, TiffPixelConverter::Rgba, 0) {
  if (!ready_) return;
  const std::int64_t pixels = std::int64_t{tileWidth_} * tileLength_;
  // A raster pixel takes 4 bytes, hence the division by 4. All the tiles across the image are held
  // at once, so they share the cap.
  if (pixels > kMaxBuffer / 4 / tilesAcross_) {
    ready_ = false;
    return;
  }
  try {
    rasters_.assign(static_cast<std::size_t>(pixels * tilesAcross_), 0);
  } catch (const std::bad_alloc&) {
    ready_ = false;
    return;
  }
  setRowBytes(std::int64_t{columns_} * 4);
}

// TIFFReadRGBATile wants the coordinates of a tile's corner, so column and row are multiples of
// the tile's size.
void TiffEncodedTileRowIterator32Bit::loadBand(std::uint32_t firstRow) {
  std::fill(rasters_.begin(), rasters_.end(), 0);
  const std::int64_t pixels = std::int64_t{tileWidth_} * tileLength_;
  for (std::uint32_t i = 0; i < tilesAcross_; ++i) {
    std::uint32_t* raster = rasters_.data() + i * pixels;
    if (!TIFFReadRGBATile(tif_, i * tileWidth_, firstRow, raster))
      std::fill(raster, raster + pixels, 0);
  }
}

void TiffEncodedTileRowIterator32Bit::produce(std::uint8_t* out) {
  // With tiles 256 rows long, image row 300 is row 44 of tile row 1 and is taken from raster row
  // 255 - 44 = 211.
  const std::int64_t band = row_ / tileLength_;
  if (band != loadedBand_) {
    loadedBand_ = band;
    loadBand(static_cast<std::uint32_t>(band * tileLength_));
  }
  // A tile raster's origin is its lower-left corner; a partial bottom tile
  // keeps its image rows at the bottom of the raster as well.
  const std::int64_t y = tileLength_ - 1 - row_ % tileLength_;
  const std::int64_t pixels = std::int64_t{tileWidth_} * tileLength_;
  for (std::uint32_t i = 0; i < tilesAcross_; ++i) {
    const std::int64_t x = std::int64_t{i} * tileWidth_;
    const std::int64_t count = std::min<std::int64_t>(tileWidth_, columns_ - x);
    rgbaPixelsOf(rasters_.data() + i * pixels + y * tileWidth_, count, out + 4 * x);
  }
}

// ---- sub-regions ----

TiffRowIteratorUC::TiffRowIteratorUC(const TiffIteratorSource& source,
                                     TiffPixelConverter::Kind kind, int band)
    : tif_(source.tif), source_(source), rows_(source.rows), columns_(source.columns) {
  if (!tif_ || !selectTiffDirectory(tif_, source.directory) || rows_ <= 0 || columns_ <= 0) {
    ready_ = false;
    return;
  }
  bool minIsWhite = false;
  readDirectoryTags(tif_, samplesPerPixel_, bitsPerSample_, planar_, extraCount_, extraTypes_,
                    minIsWhite);
  minIsWhite_ = minIsWhite;
  setupPixelConverter(converter_, kind, source, band, samplesPerPixel_, bitsPerSample_, planar_,
                      extraTypes_);
  if (planar_ == PLANARCONFIG_SEPARATE && kind == TiffPixelConverter::Samples)
    sample_ = static_cast<std::uint16_t>(band);
  scanlineSize_ = TIFFScanlineSize64(tif_);
  // libtiff reads separate planes one at a time, so an RGBA row needs its planes interleaved
  // before conversion.
  gather_ = kind == TiffPixelConverter::Rgba && planar_ == PLANARCONFIG_SEPARATE &&
            samplesPerPixel_ > 2;
  if (gather_) {
    const int count = std::min<int>(samplesPerPixel_, 4);
    converter_.stride = count;
    converter_.copyFour = count == 4;
    converter_.pick = -1;
  }
  // Room for up to four interleaved planes. The factor is fixed at 4, so with three planes part of
  // the buffer stays unused.
  const std::int64_t scanBytes = gather_ ? std::max(scanlineSize_, std::int64_t{columns_}) * 4
                                         : scanlineSize_;
  const std::int64_t full = kind == TiffPixelConverter::Bits1 ? std::int64_t{columns_} / 8 + 1
                                                              : converter_.outputBytes(columns_);
  if (scanlineSize_ <= 0 || scanBytes > kMaxBuffer || full > kMaxBuffer) {
    ready_ = false;
    return;
  }
  try {
    scanline_.assign(static_cast<std::size_t>(scanBytes), 0);
    if (gather_) plane_.assign(static_cast<std::size_t>(scanlineSize_), 0);
    out_.assign(static_cast<std::size_t>(full), 0);
  } catch (const std::bad_alloc&) {
    ready_ = false;
    return;
  }
  rowBytes_ = static_cast<int>(full);
  // During this constructor computeWindow is the base version, even for a derived reader with a
  // version of its own.
  setFullRegion();
}

TiffRowIteratorUC::~TiffRowIteratorUC() = default;

int TiffRowIteratorUC::getRowBytes() { return rowBytes_; }

// Turns the column bounds, both inclusive, into a byte offset and length in the output format. It
// has to run again whenever the bounds change.
void TiffRowIteratorUC::computeWindow() {
  windowOffset_ = converter_.outputBytes(firstColumn_);
  windowBytes_ = converter_.outputBytes(lastColumn_ - firstColumn_ + 1);
}

void TiffRowIteratorUC::readScanline() {
  if (gather_) {
    gatherPlanes(tif_, row_, converter_.stride, scanlineSize_, columns_, plane_, scanline_);
    return;
  }
  std::fill(scanline_.begin(), scanline_.end(), 0);
  if (TIFFReadScanline(tif_, scanline_.data(), static_cast<std::uint32_t>(row_), sample_) < 0)
    std::fill(scanline_.begin(), scanline_.end(), 0);
}

void TiffRowIteratorUC::readRow(Oxel::DataBuffer& row) {
  if (!ready_ || windowBytes_ <= 0) return;
  std::fill(out_.begin(), out_.end(), 0);
  // Rows outside the region are delivered as zeros without touching the file.
  if (row_ >= firstRow_ && row_ <= lastRow_) {
    readScanline();
    const std::int64_t scanBytes = static_cast<std::int64_t>(scanline_.size());
    // Packed bits are taken by whole bytes, so the delivered row begins with the byte that holds
    // the first column. For a first column of 10, bit 0 of the row is column 8.
    if (converter_.kind == TiffPixelConverter::Bits1)
      converter_.convert(scanline_.data(), std::min(scanBytes, scanlineSize_), windowOffset_ * 8,
                         windowBytes_ * 8, out_.data());
    else
      converter_.convert(scanline_.data(), scanBytes, firstColumn_,
                         lastColumn_ - firstColumn_ + 1, out_.data());
    if (invert_) invertBytes(out_.data(), windowBytes_);
  }
  std::uint8_t* data = row.getData();
  if (!data) return;
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::int64_t>(windowBytes_, std::max(0, row.getSize())));
  std::memcpy(data, out_.data(), n);
}

bool TiffRowIteratorUC::nextRow() {
  ++row_;
  return true;
}

int TiffRowIteratorUC::getNumRows() { return lastRow_ - firstRow_ + 1; }

int TiffRowIteratorUC::getNumColumns() { return lastColumn_ - firstColumn_ + 1; }

// Must be called after the region has been changed: setRegionStart and setRegionEnd store the
// bounds but leave the byte window as it was.
void TiffRowIteratorUC::start() {
  row_ = firstRow_;
  computeWindow();
}

void TiffRowIteratorUC::finish() {}

void TiffRowIteratorUC::setFullRegion() {
  firstRow_ = 0;
  firstColumn_ = 0;
  lastRow_ = std::max(0, rows_ - 1);
  lastColumn_ = std::max(0, columns_ - 1);
  computeWindow();
}

// Positions outside the image are moved to its edge: in an image of 100 rows, row 150 becomes 99
// and row -5 becomes 0.
void TiffRowIteratorUC::setRegionStart(int row, int column) {
  firstRow_ = std::clamp(row, 0, std::max(0, rows_ - 1));
  firstColumn_ = std::clamp(column, 0, std::max(0, columns_ - 1));
}

void TiffRowIteratorUC::getRegionStart(int& row, int& column) {
  row = firstRow_;
  column = firstColumn_;
}

void TiffRowIteratorUC::setRegionEnd(int row, int column) {
  lastRow_ = std::clamp(row, 0, std::max(0, rows_ - 1));
  lastColumn_ = std::clamp(column, 0, std::max(0, columns_ - 1));
}

void TiffRowIteratorUC::getRegionEnd(int& row, int& column) {
  row = lastRow_;
  column = lastColumn_;
}

TiffRowIteratorUC1Bit::TiffRowIteratorUC1Bit(const TiffIteratorSource& source)
    : TiffRowIteratorUC(source, TiffPixelConverter::Bits1, 0) {
  invert_ = !minIsWhite_;
  // The base constructor has used its own window calculation, so the 1-bit version is applied
  // here.
  computeWindow();
}

void TiffRowIteratorUC1Bit::computeWindow() {
  windowOffset_ = firstColumn_ / 8;
  // Columns 10 to 49 start at byte 1 and give 40 / 8 + 1 = 6 bytes, which hold columns 8 to 55.
  // The next line keeps the window inside the row buffer.
  windowBytes_ = (lastColumn_ - firstColumn_ + 1) / 8 + 1;
  if (windowOffset_ + windowBytes_ > rowBytes_) windowBytes_ = rowBytes_ - windowOffset_;
}

TiffRowIteratorUC8Bit::TiffRowIteratorUC8Bit(const TiffIteratorSource& source, int band)
    : TiffRowIteratorUC(source, TiffPixelConverter::Samples, band) {
  invert_ = minIsWhite_;
}

TiffRowIteratorUC16Bit::TiffRowIteratorUC16Bit(const TiffIteratorSource& source, int band)
    : TiffRowIteratorUC(source, TiffPixelConverter::Samples, band) {}

TiffRowIteratorUC32Bit::TiffRowIteratorUC32Bit(const TiffIteratorSource& source)
    : TiffRowIteratorUC(source, TiffPixelConverter::Rgba, 0) {}

TiffRowIteratorUC32BitFloat::TiffRowIteratorUC32BitFloat(const TiffIteratorSource& source)
    : TiffRowIteratorUC(source, TiffPixelConverter::Samples, 0) {}

// ---- selection ----

namespace {

// Builds a reader and hands it over, owned by the caller. Both lack of memory and a constructor
// that cleared ready_ end in null, so a reader that is returned can be used at once.
template <class T, class... Args>
Oxel::RowIteratorInterface* ready(Args&&... args) {
  T* iterator = nullptr;
  try {
    iterator = new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!iterator->isReady()) {
    delete iterator;
    return nullptr;
  }
  return iterator;
}

// Tests by a trial allocation whether a whole decoded strip can be held, and frees it straight
// away. If not, the caller falls back to readers that decode row by row and need far less memory
// for pixels.
bool wholeBitonalStripFits(const TiffIteratorSource& s) {
  std::uint32_t rps = 0;
  if (!TiffTags::rowsPerStrip(s.tif, rps, true)) rps = static_cast<std::uint32_t>(s.rows);
  const std::int64_t bytes = TIFFVStripSize64(s.tif, rps);
  if (bytes <= 0 || bytes > kMaxBuffer) return false;
  void* trial = _TIFFmalloc(bytes);
  if (!trial) return false;
  _TIFFfree(trial);
  return true;
}

}  // namespace

Oxel::RowIteratorInterface* createTiffRowIterator(const TiffIteratorSource& s) {
  // The directory is selected before a reader is chosen, because the strip helpers and the planar
  // lookup below read tags of the current directory.
  if (!s.tif || !selectTiffDirectory(s.tif, s.directory)) return nullptr;
  const bool fax = s.compression == COMPRESSION_CCITTRLE || s.compression == COMPRESSION_CCITTFAX3 ||
                   s.compression == COMPRESSION_CCITTFAX4 || s.compression == COMPRESSION_CCITTRLEW;
  const bool plain = s.compression == COMPRESSION_NONE;
  switch (s.dataType) {
    case DataType1Bit:
      // The order of the tests matters. Tiled data comes first, as the readers after it work on
      // strips or scanlines. Uncompressed data goes to the reader that supports regions, and fax
      // data is decoded row by row on request or when its strip is too large to hold whole.
      if (s.tiled) return ready<TiffTileRowIterator1Bit>(s);
      if (plain) return ready<TiffRowIteratorUC1Bit>(s);
      if (s.scanline && fax) return ready<TiffRowIterator1BitCCITT>(s);
      if (wholeBitonalStripFits(s)) return ready<TiffRowIterator1Bit>(s);
      if (fax) return ready<TiffRowIterator1BitCCITT>(s);
      return ready<TiffRowIteratorMonoBinary>(s);
    case DataType8Bit:
      // 2-bit and 4-bit data is tested before the general cases, since their sample reader copies
      // whole bytes and would not unpack the pixels.
      if ((s.bits == 2 || s.bits == 4) && s.tiled) return ready<TiffTileRowIterator_2n4_8Bit>(s);
      if (s.bits == 2 || s.bits == 4) return ready<TiffRowIterator_2n4_8Bit>(s);
      if (s.tiled) return ready<TiffTileRowIterator_8_8Bit>(s, s.band);
      if (s.scanline) return ready<TiffRowIteratorMono8bit>(s, s.band);
      if (plain) return ready<TiffRowIteratorUC8Bit>(s, s.band);
      return ready<TiffEncodedRowIterator_8_8Bit>(s, s.band);
    case DataType16Bit:
      // Tiled 16-bit data has no row reader, and the caller gets null.
      if (s.tiled) return nullptr;
      if (plain) return ready<TiffRowIteratorUC16Bit>(s, s.band);
      return ready<TiffEncodedRowIterator_16_16Bit>(s, s.band);
    case DataType32Bit: {
      // The 32-bit type stands for both single numeric samples and RGBA pixels. The file's sample
      // format separates them: float and signed integer are numeric, the rest is read as colour.
      const bool numeric = s.fileSampleFormat == SAMPLEFORMAT_IEEEFP ||
                           s.fileSampleFormat == SAMPLEFORMAT_INT;
      const bool rgb = s.photometric == PHOTOMETRIC_RGB;
      if (numeric) {
        if (s.tiled) return nullptr;
        if (plain) return ready<TiffRowIteratorUC32BitFloat>(s);
        return ready<TiffEncodedRowIterator32BitFloat>(s);
      }
      if (s.tiled) {
        std::uint16_t planar = PLANARCONFIG_CONTIG;
        TiffTags::planarConfig(s.tif, planar);
        // Only uncompressed, contiguous RGB tiles are unpacked by the converter; other tiled
        // colour data goes through libtiff's RGBA conversion.
        if (rgb && plain && planar == PLANARCONFIG_CONTIG) return ready<TiffTileRowIterator32Bit>(s);
        return ready<TiffEncodedTileRowIterator32Bit>(s);
      }
      if (s.scanline) return ready<TiffRowIteratorMonoRgb>(s);
      if (rgb && plain) return ready<TiffRowIteratorUC32Bit>(s);
      return ready<TiffEncodedRowIterator32Bit>(s);
    }
    default:
      return nullptr;
  }
}
