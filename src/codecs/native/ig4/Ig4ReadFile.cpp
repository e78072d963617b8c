/*
 * Opens an IG4 file, hands out its single frame and decodes the rows strip by strip. The read file
 * creates the frame, which reads the layout once in its constructor; the frame then creates row
 * iterators from that layout and builds a new property set from the trailer at each request. Read
 * file, frame and iterator each open the file for themselves. In the iterator, start() and
 * nextRow() only move the row number, and readRow() does the decoding.
 */
#include "codecs/native/ig4/Ig4ReadFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/native/ig4/Ig4Properties.h"
#include "oxel/CodecStrings.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"

namespace {

// The properties of the file's trailer records, in trailer order: for a
// header record its correlation, density and foreground colour; for a
// raster-edit block its edits, whose records are read from file.
void addTrailerProperties(Platform::BinaryFile& file, const RasterTrailer& trailer,
                          Oxel::FormatCodecPropertySetIterator& set) {
  std::vector<RasterEditRecord> records;
  for (const RecordDirectoryEntry& e : trailer.entries) {
    if (e.recordKind == 2) {
      std::uint8_t bytes[RasterHeaderRecord::kBytes];
      // A header record that cannot be read in full is skipped, and the walk goes on with the next
      // entry.
      if (file.readAt(e.offset, bytes, sizeof bytes) != sizeof bytes) continue;
      const RasterHeaderRecord header = RasterHeaderRecord::decode(bytes);
      const RasterGeoreference& g = header.georeference;
      if (g.isFinite()) {
        const Ig4Correlation correlation(g);
        set.add(&correlation);
      }
      // A resolution that is 0, negative or not finite gives no density. With 0 the correlation
      // above can still be added, using a pixel size of 1.
      if (g.resolution > 0 && std::isfinite(g.resolution)) {
        const Ig4Density density(g.resolution);
        set.add(&density);
      }
      const Ig4ForegroundColor colour(static_cast<std::uint8_t>(g.foregroundIndex & 0xFF));
      set.add(&colour);
    } else if (e.recordKind == 5 && readRasterEditBlock(file, e, records)) {
      Ig4RasterEdits edits;
      for (const RasterEditRecord& record : records) {
        std::unique_ptr<Ig4RasterEdit> edit(makeIg4RasterEdit(record));
        // Records that yield no edit are left out; the edit set is added even if it stays empty.
        if (edit) edits.add(edit.get());
      }
      set.add(&edits);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

Ig4ReadFile::Ig4ReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {
  // A failure to open is not reported here; openFrame() then returns null.
  file_.openForReading(FormatStreamIo::pathOf(image_));
}

Ig4ReadFile::~Ig4ReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* Ig4ReadFile::getCodec() { return codec_; }
const Oxel::FileSpecifier* Ig4ReadFile::getFileSpecifier() { return &image_; }
int Ig4ReadFile::getFileCount() { return 1; }
Oxel::FileSpecifier Ig4ReadFile::getFileSpecifierAt(int) { return image_; }
int Ig4ReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* Ig4ReadFile::openFrame(int) {
  if (!file_.isOpen()) return nullptr;
  // The frame gets a copy of its own because both the read file and the frame delete their
  // correlations. The copy is released only once the frame exists, so a throwing constructor does
  // not leak it.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr);
  auto* frame = new Ig4ReadFileFrame(image_, correlations.get());
  correlations.release();
  return frame;
}

// ---------------------------------------------------------------------------

Ig4ReadFileFrame::Ig4ReadFileFrame(const Oxel::FileSpecifier& image,
                                   CorrelationPropertySetIterator* correlations)
    : image_(image), correlations_(correlations) {
  // If the file cannot be opened, the layout keeps its defaults: the size is 0 by 0 and
  // createRowIterator() returns null.
  if (!file_.openForReading(FormatStreamIo::pathOf(image_))) return;
  layout_ = Ig4Layout::read(file_);
  // The side files need the image size, so this has to follow the layout. It is skipped when the
  // walk stopped at an unreadable strip table.
  if (correlations_ && !layout_.walkStopped)
    Oxel::readExternalCorrelations(*correlations_, layout_.height, layout_.width, {});
}

Ig4ReadFileFrame::~Ig4ReadFileFrame() { delete correlations_; }

bool Ig4ReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }
int Ig4ReadFileFrame::getFrameIndex() { return 0; }
void Ig4ReadFileFrame::getSize(int& height, int& width) {
  height = layout_.height;
  width = layout_.width;
}
int Ig4ReadFileFrame::getDataModelType() { return 4; }
DataType Ig4ReadFileFrame::getDataType() { return DataType1Bit; }
int Ig4ReadFileFrame::getBitsPerPixel() { return 1; }
SampleFormat Ig4ReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }
PackedLayout Ig4ReadFileFrame::getPackedLayout() { return PackedLayoutNone; }
int Ig4ReadFileFrame::getOrientation() { return 0; }
int Ig4ReadFileFrame::getPaletteSize() { return 0; }
void Ig4ReadFileFrame::getPalette(int, std::uint8_t*) {}

Oxel::RowIteratorInterface* Ig4ReadFileFrame::createRowIterator() {
  if (!layout_.stripsUsable) return nullptr;
  return new Ig4RowIteratorUC_1_1(image_, layout_);
}

bool Ig4ReadFileFrame::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* Ig4ReadFileFrame::getProperties() {
  auto set = std::make_unique<Ig4PropertySetIterator>();
  // The trailer's properties go in before the side-file correlations, so a search for the first
  // match meets the file's own correlation first.
  if (layout_.haveTrailer) addTrailerProperties(file_, layout_.trailer, *set);
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* Ig4ReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  // The set is destroyed when this call returns, so the result has to be a clone and not a pointer
  // into the set.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return cloneFirstNamed(*set, name);
}

Oxel::FormatCodecPropertyInterface* Ig4ReadFileFrame::getProperty(int kind) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return cloneFirstOfKind(*set, kind);
}

// ---------------------------------------------------------------------------

Ig4RowIteratorUC_1_1::Ig4RowIteratorUC_1_1(const Oxel::FileSpecifier& image,
                                           const Ig4Layout& layout)
    : height_(layout.height),
      width_(layout.width),
      rowBytes_((layout.width + 7) / 8),
      rowsPerStrip_(layout.rowsPerStrip),
      stripSizes_(layout.stripSizes),
      stripOffsets_(layout.stripOffsets) {
  file_.openForReading(FormatStreamIo::pathOf(image));
  // Strip sizes lie within the file (the layout checked the offsets).
  const std::int64_t largest =
      stripSizes_.empty() ? 0 : *std::max_element(stripSizes_.begin(), stripSizes_.end());
  try {
    // One buffer, as large as the largest strip, serves all strips in turn.
    stripBuffer_.resize(static_cast<std::size_t>(largest));
    decoded_.resize(static_cast<std::size_t>(rowBytes_));
  } catch (const std::bad_alloc&) {
    Oxel::raise<Oxel::FormatCodecException>("Out of memory", 8);
  }
  decoder_.reset(createCCITTDecoder());
  decoder_->init(3, 0, 0, width_);
}

Ig4RowIteratorUC_1_1::~Ig4RowIteratorUC_1_1() = default;

// Rows fill whole bytes: a width of 1001 gives (1001 + 7) / 8 = 126.
int Ig4RowIteratorUC_1_1::getRowBytes() { return rowBytes_; }

void Ig4RowIteratorUC_1_1::startStrip(int strip) {
  // Until the strip is ready no row counts as decoded, so an exception below makes the next
  // request start over.
  decodedRow_ = -1;
  const std::size_t size = static_cast<std::size_t>(stripSizes_[strip]);
  const std::size_t got = file_.readAt(stripOffsets_[strip], stripBuffer_.data(), size);
  // Each strip starts against a white reference row.
  stripStream_ = std::make_unique<DecodeBlockStream>(stripBuffer_.data(), static_cast<int>(got));
  stripStream_->open(Oxel::DataStreamModeRead);
  decoder_->start(stripStream_.get());
  // The row before the strip's first counts as decoded: strip 2 with 100 rows per strip gives 199,
  // so readRow() goes on with row 200.
  decodedRow_ = strip * rowsPerStrip_ - 1;
}

void Ig4RowIteratorUC_1_1::readRow(Oxel::DataBuffer& row) {
  std::uint8_t* out = row.getData();
  if (out == nullptr || row.getSize() <= 0) return;
  const std::size_t n = static_cast<std::size_t>(std::min(row.getSize(), rowBytes_));
  // Rows outside the image come out as zero bytes without any decoding.
  if (row_ < 0 || row_ >= height_) {
    std::memset(out, 0, n);
    return;
  }
  // The layout checks guarantee at least one row per strip and enough strips for the height, so
  // the division is valid and the strip number lies within the table.
  const int strip = row_ / rowsPerStrip_;
  if (row_ != decodedRow_) {
    // Decoding only moves forward, so a step back or a change of strip starts the strip again.
    // With 100 rows per strip and row 120 decoded, a request for row 150 decodes 30 more rows,
    // while one for row 110 restarts strip 1 and decodes rows 100 to 110.
    if (decodedRow_ < 0 || decodedRow_ > row_ || decodedRow_ / rowsPerStrip_ != strip ||
        decodedRow_ < strip * rowsPerStrip_)
      startStrip(strip);
    try {
      // Skipped rows must be decoded too, since T.6 codes each row relative to the one above it.
      while (decodedRow_ < row_) {
        decoder_->decodeRow(decoded_.data(), rowBytes_);
        ++decodedRow_;
      }
    } catch (...) {
      decodedRow_ = -1;  // the strip starts again at the next request
      throw;
    }
  }
  std::memcpy(out, decoded_.data(), n);
}

// Returns true even past the last row, so callers have to count rows with getNumRows().
bool Ig4RowIteratorUC_1_1::nextRow() {
  ++row_;
  return true;
}

int Ig4RowIteratorUC_1_1::getNumRows() { return height_; }
int Ig4RowIteratorUC_1_1::getNumColumns() { return width_; }
// The decoder is left as it is; readRow() restarts strip 0 if row 0 is not the row last decoded.
void Ig4RowIteratorUC_1_1::start() { row_ = 0; }
void Ig4RowIteratorUC_1_1::finish() {}
