/*
 * Moves pixels of 1 to 16 bytes between rows and tiles, as templates over the pixel type. Copiers
 * handle a run in one call. Stitchers build an output row from successive tiles and splitters cut
 * a source row into tiles; both are first given a source and a destination, then called once per
 * piece. Stitchers keep a running position that moves on with each piece, so pieces must come in
 * order, while splitters get their indexes with the call. Transparent variants leave the
 * destination as it was where the source pixel is transparent.
 */
#pragma once

// The blitters of pixels stored whole (8 to 128 bits), written once over the
// pixel type. The named classes of each family derive from these.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "oxel/PixelTypes.h"
#include "runtime/blit/PixelColumnCopier.h"
#include "runtime/blit/PixelCopier.h"
#include "runtime/blit/PixelRuns.h"
#include "runtime/blit/RowSplitter.h"
#include "runtime/blit/RowStitcher.h"

// A 128-bit pixel: four 32-bit words.
struct Pixel128 {
  std::uint32_t word[4];
  bool operator==(const Pixel128&) const = default;
};

namespace WholePixel {

using Index = std::ptrdiff_t;

// The index counts pixels of P, not bytes: load<std::uint16_t>(base, 3) reads bytes 6 and 7. Going
// through memcpy puts no alignment demand on base and avoids reading through a pointer of the
// wrong type.
template <typename P>
inline P load(const void* base, Index index) {
  P p;
  std::memcpy(&p, static_cast<const std::uint8_t*>(base) + index * Index(sizeof(P)), sizeof(P));
  return p;
}

template <typename P>
inline void store(void* base, Index index, const P& p) {
  std::memcpy(static_cast<std::uint8_t*>(base) + index * Index(sizeof(P)), &p, sizeof(P));
}

// The pixel held in the first bytes of a value (its payload is little-endian).
template <typename P>
inline P fromValue(const PixelValue& value) {
  // A payload shorter than P would make the memcpy read past value.value, so such a P fails to
  // compile.
  static_assert(sizeof(P) <= sizeof(value.value));
  P p;
  std::memcpy(&p, value.value, sizeof(P));
  return p;
}

// Pixels of 4 bytes or more go as 32-bit words: 3 pixels of 16 bytes become a copy of 12 words.
// The word count is an int, so count times sizeof(P) / 4 has to fit one.
template <typename P>
void copyRun(void* dst, const void* src, int count) {
  if constexpr (sizeof(P) == 1) {
    copyPixels8(dst, src, count);
  } else if constexpr (sizeof(P) == 2) {
    copyPixels16(dst, src, count);
  } else {
    copyPixels32(dst, src, count * int(sizeof(P) / 4));
  }
}

template <typename P>
void fillRun(void* dst, const P& value, int count) {
  if constexpr (sizeof(P) == 1) {
    fillPixels8(dst, value, count);
  } else if constexpr (sizeof(P) == 2) {
    fillPixels16(dst, value, count);
  } else if constexpr (sizeof(P) == 4) {
    fillPixels32(dst, value, count);
  } else if constexpr (sizeof(P) == 8) {
    fillPixels64(dst, value, count);
  } else {
    // The first pixel, then its four words repeated.
    if (count <= 0) return;
    // With 2 pixels, words 0 to 3 come from this store and words 4 to 7 from the loop, whose index
    // counts 32-bit words because value.word[w] is one.
    store(dst, 0, value);
    for (Index i = 1; i < count; ++i) {
      for (int w = 0; w < 4; ++w) store(dst, 4 * i + w, value.word[w]);
    }
  }
}

// Transparency tests.
template <typename P>
struct KeyTest {
  P key;
  // Compares the whole pixel, so one with the key's colour but another alpha is not transparent.
  bool operator()(const P& p) const { return p == key; }
};

// A 32-bit RGBA pixel whose alpha byte (byte 3) is 0.
struct AlphaZeroTest {
  bool operator()(std::uint32_t p) const {
    std::uint8_t bytes[4];
    // Byte 3 is taken in memory order; a shift such as p >> 24 would give the same byte on
    // little-endian machines only.
    std::memcpy(bytes, &p, 4);
    return bytes[3] == 0;
  }
};

// Column of the neighbour: before (-1) or after (+1) the pixel's column.
// Side 0 means before in some families and after in others.
inline int neighbourStep(int side, bool zeroIsAfter) {
  if (side < 0) return -1;
  if (side > 0) return 1;
  return zeroIsAfter ? 1 : -1;
}

template <typename P>
class Copier : public Oxel::PixelCopier {
 public:
  void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) override {
    copyRun<P>(static_cast<std::uint8_t*>(dst) + Index(dstIndex) * Index(sizeof(P)),
               static_cast<const std::uint8_t*>(src) + Index(srcIndex) * Index(sizeof(P)), count);
  }
  void fill(void* dst, int dstIndex, PixelValue value, int count) override {
    fillRun<P>(static_cast<std::uint8_t*>(dst) + Index(dstIndex) * Index(sizeof(P)),
               fromValue<P>(value), count);
  }
};

// Adds a test per pixel to copy. fill is inherited unchanged, so it writes its value even when
// that value is transparent.
template <typename P, typename Transparent = KeyTest<P>>
class TransparentCopier : public Copier<P> {
 public:
  explicit TransparentCopier(Transparent transparent = {}) : transparent_(transparent) {}
  void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) override {
    for (Index i = 0; i < count; ++i) {
      const P p = load<P>(src, srcIndex + i);
      if (!transparent_(p)) store(dst, dstIndex + i, p);
    }
  }

 private:
  Transparent transparent_;
};

template <typename P>
class ColumnCopier : public Oxel::PixelColumnCopier {
 public:
  explicit ColumnCopier(int direction) : direction_(direction) {}
  // Must come before copyColumn: the line length, in pixels, is the step between tile lines, and
  // while it is 0 the pixels land on one another.
  void setColumn(int lineLength, int column) override {
    lineLength_ = lineLength;
    column_ = column;
  }
  void copyColumn(void* tile, int line, const void* src, int srcIndex, int count) override {
    for (Index i = 0; i < count; ++i) {
      // Direction 3 reads the source run from its end while the tile lines still go down: srcIndex
      // 4 and count 3 read pixels 6, 5, 4. Other directions read 4, 5, 6.
      const Index from = direction_ == 3 ? srcIndex + count - 1 - i : srcIndex + i;
      store(tile, (line + i) * Index(lineLength_) + column_, load<P>(src, from));
    }
  }

 private:
  int lineLength_ = 0;
  int column_ = 0;
  int direction_;
};

// Row stitchers: the tile line starts offset bytes into the tile data.
template <typename P>
class LeftRightRowStitcher : public Oxel::RowStitcher {
 public:
  void setSourceLine(int a, int b) override { offset_ = Index(a) * Index(b); }
  void setDestination(void* row, int start, int) override {
    row_ = row;
    position_ = start;
  }
  void stitch(const void* tileData, int position, int count) override {
    if (count <= 0) return;
    const auto* line = static_cast<const std::uint8_t*>(tileData) + offset_;
    copyRun<P>(static_cast<std::uint8_t*>(row_) + Index(position_) * Index(sizeof(P)),
               line + Index(position) * Index(sizeof(P)), count);
    // The next piece starts where this one ended: with start 10, pieces of 4 and 6 pixels fill 10
    // to 13 and 14 to 19.
    position_ += count;
  }

 private:
  void* row_ = nullptr;
  int position_ = 0;
  Index offset_ = 0;
};

template <typename P>
class RightLeftRowStitcher : public Oxel::RowStitcher {
 public:
  void setSourceLine(int a, int b) override { offset_ = Index(a) * Index(b); }
  void setDestination(void* row, int start, int count) override {
    row_ = row;
    // Starts at the last pixel of the span and works down: start 0 and count 8 give 7, so a first
    // piece of 4 fills 7 to 4 and leaves position_ at 3.
    position_ = Index(start) + count - 1;
  }
  void stitch(const void* tileData, int position, int count) override {
    const auto* line = static_cast<const std::uint8_t*>(tileData) + offset_;
    for (Index i = 0; i < count; ++i) store(row_, position_ - i, load<P>(line, position + i));
    if (count > 0) position_ -= count;
  }

 private:
  void* row_ = nullptr;
  Index position_ = 0;
  Index offset_ = 0;
};

template <typename P, typename Transparent = KeyTest<P>>
class TransparentRowRowStitcher : public Oxel::RowStitcher {
 public:
  TransparentRowRowStitcher(int direction, Transparent transparent)
      : step_(direction == 1 ? -1 : 1), transparent_(transparent) {}
  void setSourceLine(int a, int b) override { offset_ = Index(a) * Index(b); }
  void setDestination(void* row, int start, int count) override {
    row_ = row;
    position_ = step_ < 0 ? Index(start) + count - 1 : start;
  }
  void stitch(const void* tileData, int position, int count) override {
    const auto* line = static_cast<const std::uint8_t*>(tileData) + offset_;
    for (Index i = 0; i < count; ++i) {
      const P p = load<P>(line, position + i);
      if (!transparent_(p)) store(row_, position_, p);
      // Moves on for skipped pixels too, or the rest of the row would shift into the gap.
      position_ += step_;
    }
  }

 private:
  void* row_ = nullptr;
  Index position_ = 0;
  Index offset_ = 0;
  int step_;
  Transparent transparent_;
};

// Column stitchers: setSourceLine takes the tile line length in bytes and
// the column in pixels; stitch reads down the column from a tile line.
template <typename P, bool sideZeroIsAfter>
class ColumnRowStitcher : public Oxel::ColumnStitcher {
 public:
  explicit ColumnRowStitcher(int direction) : step_(direction == 3 ? -1 : 1) {}
  void setSourceLine(int lineBytes, int column) override {
    // Bytes become pixels because load counts in P: a 256-byte line of 4-byte pixels gives 64. A
    // remainder is cut off, so lineBytes should be a multiple of sizeof(P).
    lineLength_ = lineBytes / int(sizeof(P));
    column_ = column;
  }
  void setDestination(void* row, int start, int count) override {
    row_ = row;
    position_ = step_ < 0 ? Index(start) + count - 1 : start;
    // The neighbour belongs to one destination: setNeighbourDestination has to follow
    // setDestination, and a row without that call is written alone.
    neighbourRow_ = nullptr;
  }
  void setNeighbourDestination(void* secondRow, int side) override {
    neighbourRow_ = secondRow;
    side_ = side;
  }
  void stitch(const void* tileData, int line, int count) override {
    const int neighbour = neighbourStep(side_, sideZeroIsAfter);
    for (Index i = 0; i < count; ++i) {
      const Index at = (line + i) * Index(lineLength_) + column_;
      store(row_, position_, load<P>(tileData, at));
      // Two rows are filled in one walk down the tile: with column 5 and a step of 1, row_ takes
      // column 5 and neighbourRow_ column 6 at the same position. The neighbour column must lie
      // within the line, or the read falls in an adjacent one.
      if (neighbourRow_) store(neighbourRow_, position_, load<P>(tileData, at + neighbour));
      position_ += step_;
    }
  }

 private:
  void* row_ = nullptr;
  void* neighbourRow_ = nullptr;
  Index position_ = 0;
  int lineLength_ = 0;
  int column_ = 0;
  int side_ = 0;
  int step_;
};

// Has no neighbour row, so a walk down the tile feeds one output row. Direction 3 fills the span
// from its end.
template <typename P, typename Transparent = KeyTest<P>>
class TransparentColumnRowStitcher : public Oxel::RowStitcher {
 public:
  TransparentColumnRowStitcher(int direction, Transparent transparent)
      : step_(direction == 3 ? -1 : 1), transparent_(transparent) {}
  void setSourceLine(int lineBytes, int column) override {
    lineLength_ = lineBytes / int(sizeof(P));
    column_ = column;
  }
  void setDestination(void* row, int start, int count) override {
    row_ = row;
    position_ = step_ < 0 ? Index(start) + count - 1 : start;
  }
  void stitch(const void* tileData, int line, int count) override {
    for (Index i = 0; i < count; ++i) {
      const P p = load<P>(tileData, (line + i) * Index(lineLength_) + column_);
      if (!transparent_(p)) store(row_, position_, p);
      position_ += step_;
    }
  }

 private:
  void* row_ = nullptr;
  Index position_ = 0;
  int lineLength_ = 0;
  int column_ = 0;
  int step_;
  Transparent transparent_;
};

// Row splitters: direction 0 copies in order, any other mirrors across the
// source width.
template <typename P>
class RowSplitter : public Oxel::RowSplitter {
 public:
  explicit RowSplitter(int direction) : mirrored_(direction != 0) {}
  void setSourceRow(const void* row, int width) override {
    row_ = row;
    width_ = width;
  }
  void setTargetColumn(int, int) override {}
  void split(void* tileLine, int targetIndex, int sourceIndex, int count) override {
    if (!mirrored_) {
      if (count <= 0) return;
      copyRun<P>(static_cast<std::uint8_t*>(tileLine) + Index(targetIndex) * Index(sizeof(P)),
                 static_cast<const std::uint8_t*>(row_) + Index(sourceIndex) * Index(sizeof(P)),
                 count);
      return;
    }
    // Mirrors sourceIndex itself, so pieces of one row fit together: in a width of 10, sourceIndex
    // 2 and count 3 read 7, 6, 5, and the next piece at 5 goes on with 4.
    const Index last = Index(width_) - 1 - sourceIndex;
    for (Index i = 0; i < count; ++i) store(tileLine, targetIndex + i, load<P>(row_, last - i));
  }

 private:
  const void* row_ = nullptr;
  int width_ = 0;
  bool mirrored_;
};

// Transparent splitters skip key pixels. Their reversed directions (1 and 3)
// take the run sourceIndex .. sourceIndex + count - 1 backwards instead of
// mirroring across the width as the plain splitters do; a mirrored paste
// cut into several pieces therefore needs the plain splitter.
template <typename P>
class TransparentRowSplitter : public Oxel::RowSplitter {
 public:
  TransparentRowSplitter(int direction, const PixelValue& key)
      : reversed_(direction != 0), key_(fromValue<P>(key)) {}
  void setSourceRow(const void* row, int) override { row_ = row; }
  void setTargetColumn(int, int) override {}
  void split(void* tileLine, int targetIndex, int sourceIndex, int count) override {
    for (Index i = 0; i < count; ++i) {
      // With sourceIndex 2 and count 3 the reversed read is 4, 3, 2 whatever the row width, which
      // is why setSourceRow ignores the width.
      const P p = load<P>(row_, reversed_ ? sourceIndex + count - 1 - i : sourceIndex + i);
      if (!(p == key_)) store(tileLine, targetIndex + i, p);
    }
  }

 private:
  const void* row_ = nullptr;
  bool reversed_;
  P key_;
};

// Column splitters: setTargetColumn takes the tile line length and column in
// pixels; split writes down the column from a tile line.
template <typename P, bool sideZeroIsAfter>
class ColumnRowSplitter : public Oxel::ColumnSplitter {
 public:
  explicit ColumnRowSplitter(int direction) : mirrored_(direction == 3) {}
  void setSourceRow(const void* row, int width) override {
    row_ = row;
    width_ = width;
  }
  void setTargetColumn(int lineLength, int column) override {
    lineLength_ = lineLength;
    column_ = column;
  }
  // Stays in force across setSourceRow, unlike the stitcher's neighbour; a null secondRow turns
  // the second column off.
  void setNeighbourSource(const void* secondRow, int side) override {
    neighbourRow_ = secondRow;
    side_ = side;
  }
  void split(void* tile, int line, int sourceIndex, int count) override {
    const int neighbour = neighbourStep(side_, sideZeroIsAfter);
    for (Index i = 0; i < count; ++i) {
      const Index from = mirrored_ ? Index(width_) - 1 - sourceIndex - i : sourceIndex + i;
      const Index at = (line + i) * Index(lineLength_) + column_;
      store(tile, at, load<P>(row_, from));
      // Both rows are read at the same index, mirrored or not, so the two columns stay aligned. A
      // neighbour step of -1 needs a column of at least 1, or the write lands on the line before.
      if (neighbourRow_) store(tile, at + neighbour, load<P>(neighbourRow_, from));
    }
  }

 private:
  const void* row_ = nullptr;
  const void* neighbourRow_ = nullptr;
  int width_ = 0;
  int lineLength_ = 0;
  int column_ = 0;
  int side_ = 0;
  bool mirrored_;
};

// Direction 3 reverses the run itself, as in TransparentRowSplitter. Skipped pixels still use up
// their tile line, so the others keep their places.
template <typename P>
class TransparentColumnRowSplitter : public Oxel::RowSplitter {
 public:
  TransparentColumnRowSplitter(int direction, const PixelValue& key)
      : reversed_(direction == 3), key_(fromValue<P>(key)) {}
  void setSourceRow(const void* row, int) override { row_ = row; }
  void setTargetColumn(int lineLength, int column) override {
    lineLength_ = lineLength;
    column_ = column;
  }
  void split(void* tile, int line, int sourceIndex, int count) override {
    for (Index i = 0; i < count; ++i) {
      const P p = load<P>(row_, reversed_ ? sourceIndex + count - 1 - i : sourceIndex + i);
      if (!(p == key_)) store(tile, (line + i) * Index(lineLength_) + column_, p);
    }
  }

 private:
  const void* row_ = nullptr;
  int lineLength_ = 0;
  int column_ = 0;
  bool reversed_;
  P key_;
};

}  // namespace WholePixel
