#pragma once

#include <cstdint>
#include <memory>

#include "core/image/TileBand.h"
#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/HeapOperators.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "runtime/Job.h"

namespace Oxel {

class ColumnStitcher;
class ImageImp;
class PixelCopier;
class RowStitcher;
class TiledImage;

// A row provider over a region of an image whose rows can be skipped
// without being assembled.
class RowComposer : public HeapOperators {
 public:
  virtual ~RowComposer();
  // Advances by one row as getNextRow would, reading no tile.
  virtual void skipRow() = 0;
};

// Reads a region of a tiled image in one orientation: whole tiles are read
// into memory granted by the session's job manager, a band (tile row, or
// tile column for the column composers) at a time, and each delivered row is
// stitched from the tile lines. Under a short grant each row is built chunk
// by chunk and the grant released after it. The composer registers as a job
// on its first row; it may move between threads between calls.
class TiledRowComposer : public RowComposer, public RowProviderInterface, public Job {
 public:
  ~TiledRowComposer() override;

  void skipRow() override;

  void getNextRow(DataBuffer& out) override;
  int getRowsRemaining() const override;
  Size& getSize(Size& out) const override;
  const DataModel* getDataModel() const override;
  bool hasRuns() const override;
  bool getNextRun(int& start, int& length) override;
  void resetRuns() override;
  int getRunCount() const override;
  int getRowBytes() const override;
  bool isValid() const override;

  int getUnitBytes() override;
  void getExtent(Size& out) override;
  bool isBackward() override { return backward_; }
  // The image row (or column) of the next row, and the rows in all.
  void getProgress(int& done, int& total) override;

 protected:
  // columns: delivered rows are image columns; backward: from the last row
  // (or column); direction: the stitcher's, 0 to 3.
  TiledRowComposer(TiledImage& image, const Size& size, const Offset& offset, bool columns,
                   bool backward, int direction);

 private:
  void registerOnce();
  void releaseBand();
  void advance();
  void stitchPieces(int firstTile, int count, int lineInTile);
  void loadChunk(int bandTile, int firstTile, int count);

  TiledImage& image_;
  std::unique_ptr<RowStitcher> stitcher_;
  ColumnStitcher* neighbourStitcher_ = nullptr;
  std::unique_ptr<PixelCopier> copier_;
  TileBandLoader loader_;
  TileSpan along_;  // the delivered row's span across the tiles
  int bandCount_ = 0;
  int bandSide_ = 0;
  int alongSide_ = 0;
  int outWidth_ = 0;
  int rowCount_ = 0;
  int delivered_ = 0;
  int currentLine_ = 0;  // image row (or column) of the next delivered row
  int rowBytes_ = 0;
  int tileBytes_ = 0;
  int tileRowBytes_ = 0;
  JobGrant* band_ = nullptr;
  DataBuffer second_;
  int prepared_ = -1;  // the line whose row waits in second_
  bool columns_;
  bool backward_;
  bool registered_ = false;
};

// Image rows from the top; mirrored: right to left (codes 0 and 1).
class TiledRowComposerTopDown : public TiledRowComposer {
 public:
  TiledRowComposerTopDown(TiledImage& image, const Size& size, const Offset& offset,
                          bool mirrored);
};

// Image rows from the bottom (codes 2 and 3).
class TiledRowComposerBottomUp : public TiledRowComposer {
 public:
  TiledRowComposerBottomUp(TiledImage& image, const Size& size, const Offset& offset,
                           bool mirrored);
};

// Image columns from the left, downwards (direction 2) or upwards (3):
// codes 4 and 6.
class TiledRowComposerLeftRight : public TiledRowComposer {
 public:
  TiledRowComposerLeftRight(TiledImage& image, const Size& size, const Offset& offset,
                            int direction);
};

// Image columns from the right: codes 5 and 7.
class TiledRowComposerRightLeft : public TiledRowComposer {
 public:
  TiledRowComposerRightLeft(TiledImage& image, const Size& size, const Offset& offset,
                            int direction);
};

// The composer reading the region of the image in the orientation code;
// null for a code outside 0 to 7 or an image without composers. The caller
// has checked the region and owns the answer.
RowProviderInterface* createRowComposer(ImageImp* image, const Size& size, const Offset& offset,
                                        OrientationCode code);

}  // namespace Oxel
