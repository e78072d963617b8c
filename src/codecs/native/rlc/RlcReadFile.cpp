/*
 * Reads RLC rasters and exposes them as frames, properties and 1-bit rows. RlcReadFile turns the
 * optional trailer into a frame list, and openFrame reads the size of the chosen file and builds
 * an RlcReadFileFrame. The frame returns to the main file's trailer for its properties, while its
 * row iterator opens the frame's own file and decodes rows strictly forward. rlcRasterWalks is a
 * separate, stricter check of the same row layout, used for identification.
 */
#include "codecs/native/rlc/RlcReadFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/native/georef/RasterTrailer.h"
#include "codecs/native/rlc/RlcProperties.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/RelatedFileResolver.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

namespace {

// The high byte comes first: bytes 0x01 0x02 give 258. The result is unsigned, so sizes, counts
// and pair values reach 65535.
std::uint16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

bool readRlcTrailer(Platform::BinaryFile& file, RasterTrailer& out) {
  return readRasterTrailer(file, RasterTrailer::kRlcFileKind, out);
}

bool readSize(Platform::BinaryFile& file, int& rows, int& columns) {
  std::uint8_t size[4];
  // rows and columns are written only after all four bytes arrived, so on failure the caller's
  // values stay as they were.
  if (file.readAt(0, size, 4) != 4) return false;
  rows = bigEndian16(size);
  columns = bigEndian16(size + 2);
  return true;
}

Oxel::FileSpecifier specifierOfName(const std::string& name) {
  // The length is size + 1 so that the terminating zero of c_str() is part of the buffer.
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(name.size() + 1), name.c_str(), StringEncoding8Bit),
      FileSpecifierPath);
}

void addGeoreference(Oxel::FormatCodecPropertySetIterator& set, const RasterGeoreference& g,
                     int rows, int columns) {
  // Correlation and density are judged separately: a georeference that is not finite can still
  // supply a density, and a missing resolution does not suppress the placement. A NaN resolution
  // already fails the > 0 comparison.
  if (g.isFinite()) {
    const RlcCorrelation correlation(g, rows, columns);
    set.add(&correlation);
  }
  if (g.resolution > 0 && std::isfinite(g.resolution)) {
    const RlcDensity density(g.resolution);
    set.add(&density);
  }
}

}  // namespace

bool rlcRasterWalks(FormatStreamIo& stream, std::int64_t fileSize) {
  std::uint8_t head[4];
  int got = 0;
  if (stream.seek(0, Oxel::DataStreamSeekBegin) != 0) return false;
  stream.read(4, head, &got);
  if (got != 4) return false;
  const std::int64_t rows = bigEndian16(head);
  const std::int64_t columns = bigEndian16(head + 2);
  // A cheap plausibility test before any row is read. Each row needs at least its 2-byte count,
  // and the upper bound allows columns + 1 words per row: 100 rows of 50 columns must lie between
  // 200 and 10200 bytes. The products are 64-bit because the largest sizes exceed 32 bits.
  if (rows < 1 || fileSize < 2 * rows || columns < 1 || fileSize > 2 * rows * (columns + 1))
    return false;
  std::vector<std::uint8_t> pairs;
  for (std::int64_t r = 0; r < rows; ++r) {
    std::uint8_t count[2];
    stream.read(2, count, &got);
    if (got != 2) return false;
    const int n = bigEndian16(count);
    // An empty row is normal in a taller raster, but a single-row file without runs carries too
    // little evidence to be accepted.
    if (n == 0 && rows == 1) return false;
    pairs.resize(4 * static_cast<std::size_t>(n));
    if (n > 0) {
      stream.read(4 * n, pairs.data(), &got);
      if (got != 4 * n) return false;
    }
    int previousEnd = 0;
    for (int i = 0; i < n; ++i) {
      const int start = bigEndian16(pairs.data() + 4 * i);
      const int end = bigEndian16(pairs.data() + 4 * i + 2);
      // Pairs must ascend without overlapping and stay within the row. With 10 columns, (2,5) then
      // (5,7) passes because touching is allowed, while (2,5) then (4,7) fails. The row iterator
      // is more lenient and clamps instead.
      if (start < previousEnd || start > columns || end < start || end > columns) return false;
      previousEnd = end;
    }
  }
  // The walk ends after the last row, so whatever follows the raster, such as a trailer, is not
  // examined here.
  return true;
}

// ---------------------------------------------------------------------------

RlcReadFile::RlcReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations, RelatedFileResolver* resolver)
    : codec_(codec), resolver_(resolver), image_(image), correlations_(correlations) {
  Platform::BinaryFile file;
  RasterTrailer trailer;
  // Without a readable trailer the file is a single frame with entry -1, which later makes
  // getProperties skip the directory lookup. A file that cannot be opened gets this frame too;
  // openFrame then returns null.
  if (!file.openForReading(FormatStreamIo::pathOf(image_)) || !readRlcTrailer(file, trailer)) {
    frames_.push_back({image_, -1});
    return;
  }
  // Frames follow directory order, and each keeps its directory index i rather than its frame
  // number, because entries of other kinds are skipped and the two can drift apart.
  for (int i = 0; i < static_cast<int>(trailer.entries.size()); ++i) {
    const RecordDirectoryEntry& e = trailer.entries[i];
    if (e.recordKind == 2) {
      frames_.push_back({image_, i});
    } else if (e.recordKind == 4) {
      std::uint8_t bytes[ImageReferenceRecord::kBytes];
      if (file.readAt(e.offset, bytes, sizeof bytes) != sizeof bytes) continue;
      const Oxel::FileSpecifier referenced = specifierOfName(ImageReferenceRecord::decode(bytes).name);
      // The name is tried as written first, and the resolver is asked only if that does not
      // identify as this format. When neither finds a file, the entry yields no frame and later
      // frames move up.
      if (codec_->identify(referenced, nullptr) == IdentifyResultThisFormat) {
        frames_.push_back({referenced, i});
      } else if (resolver_) {
        Oxel::FileSpecifier resolved;
        if (resolver_->resolveReferencedFile(codec_, image_, referenced, resolved))
          frames_.push_back({resolved, i});
      }
    }
  }
}

// Only the correlations are owned; the codec and resolver pointers are borrowed.
RlcReadFile::~RlcReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* RlcReadFile::getCodec() { return codec_; }
const Oxel::FileSpecifier* RlcReadFile::getFileSpecifier() { return &image_; }
// Files are counted per frame, so a main file with three kind 2 entries is listed three times.
int RlcReadFile::getFileCount() { return static_cast<int>(frames_.size()); }
Oxel::FileSpecifier RlcReadFile::getFileSpecifierAt(int index) {
  if (index < 0 || index >= static_cast<int>(frames_.size())) return Oxel::FileSpecifier();
  return frames_[index].file;
}
int RlcReadFile::getFrameCount() { return static_cast<int>(frames_.size()); }

Oxel::ReadImageFileFrameInterface* RlcReadFile::openFrame(int index) {
  if (index < 0 || index >= static_cast<int>(frames_.size())) return nullptr;
  // Frame 0 takes its pixels from the main file whichever entry produced it. The size is read from
  // the chosen file's own header, so referenced frames may differ in size.
  const Oxel::FileSpecifier& file = index == 0 ? image_ : frames_[index].file;
  Platform::BinaryFile handle;
  int rows = 0, columns = 0;
  if (!handle.openForReading(FormatStreamIo::pathOf(file)) || !readSize(handle, rows, columns))
    return nullptr;
  // Frame 0 gets its own copy of the correlations, so that it may outlive this file.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      index == 0 && correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr);
  auto* frame = new RlcReadFileFrame(image_, file, index, frames_[index].entry, rows, columns,
                                     correlations.get());
  // Ownership passes only once the frame exists. If its construction throws, the frame's
  // destructor does not run and the unique_ptr still deletes the copy.
  correlations.release();
  return frame;
}

// ---------------------------------------------------------------------------

RlcReadFileFrame::RlcReadFileFrame(const Oxel::FileSpecifier& image,
                                   const Oxel::FileSpecifier& frameFile, int frameNumber, int entry,
                                   int rows, int columns,
                                   CorrelationPropertySetIterator* correlations)
    : image_(image),
      frameFile_(frameFile),
      frameNumber_(frameNumber),
      entry_(entry),
      rows_(rows),
      columns_(columns),
      correlations_(correlations) {
  // Needs rows_ and columns_ already set. It runs once here, and getProperties later picks out the
  // valid results.
  if (correlations_) Oxel::readExternalCorrelations(*correlations_, rows_, columns_, {});
}

RlcReadFileFrame::~RlcReadFileFrame() { delete correlations_; }

bool RlcReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }
int RlcReadFileFrame::getFrameIndex() { return frameNumber_; }
void RlcReadFileFrame::getSize(int& height, int& width) {
  height = rows_;
  width = columns_;
}
int RlcReadFileFrame::getDataModelType() { return 4; }
DataType RlcReadFileFrame::getDataType() { return DataType1Bit; }
int RlcReadFileFrame::getBitsPerPixel() { return 1; }
SampleFormat RlcReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }
PackedLayout RlcReadFileFrame::getPackedLayout() { return PackedLayoutNone; }
int RlcReadFileFrame::getOrientation() { return 0; }
int RlcReadFileFrame::getPaletteSize() { return 0; }
void RlcReadFileFrame::getPalette(int, std::uint8_t*) {}

Oxel::RowIteratorInterface* RlcReadFileFrame::createRowIterator() {
  // A zero-sized raster has no rows to iterate, so callers must expect null. Otherwise every call
  // creates an independent iterator that the caller owns.
  if (rows_ < 1 || columns_ < 1) return nullptr;
  return new RlcRowIteratorUC_1_1(frameFile_, rows_, columns_);
}

bool RlcReadFileFrame::isTiled(int, int) { return false; }

// Rebuilds the set on every call by reading the trailer again, always from the main file: a
// referenced frame's placement is stored there and not in the file it names. A failed read drops
// the properties that depend on it, and the caller still receives a set, which it owns.
Oxel::FormatCodecPropertySetIterator* RlcReadFileFrame::getProperties() {
  auto set = std::make_unique<RlcPropertySetIterator>();
  Platform::BinaryFile file;
  RasterTrailer trailer;
  int rows = 0, columns = 0;
  if (file.openForReading(FormatStreamIo::pathOf(image_)) && readSize(file, rows, columns) &&
      readRlcTrailer(file, trailer)) {
    if (entry_ >= 0 && entry_ < static_cast<int>(trailer.entries.size())) {
      const RecordDirectoryEntry& e = trailer.entries[entry_];
      if (e.recordKind == 2) {
        std::uint8_t bytes[RasterHeaderRecord::kBytes];
        if (file.readAt(e.offset, bytes, sizeof bytes) == sizeof bytes) {
          const RasterHeaderRecord header = RasterHeaderRecord::decode(bytes);
          // A kind 2 record carries its own rows and columns, and these are used for the quarter
          // turns instead of the file header's size.
          addGeoreference(*set, header.georeference, header.rows, header.columns);
          const RlcForegroundColor colour(static_cast<std::uint8_t>(header.georeference.foregroundIndex));
          set->add(&colour);
        }
      } else if (e.recordKind == 4) {
        std::uint8_t bytes[ImageReferenceRecord::kBytes];
        if (file.readAt(e.offset, bytes, sizeof bytes) == sizeof bytes) {
          const ImageReferenceRecord reference = ImageReferenceRecord::decode(bytes);
          // The quarter-turn shifts use the main file's size.
          addGeoreference(*set, reference.georeference, rows, columns);
          const RlcImageReference name(reference.name);
          set->add(&name);
          const RlcForegroundColor colour(
              static_cast<std::uint8_t>(reference.georeference.foregroundIndex));
          set->add(&colour);
        }
      }
    }
    // Edits belong to the file as a whole, so only frame 0 reports them, as one RlcRasterEdits per
    // readable kind 5 entry. Records for which the factory returns null are left out of it.
    if (frameNumber_ == 0) {
      std::vector<RasterEditRecord> records;
      for (const RecordDirectoryEntry& e : trailer.entries) {
        if (e.recordKind != 5 || !readRasterEditBlock(file, e, records)) continue;
        RlcRasterEdits edits;
        for (const RasterEditRecord& record : records) {
          std::unique_ptr<RlcRasterEdit> edit(makeRlcRasterEdit(record));
          if (edit) edits.add(edit.get());
        }
        set->add(&edits);
      }
    }
  }
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* RlcReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  // The temporary set is destroyed on return, so the result has to be a clone. Each lookup costs a
  // full read of the trailer; use getProperties once when several values are needed.
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return cloneFirstNamed(*set, name);
}

Oxel::FormatCodecPropertyInterface* RlcReadFileFrame::getProperty(int kind) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(getProperties());
  return cloneFirstOfKind(*set, kind);
}

// ---------------------------------------------------------------------------

RlcRowIteratorUC_1_1::RlcRowIteratorUC_1_1(const Oxel::FileSpecifier& file, int rows, int columns)
    : rows_(rows),
      columns_(columns),
      rowBytes_((columns + 7) / 8),
      runs_(2 * (static_cast<std::size_t>(columns) + 2)),
      decoded_(static_cast<std::size_t>(rowBytes_)) {
  // Opening may fail without an error here: start() then leaves dataEnded_ set and the rows come
  // out white.
  stream_ = FormatStreamIo::openForReading(file);
  start();
}

RlcRowIteratorUC_1_1::~RlcRowIteratorUC_1_1() = default;

int RlcRowIteratorUC_1_1::getRowBytes() { return rowBytes_; }

// Seeks past the 4-byte size and reads the first row's count ahead. From then on pendingCount_
// holds the count of the next unread row. dataEnded_ is cleared only after that count has arrived,
// so each early return leaves an iterator that yields white rows.
void RlcRowIteratorUC_1_1::start() {
  row_ = 0;
  consumed_ = 0;
  pendingCount_ = 0;
  dataEnded_ = true;
  std::fill(decoded_.begin(), decoded_.end(), 0);
  if (!stream_ || stream_->seek(4, Oxel::DataStreamSeekBegin) != 4) return;
  std::uint8_t count[2];
  int got = 0;
  stream_->read(2, count, &got);
  if (got != 2) return;
  pendingCount_ = bigEndian16(count);
  dataEnded_ = false;
}

// One read fetches this row's pairs together with the next row's count, which keeps pendingCount_
// one row ahead. No count follows the last row, so its read stops at the pairs.
void RlcRowIteratorUC_1_1::consumeRow() {
  std::fill(decoded_.begin(), decoded_.end(), 0);
  const bool last = consumed_ + 1 >= rows_;
  // Counted even when the data has ended, since the loop in readRow relies on it to terminate.
  ++consumed_;
  if (dataEnded_) return;
  const int n = pendingCount_;
  const int bytes = 4 * n + (last ? 0 : 2);
  int got = 0;
  // This limit also keeps the read inside runs_. With 5 columns at most 3 pairs are accepted: 12
  // bytes plus 2 for the next count make 14, exactly the 2 * (5 + 2) bytes allocated.
  if (n > (columns_ + 1) / 2) {
    // More runs than the row can hold: white, but the next count still parses.
    if (stream_->seek(4 * n, Oxel::DataStreamSeekCurrent) < 0) {
      dataEnded_ = true;
      return;
    }
    if (!last) {
      stream_->read(2, runs_.data(), &got);
      if (got != 2) dataEnded_ = true;
      pendingCount_ = bigEndian16(runs_.data());
    }
    return;
  }
  if (bytes > 0) stream_->read(bytes, runs_.data(), &got);
  if (got != bytes) {
    dataEnded_ = true;  // a short read leaves this row and the rest white
    return;
  }
  // Pair values count from the right edge and are mirrored into left-to-right bits, highest bit
  // first. With 10 columns the pair (2,5) sets pixels 5 to 7, which makes the first byte 0x07.
  // Bits are combined with OR, so overlapping pairs do no harm.
  for (int i = n - 1; i >= 0; --i) {
    const int start = std::min<int>(bigEndian16(runs_.data() + 4 * i), columns_);
    const int end = std::min<int>(bigEndian16(runs_.data() + 4 * i + 2), columns_);
    if (end < start) continue;
    // Pixels columns - end .. columns - start - 1.
    for (int x = columns_ - end; x < columns_ - start; ++x)
      decoded_[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  // The next count sits directly behind the pairs: after 3 pairs it is at bytes 12 and 13.
  if (!last) pendingCount_ = bigEndian16(runs_.data() + 4 * n);
}

void RlcRowIteratorUC_1_1::readRow(Oxel::DataBuffer& row) {
  std::uint8_t* out = row.getData();
  if (out == nullptr || row.getSize() <= 0) return;
  // Copies no more than the smaller of the two sizes; a larger buffer keeps its remaining bytes
  // unchanged.
  const std::size_t n = static_cast<std::size_t>(std::min(row.getSize(), rowBytes_));
  if (row_ < 0 || row_ >= rows_) {
    std::memset(out, 0, n);
    return;
  }
  // Rows are stored one after another: rows skipped with nextRow are read
  // and dropped, and a row asked for twice comes from the last one read.
  if (row_ < consumed_ - 1) {
    // start() resets row_ to 0, so the requested row is saved and put back before decoding forward
    // to it.
    const int wanted = row_;
    start();
    row_ = wanted;
  }
  while (consumed_ <= row_) consumeRow();
  std::memcpy(out, decoded_.data(), n);
}

bool RlcRowIteratorUC_1_1::nextRow() {
  // Only the counter moves, without any reading. The result is true even past the last row, so
  // callers must bound their loop with getNumRows.
  ++row_;
  return true;
}

int RlcRowIteratorUC_1_1::getNumRows() { return rows_; }
int RlcRowIteratorUC_1_1::getNumColumns() { return columns_; }
void RlcRowIteratorUC_1_1::finish() {}
