/*
 * Draws the rows of a source into an image's tiles, one band of tiles at a time, within the memory
 * the job manager grants. For each band, run takes a grant and picks fullBand if it holds every
 * tile the source spans in that band, or else shortBand, which crosses the span in chunks. Both
 * load tiles into the grant's buffer, split source rows over them and write whole tiles back. The
 * source is consumed front to back, so a decomposer serves for one run. The classes at the end
 * only turn an orientation into a layout, a walking direction and a splitter direction.
 */
#include "core/image/TiledImageDecomposer.h"

#include <algorithm>
#include <new>

#include "core/image/TiledImage.h"
#include "oxel/DataModel.h"
#include "oxel/OXELSession.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RowProviderInterface.h"
#include "runtime/JobManager.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {
namespace {

// Turns a null splitter into bad_alloc before the base constructor runs, so inner_ can be used
// without null checks.
RowSplitter* checked(RowSplitter* splitter) {
  if (!splitter) throw std::bad_alloc();
  return splitter;
}

RowSplitter* plainSplitter(TiledImage& image, int direction, bool transparent,
                           const PixelValue& key) {
  return checked(
      createRowSplitter(image.getDataModel()->getDataType(), direction, transparent, &key));
}

}  // namespace

// ---- ClippedDraw ---------------------------------------------------------------------------

ClippedDraw::ClippedDraw(RowSplitter* inner, RowProviderInterface* source, bool mirrored)
    : inner_(inner), source_(source), mirrored_(mirrored) {}

void ClippedDraw::setSourceRow(const void* row, int width) {
  inner_->setSourceRow(row, width);
  width_ = width;
  runs_.clear();
  const int count = source_->getRunCount();
  for (int i = 0; i < count; ++i) {
    int start = 0, length = 0;
    if (!source_->getNextRun(start, length)) break;
    if (length > 0) runs_.emplace_back(start, length);
  }
}

void ClippedDraw::setTargetColumn(int lineLength, int column) {
  inner_->setTargetColumn(lineLength, column);
}

// Index s counts in the splitter's own direction, while runs are in source pixels. With width 10,
// mirrored, sourceIndex 2 and count 4, the span covers pixels 4 to 7. A run of pixels 6 to 8
// leaves 6 and 7, which map back to index 2 with count 2, so drawing begins at targetIndex itself.
void ClippedDraw::split(void* tileLine, int targetIndex, int sourceIndex, int count) {
  if (count <= 0) return;
  // The span in source pixels: a mirrored splitter reads index s at width - 1 - s.
  const int first = mirrored_ ? width_ - sourceIndex - count : sourceIndex;
  const int last = first + count - 1;
  for (const auto& [start, length] : runs_) {
    const int lo = std::max(first, start);
    const int hi = std::min(last, start + length - 1);
    if (lo > hi) continue;
    const int index = mirrored_ ? width_ - 1 - hi : lo;
    inner_->split(tileLine, targetIndex + (index - sourceIndex), index, hi - lo + 1);
  }
}

// ---- TiledImageDecomposer ---------------------------------------------------------------

TiledImageDecomposer::TiledImageDecomposer(TiledImage& image, RowProviderInterface* source,
                                           const Offset& offset, bool columns, bool backward,
                                           bool pairRows, RowSplitter* splitter, bool mirrored)
    : image_(image),
      source_(source),
      inner_(splitter),
      loader_(image),
      columns_(columns),
      backward_(backward),
      pairRows_(pairRows) {
  Size size;
  source_->getSize(size);
  sourceWidth_ = std::max(size.width, 0);
  sourceRows_ = std::max(size.height, 0);
  Size tile;
  image.getTileSize(tile);
  alongSide_ = columns ? tile.height : tile.width;
  bandSide_ = columns ? tile.width : tile.height;
  tileBytes_ = image.getTileBytes();
  tileRowBytes_ = image.getTileRowBytes();
  // With an empty source or a zero tile side the spans keep their default state.
  if (sourceWidth_ > 0 && sourceRows_ > 0 && alongSide_ > 0 && bandSide_ > 0) {
    along_ = TileSpan(columns ? offset.y : offset.x, sourceWidth_, alongSide_);
    bands_ = TileSpan(columns ? offset.x : offset.y, sourceRows_, bandSide_);
  }
  if (source_->hasRuns()) {
    if (columns)
      splitter_ = std::make_unique<ClippedColumnDraw>(inner_.get(), source_.get(), mirrored);
    else
      splitter_ = std::make_unique<ClippedDraw>(inner_.get(), source_.get(), mirrored);
  } else {
    // Stays null for sources with runs, and when the inner splitter is no ColumnSplitter; fullBand
    // then draws one column per pass.
    neighbourSplitter_ = columns ? dynamic_cast<ColumnSplitter*>(inner_.get()) : nullptr;
  }
  // Never fewer bytes than the splitter reads of a row of that width.
  row_.resize(std::max(source_->getRowBytes(),
                       rowBytesForDataType(sourceWidth_, image.getDataModel()->getDataType())));
  // Without a session or job manager the job stays unregistered, and without a callback
  // progressStep never cancels.
  if (OXELSession* s = OXELSession::getInstance()) {
    if (JobManager* manager = s->getJobManager()) {
      setJobManager(manager);
      manager->registerJob(this);
    }
    progress_ = s->getProgressCallback();
  }
  // The counter must exceed the interval, so 1000 rows give interval 10 and a report on every 11th
  // step.
  interval_ = sourceRows_ <= 100 ? 1 : sourceRows_ / 100;
}

TiledImageDecomposer::~TiledImageDecomposer() {
  // A grant is still held here only if run was left by an exception in the middle of a band.
  if (band_) releaseGrant(band_);
}

int TiledImageDecomposer::getUnitBytes() { return tileBytes_; }

// Counted in tiles, the unit of getUnitBytes: bands as the width, tiles along one band as the
// height.
void TiledImageDecomposer::getExtent(Size& out) { out = Size{bands_.tiles, along_.tiles}; }

void TiledImageDecomposer::getProgress(int& done, int& total) {
  done = done_;
  total = sourceRows_;
}

// Called before a row is read, so done_ leaves that row out. A refusal by the host clears
// continue_, which nothing sets again, and so ends the row loops and the band loop alike.
bool TiledImageDecomposer::progressStep() {
  done_ = sourceRows_ - source_->getRowsRemaining();
  if (!progress_) return true;
  if (++counter_ > interval_) {
    counter_ = 0;
    if (!progress_->reportProgress(done_, sourceRows_)) {
      continue_ = false;
      return false;
    }
  }
  return true;
}

bool TiledImageDecomposer::readRow(DataBuffer& into) {
  if (source_->getRowsRemaining() <= 0) return false;
  source_->getNextRow(into);
  return true;
}

// In column layouts the line within the tile is chosen here, through the splitter; in row layouts
// splitInto adds it to the tile address instead.
void TiledImageDecomposer::aimColumn(int line) {
  if (columns_) splitter()->setTargetColumn(alongSide_, line);
}

// The buffer holds only the loaded chunk, tile after tile, so addresses count from firstTile: in a
// chunk starting at tile 8, tile 9 lies one tileBytes_ in.
void TiledImageDecomposer::splitInto(const std::uint8_t*, int firstTile, int count, int line) {
  auto* memory = static_cast<std::uint8_t*>(band_->buffer);
  for (int j = firstTile; j < firstTile + count; ++j) {
    std::uint8_t* tile = memory + static_cast<std::size_t>(j - firstTile) * tileBytes_;
    if (!columns_) tile += static_cast<std::size_t>(line) * tileRowBytes_;
    splitter()->split(tile, along_.startIn(j), along_.indexOf(j, alongSide_),
                      along_.countIn(j, alongSide_));
  }
}

// Tiles must be loaded before splitting because writeChunk stores them whole: pixels the source
// does not cover, or that a transparent or clipped draw skips, keep their values only through this
// load. Chunk positions count from the start of the span, hence the added along_.firstTile.
void TiledImageDecomposer::loadChunk(int band, int firstTile, int count) {
  loader_.loadBand(band, along_.firstTile + firstTile, count, columns_, *band_);
}

void TiledImageDecomposer::writeChunk(int band, int firstTile, int count) {
  if (columns_)
    image_.writeTileColumn(band, along_.firstTile + firstTile, count, band_->buffer);
  else
    image_.writeTileRow(band, along_.firstTile + firstTile, count, band_->buffer);
}

// Loads and stores the band once for all its lines. firstLine and lastLine are both inclusive, and
// lastLine is the smaller one when walking backward.
void TiledImageDecomposer::fullBand(int band, int firstLine, int lastLine) {
  loadChunk(band, 0, along_.tiles);
  const int step = backward_ ? -1 : 1;
  for (int line = firstLine; line != lastLine + step;) {
    if (source_->getRowsRemaining() <= 0 || !progressStep() || !readRow(row_)) break;
    splitter()->setSourceRow(row_.getData(), sourceWidth_);
    int lines = 1;
    // Two neighbouring columns in one pass.
    if (neighbourSplitter_ && !backward_ && line + 1 <= lastLine &&
        source_->getRowsRemaining() > 0 && progressStep()) {
      // If the host cancels at the second progress step, the first row has already been read and
      // is still drawn alone before the loop ends.
      if (second_.getSize() < row_.getSize()) second_.resize(row_.getSize());
      readRow(second_);
      neighbourSplitter_->setNeighbourSource(second_.getData(), 1);
      lines = 2;
    }
    aimColumn(line);
    splitInto(nullptr, 0, along_.tiles, line);
    // Cleared so that a following single column is not drawn together with this old second row.
    if (lines == 2) neighbourSplitter_->setNeighbourSource(nullptr, 0);
    line += lines * step;
    if (!continue_) break;
  }
  // Also reached after a cancel or an exhausted source, so the lines drawn so far are stored.
  writeChunk(band, 0, along_.tiles);
}

// Each row must cross all chunks before the next is read, since the source cannot go back; the
// tiles are therefore loaded and stored again for every row. Taking two rows per pass halves that
// work. With 10 tiles and 4 units the chunks hold 4, 4 and 2 tiles.
void TiledImageDecomposer::shortBand(int band, int firstLine, int lastLine) {
  const int units = band_->units;
  const int step = backward_ ? -1 : 1;
  for (int line = firstLine; line != lastLine + step;) {
    if (source_->getRowsRemaining() <= 0 || !progressStep() || !readRow(row_)) break;
    int lines = 1;
    if (pairRows_ && line + 1 <= lastLine && source_->getRowsRemaining() > 0 && progressStep()) {
      if (second_.getSize() < row_.getSize()) second_.resize(row_.getSize());
      readRow(second_);
      lines = 2;
    }
    for (int first = 0; first < along_.tiles; first += units) {
      const int count = std::min(units, along_.tiles - first);
      loadChunk(band, first, count);
      splitter()->setSourceRow(row_.getData(), sourceWidth_);
      aimColumn(line);
      splitInto(nullptr, first, count, line);
      if (lines == 2) {
        splitter()->setSourceRow(second_.getData(), sourceWidth_);
        // No aimColumn is needed for the second row: pairRows_ is set only by the top-down row
        // classes, where splitInto places the line.
        splitInto(nullptr, first, count, line + 1);
      }
      writeChunk(band, first, count);
    }
    line += lines * step;
    if (!continue_) break;
  }
}

void TiledImageDecomposer::run() {
  for (int k = 0; k < bands_.tiles && continue_ && source_->getRowsRemaining() > 0; ++k) {
    // Backward, the bands go from last to first, and so do the lines within each: the first source
    // row lands on the last line of the span.
    const int j = backward_ ? bands_.tiles - 1 - k : k;
    const int band = bands_.firstTile + j;
    const int lo = bands_.startIn(j);
    const int hi = lo + bands_.countIn(j, bandSide_) - 1;
    // A new grant is taken for every band, so its size may differ and the choice between the two
    // methods is made afresh.
    band_ = acquireUsableGrant(*this);
    if (band_->units >= along_.tiles)
      fullBand(band, backward_ ? hi : lo, backward_ ? lo : hi);
    else
      shortBand(band, backward_ ? hi : lo, backward_ ? lo : hi);
    JobGrant* held = band_;
    // Cleared before the release so that the destructor cannot release the same grant again.
    band_ = nullptr;
    releaseGrant(held);
  }
  // The interval seldom falls on the last row, so completion is reported separately, but not after
  // a cancel.
  if (continue_ && progress_) progress_->reportProgress(sourceRows_, sourceRows_);
}

// ---- the four classes ---------------------------------------------------------------------

TiledImageTopDownRowDecomposer::TiledImageTopDownRowDecomposer(TiledImage& image,
                                                               RowProviderInterface* source,
                                                               const Offset& offset,
                                                               bool mirrored, bool transparent,
                                                               PixelValue key)
    : TiledImageDecomposer(image, source, offset, false, false, true,
                           plainSplitter(image, mirrored ? 1 : 0, transparent, key), mirrored) {}

// Blending needs the pixels already in the tiles, which loadChunk supplies.
TiledImageTopDownRowDecomposer::TiledImageTopDownRowDecomposer(
    TiledImage& image, RowProviderInterface* source, const Offset& offset, bool mirrored,
    int opacity, bool transparent, PixelValue key)
    : TiledImageDecomposer(
          image, source, offset, false, false, true,
          checked(createBlendRowSplitter(mirrored ? 1 : 0, opacity, transparent, &key)),
          mirrored) {}

// Pairing is off because the next source row belongs on line - 1, while shortBand puts the second
// row of a pair on line + 1.
TiledImageBottomUpRowDecomposer::TiledImageBottomUpRowDecomposer(TiledImage& image,
                                                                 RowProviderInterface* source,
                                                                 const Offset& offset,
                                                                 bool mirrored, bool transparent,
                                                                 PixelValue key)
    : TiledImageDecomposer(image, source, offset, false, true, false,
                           plainSplitter(image, mirrored ? 1 : 0, transparent, key), mirrored) {}

// Mode 3 reads the row from its end, so it counts as mirrored when runs are clipped.
TiledImageLeftRightColumnDecomposer::TiledImageLeftRightColumnDecomposer(
    TiledImage& image, RowProviderInterface* source, const Offset& offset, int mode,
    bool transparent, PixelValue key)
    : TiledImageDecomposer(image, source, offset, true, false, false,
                           plainSplitter(image, mode, transparent, key), mode == 3) {}

// Walking backward places the first source row in the last column: 5 rows at offset.x 10 fill
// columns 14 down to 10.
TiledImageRightLeftColumnDecomposer::TiledImageRightLeftColumnDecomposer(
    TiledImage& image, RowProviderInterface* source, const Offset& offset, int mode,
    bool transparent, PixelValue key)
    : TiledImageDecomposer(image, source, offset, true, true, false,
                           plainSplitter(image, mode, transparent, key), mode == 3) {}

// Codes 0 to 3 keep rows as rows, the odd ones mirrored; 4 to 7 turn them into columns, the odd
// ones from right to left, with 6 and 7 running upwards. The caller owns the result, which in turn
// owns the source; for another code the source is left untouched with the caller.
TiledImageDecomposer* createOrientedDecomposer(TiledImage& image, RowProviderInterface* source,
                                               const Offset& offset, int code, bool transparent,
                                               PixelValue key) {
  switch (code) {
    case 0:
    case 1:
      return new TiledImageTopDownRowDecomposer(image, source, offset, code == 1, transparent,
                                                key);
    case 2:
    case 3:
      return new TiledImageBottomUpRowDecomposer(image, source, offset, code == 3, transparent,
                                                 key);
    case 4:
    case 6:
      return new TiledImageLeftRightColumnDecomposer(image, source, offset, code == 4 ? 2 : 3,
                                                     transparent, key);
    case 5:
    case 7:
      return new TiledImageRightLeftColumnDecomposer(image, source, offset, code == 5 ? 2 : 3,
                                                     transparent, key);
    default:
      return nullptr;
  }
}

}  // namespace Oxel
