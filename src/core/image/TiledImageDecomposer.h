#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/TileBand.h"
#include "oxel/DataBuffer.h"
#include "oxel/Geometry.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "runtime/Job.h"
#include "runtime/blit/RowSplitter.h"

class ProgressCallback;

namespace Oxel {

class RowProviderInterface;
class TiledImage;

// A splitter for sources whose rows carry runs: of each span only the parts
// inside the row's runs reach the inner splitter; pixels between runs are
// left alone. Spans of a mirrored splitter (direction 1 or 3) are mapped
// through the mirror before they are compared with the runs.
class ClippedDraw : public RowSplitter {
 public:
  // Neither is owned.
  ClippedDraw(RowSplitter* inner, RowProviderInterface* source, bool mirrored);
  void setSourceRow(const void* row, int width) override;
  void setTargetColumn(int lineLength, int column) override;
  void split(void* tileLine, int targetIndex, int sourceIndex, int count) override;

 private:
  RowSplitter* inner_;
  RowProviderInterface* source_;
  std::vector<std::pair<int, int>> runs_;  // start, length
  int width_ = 0;
  bool mirrored_;
};

// The same over a column splitter.
class ClippedColumnDraw : public ClippedDraw {
 public:
  using ClippedDraw::ClippedDraw;
};

// A job that writes every row of a source into the tiles of a tiled image,
// band of tiles by band of tiles, telling the host of its progress. The
// decomposer owns the source; it registers with the session's job manager
// when made.
class TiledImageDecomposer : public Job, public HeapOperators {
 public:
  ~TiledImageDecomposer() override;

  int getUnitBytes() override;
  void getExtent(Size& out) override;
  bool isBackward() override { return backward_; }
  // Source rows consumed at the last progress step, and the source's rows.
  void getProgress(int& done, int& total) override;

  virtual void run();

 protected:
  // columns: source rows become image columns. backward: the bands are
  // walked from the last. The splitter is owned.
  TiledImageDecomposer(TiledImage& image, RowProviderInterface* source, const Offset& offset,
                       bool columns, bool backward, bool pairRows, RowSplitter* splitter,
                       bool mirrored);

 private:
  RowSplitter* splitter() { return splitter_ ? splitter_.get() : inner_.get(); }
  bool progressStep();
  bool readRow(DataBuffer& into);
  // Splits the current source row into `count` loaded tiles from tile
  // `firstTile` of the span, at the line.
  void splitInto(const std::uint8_t* unused, int firstTile, int count, int line);
  void aimColumn(int line);
  void loadChunk(int band, int firstTile, int count);
  void writeChunk(int band, int firstTile, int count);
  void fullBand(int band, int firstLine, int lastLine);
  void shortBand(int band, int firstLine, int lastLine);

  TiledImage& image_;
  std::unique_ptr<RowProviderInterface> source_;
  std::unique_ptr<RowSplitter> inner_;
  std::unique_ptr<RowSplitter> splitter_;  // the clipped draw, or the inner splitter
  ColumnSplitter* neighbourSplitter_ = nullptr;
  TileBandLoader loader_;
  TileSpan along_;  // the source row's span across the tiles
  TileSpan bands_;  // the source rows' span across the bands
  int sourceWidth_ = 0;
  int sourceRows_ = 0;
  int alongSide_ = 0;  // tile side along a source row
  int bandSide_ = 0;   // tile side across the bands
  int tileBytes_ = 0;
  int tileRowBytes_ = 0;
  JobGrant* band_ = nullptr;
  DataBuffer row_;
  DataBuffer second_;
  ProgressCallback* progress_ = nullptr;
  int interval_ = 1;
  int counter_ = 0;
  int done_ = 0;
  bool columns_;
  bool backward_;
  bool pairRows_;
  bool continue_ = true;
};

// First source row at the top; rows left to right or mirrored.
class TiledImageTopDownRowDecomposer : public TiledImageDecomposer {
 public:
  TiledImageTopDownRowDecomposer(TiledImage& image, RowProviderInterface* source,
                                 const Offset& offset, bool mirrored, bool transparent,
                                 PixelValue key);
  // The blend decomposer: rows blended into the image at the opacity.
  TiledImageTopDownRowDecomposer(TiledImage& image, RowProviderInterface* source,
                                 const Offset& offset, bool mirrored, int opacity,
                                 bool transparent, PixelValue key);
};

// First source row at the bottom.
class TiledImageBottomUpRowDecomposer : public TiledImageDecomposer {
 public:
  TiledImageBottomUpRowDecomposer(TiledImage& image, RowProviderInterface* source,
                                  const Offset& offset, bool mirrored, bool transparent,
                                  PixelValue key);
};

// Source row i becomes image column offset.x + i, downwards (mode 2) or
// upwards (mode 3).
class TiledImageLeftRightColumnDecomposer : public TiledImageDecomposer {
 public:
  TiledImageLeftRightColumnDecomposer(TiledImage& image, RowProviderInterface* source,
                                      const Offset& offset, int mode, bool transparent,
                                      PixelValue key);
};

// Source row i becomes image column offset.x + source rows - 1 - i.
class TiledImageRightLeftColumnDecomposer : public TiledImageDecomposer {
 public:
  TiledImageRightLeftColumnDecomposer(TiledImage& image, RowProviderInterface* source,
                                      const Offset& offset, int mode, bool transparent,
                                      PixelValue key);
};

// The decomposer writing a source in the orientation code (0 to 7) at the
// offset; null for other codes.
TiledImageDecomposer* createOrientedDecomposer(TiledImage& image, RowProviderInterface* source,
                                               const Offset& offset, int code, bool transparent,
                                               PixelValue key);

}  // namespace Oxel
