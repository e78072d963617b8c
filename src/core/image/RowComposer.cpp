/*
 * Reads a region of a tiled image row by row in any of the eight orientation codes, needing memory
 * only for the tiles under one band. getNextRow obtains a job grant, loads the band's tiles into
 * it, stitches the current line from them, and lets advance move on and release the grant when the
 * band is used up. The constructor fixes the geometry: one axis runs along the delivered row, the
 * other across the bands. The derived classes only choose axis, direction of travel and stitcher
 * direction, and createRowComposer maps the codes to them.
 */
#include "core/image/RowComposer.h"

#include <algorithm>
#include <new>

#include "core/image/TiledImage.h"
#include "oxel/DataModel.h"
#include "oxel/OXELSession.h"
#include "runtime/JobManager.h"
#include "runtime/blit/BlitterFactory.h"

namespace Oxel {

RowComposer::~RowComposer() = default;

TiledRowComposer::TiledRowComposer(TiledImage& image, const Size& size, const Offset& offset,
                                   bool columns, bool backward, int direction)
    : image_(image), loader_(image), columns_(columns), backward_(backward) {
  const DataType type = image.getDataModel()->getDataType();
  stitcher_.reset(createRowStitcher(type, direction, false, nullptr));
  if (!stitcher_) throw std::bad_alloc();
  Size tile;
  image.getTileSize(tile);
  // Along is the axis of a delivered row, band the axis from row to row. When image columns are
  // delivered the two swap, so a region 300 wide and 200 high gives 300 rows of 200 pixels.
  alongSide_ = columns ? tile.height : tile.width;
  bandSide_ = columns ? tile.width : tile.height;
  tileBytes_ = image.getTileBytes();
  tileRowBytes_ = image.getTileRowBytes();
  outWidth_ = std::max(columns ? size.height : size.width, 0);
  rowCount_ = std::max(columns ? size.width : size.height, 0);
  const int bandStart = columns ? offset.x : offset.y;
  if (outWidth_ > 0 && rowCount_ > 0) {
    along_ = TileSpan(columns ? offset.y : offset.x, outWidth_, alongSide_);
    bandCount_ = TileSpan(bandStart, rowCount_, bandSide_).tiles;
  }
  // Backward reading starts at the last line: offset 10 with 4 rows begins at 13 and ends at 10.
  currentLine_ = backward ? bandStart + rowCount_ - 1 : bandStart;
  rowBytes_ = rowBytesForDataType(outWidth_, type);
  // Set once for row reading, because stitchPieces moves the tile pointer to the right line
  // itself. Column reading sets the column anew for each row.
  if (!columns) stitcher_->setSourceLine(tileRowBytes_, 0);
  if (columns) {
    // A column stitcher can fill two adjacent columns in one pass. The second waits in second_,
    // and the copier hands it out on the next call.
    neighbourStitcher_ = dynamic_cast<ColumnStitcher*>(stitcher_.get());
    if (neighbourStitcher_) {
      copier_.reset(createPixelCopier(type, false, nullptr));
      if (!copier_) throw std::bad_alloc();
      second_.resize(rowBytes_);
    }
  }
}

TiledRowComposer::~TiledRowComposer() { releaseBand(); }

void TiledRowComposer::registerOnce() {
  if (registered_) return;
  // Set before the lookup, so a composer that finds no session or manager does not try again.
  registered_ = true;
  if (OXELSession* s = OXELSession::getInstance())
    if (JobManager* manager = s->getJobManager()) {
      setJobManager(manager);
      manager->registerJob(this);
    }
}

void TiledRowComposer::releaseBand() {
  // Does nothing without a grant, so the destructor and the end-of-rows path may call it freely.
  if (!band_) return;
  JobGrant* held = band_;
  band_ = nullptr;
  releaseGrant(held);
}

void TiledRowComposer::advance() {
  const int lineInTile = currentLine_ % bandSide_;
  const bool bandEnds = backward_ ? lineInTile == 0 : lineInTile == bandSide_ - 1;
  ++delivered_;
  currentLine_ += backward_ ? -1 : 1;
  if (bandEnds || delivered_ >= rowCount_) releaseBand();
}

void TiledRowComposer::loadChunk(int bandTile, int firstTile, int count) {
  // firstTile counts from the start of the region's span; the loader wants the tile's number in
  // the image.
  loader_.loadBand(bandTile, along_.firstTile + firstTile, count, columns_, *band_);
}

void TiledRowComposer::stitchPieces(int firstTile, int count, int lineInTile) {
  const auto* memory = static_cast<const std::uint8_t*>(band_->buffer);
  for (int j = firstTile; j < firstTile + count; ++j) {
    // A chunk fills the grant from its beginning, so the memory position counts from firstTile,
    // while startIn and countIn take j within the whole span.
    const std::uint8_t* tile = memory + static_cast<std::size_t>(j - firstTile) * tileBytes_;
    if (!columns_) tile += static_cast<std::size_t>(lineInTile) * tileRowBytes_;
    stitcher_->stitch(tile, along_.startIn(j), along_.countIn(j, alongSide_));
  }
}

void TiledRowComposer::getNextRow(DataBuffer& out) {
  registerOnce();
  if (delivered_ >= rowCount_) {
    releaseBand();
    return;
  }
  if (out.getSize() < rowBytes_) {
    // Too small for a row: the row is passed over, never overrun.
    skipRow();
    return;
  }
  std::uint8_t* row = out.getData();
  // This row was stitched together with the previous one, so it only has to be copied.
  if (prepared_ == currentLine_) {
    copier_->copy(row, 0, second_.getData(), 0, outWidth_);
    prepared_ = -1;
    advance();
    return;
  }
  const int bandTile = currentLine_ / bandSide_;
  const int lineInTile = currentLine_ % bandSide_;
  stitcher_->setDestination(row, 0, outWidth_);
  if (columns_) stitcher_->setSourceLine(tileRowBytes_, lineInTile);
  if (!band_) {
    band_ = acquireUsableGrant(*this);
    // With 5 tiles and a grant of 2 units the chunks are tiles 0-1, 2-3 and 4. Each load
    // overwrites the one before, so a chunk has to be stitched before the next is loaded. No
    // neighbour row is prepared here.
    if (band_->units < along_.tiles) {
      // Short grant: the row chunk by chunk, the grant given back after it.
      for (int first = 0; first < along_.tiles; first += band_->units) {
        const int count = std::min(band_->units, along_.tiles - first);
        loadChunk(bandTile, first, count);
        stitchPieces(first, count, lineInTile);
      }
      releaseBand();
      advance();
      return;
    }
    loadChunk(bandTile, 0, along_.tiles);
  }
  if (neighbourStitcher_ && delivered_ + 1 < rowCount_ &&
      (backward_ ? lineInTile > 1 : lineInTile < bandSide_ - 1)) {
    neighbourStitcher_->setNeighbourDestination(second_.getData(), backward_ ? -1 : 1);
    prepared_ = currentLine_ + (backward_ ? -1 : 1);
  }
  stitchPieces(0, along_.tiles, lineInTile);
  // Switched off again, so that a later pass without a neighbour does not write to second_.
  if (neighbourStitcher_) neighbourStitcher_->setNeighbourDestination(nullptr, 0);
  advance();
}

void TiledRowComposer::skipRow() {
  registerOnce();
  if (delivered_ >= rowCount_) return;
  // The waiting row belongs to the line being passed over, so it is dropped.
  if (prepared_ == currentLine_) prepared_ = -1;
  // Moves through advance like a read row, so skipping past the end of a band also gives up its
  // grant.
  advance();
}

int TiledRowComposer::getRowsRemaining() const { return rowCount_ - delivered_; }

Size& TiledRowComposer::getSize(Size& out) const {
  out = Size{outWidth_, rowCount_};
  return out;
}

const DataModel* TiledRowComposer::getDataModel() const { return image_.getDataModel(); }
bool TiledRowComposer::hasRuns() const { return false; }

bool TiledRowComposer::getNextRun(int& start, int& length) {
  start = 0;
  length = outWidth_;
  return true;
}

void TiledRowComposer::resetRuns() {}
int TiledRowComposer::getRunCount() const { return 1; }
int TiledRowComposer::getRowBytes() const { return rowBytes_; }
// The constructor throws when there is no stitcher, so a finished composer answers true.
bool TiledRowComposer::isValid() const { return stitcher_ != nullptr; }
int TiledRowComposer::getUnitBytes() { return tileBytes_; }
// One unit is one tile; a full band takes along_.tiles units.
void TiledRowComposer::getExtent(Size& out) { out = Size{bandCount_, along_.tiles}; }

void TiledRowComposer::getProgress(int& done, int& total) {
  done = currentLine_;
  total = rowCount_;
}

TiledRowComposerTopDown::TiledRowComposerTopDown(TiledImage& image, const Size& size,
                                                 const Offset& offset, bool mirrored)
    : TiledRowComposer(image, size, offset, false, false, mirrored ? 1 : 0) {}

TiledRowComposerBottomUp::TiledRowComposerBottomUp(TiledImage& image, const Size& size,
                                                   const Offset& offset, bool mirrored)
    : TiledRowComposer(image, size, offset, false, true, mirrored ? 1 : 0) {}

TiledRowComposerLeftRight::TiledRowComposerLeftRight(TiledImage& image, const Size& size,
                                                     const Offset& offset, int direction)
    : TiledRowComposer(image, size, offset, true, false, direction) {}

TiledRowComposerRightLeft::TiledRowComposerRightLeft(TiledImage& image, const Size& size,
                                                     const Offset& offset, int direction)
    : TiledRowComposer(image, size, offset, true, true, direction) {}

RowProviderInterface* createRowComposer(ImageImp* image, const Size& size, const Offset& offset,
                                        OrientationCode code) {
  auto* tiled = dynamic_cast<TiledImage*>(image);
  if (!tiled) return nullptr;
  // Odd codes below 4 mirror the row. From 4 on, even codes go from the left and odd ones from the
  // right, with 4 and 5 reading down the column and 6 and 7 up.
  switch (code) {
    case 0:
    case 1:
      return new TiledRowComposerTopDown(*tiled, size, offset, code == 1);
    case 2:
    case 3:
      return new TiledRowComposerBottomUp(*tiled, size, offset, code == 3);
    case 4:
    case 6:
      return new TiledRowComposerLeftRight(*tiled, size, offset, code == 4 ? 2 : 3);
    case 5:
    case 7:
      return new TiledRowComposerRightLeft(*tiled, size, offset, code == 5 ? 2 : 3);
    default:
      return nullptr;
  }
}

}  // namespace Oxel
