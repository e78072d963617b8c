#pragma once

// The 1-bit blitter family. Positions and counts are in bits. Transparency
// means that 0 bits are transparent: the transparent copier ORs the source
// into the destination and the transparent stitchers and splitters write only
// the runs of 1 bits. The column classes have no neighbour variant.

#include <cstddef>
#include <cstdint>

#include "runtime/blit/PixelColumnCopier.h"
#include "runtime/blit/PixelCopier.h"
#include "runtime/blit/RowSplitter.h"
#include "runtime/blit/RowStitcher.h"

class OneBitPixelCopier : public Oxel::PixelCopier {
 public:
  void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) override;
  // Sets or clears count bits by the low bit of the value's first byte.
  void fill(void* dst, int dstIndex, PixelValue value, int count) override;
};

class OneBitTransparentPixelCopier final : public OneBitPixelCopier {
 public:
  void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) override;
};

class OneBitColumnPixelCopier final : public Oxel::PixelColumnCopier {
 public:
  explicit OneBitColumnPixelCopier(int direction) : direction_(direction) {}
  void setColumn(int lineLength, int column) override {
    lineLength_ = lineLength;
    column_ = column;
  }
  void copyColumn(void* tile, int line, const void* src, int srcIndex, int count) override;

 private:
  int lineLength_ = 0;
  int column_ = 0;
  int direction_;
};

class OneBitLeftRightRowStitcher final : public Oxel::RowStitcher {
 public:
  void setSourceLine(int a, int b) override { offset_ = std::ptrdiff_t(a) * b; }
  void setDestination(void* row, int start, int count) override;
  void stitch(const void* tileData, int position, int count) override;

 private:
  std::uint8_t* row_ = nullptr;
  int position_ = 0;
  std::ptrdiff_t offset_ = 0;
};

class OneBitRightLeftRowStitcher final : public Oxel::RowStitcher {
 public:
  void setSourceLine(int a, int b) override { offset_ = std::ptrdiff_t(a) * b; }
  void setDestination(void* row, int start, int count) override;
  void stitch(const void* tileData, int position, int count) override;

 private:
  std::uint8_t* row_ = nullptr;
  int position_ = 0;
  std::ptrdiff_t offset_ = 0;
};

class OneBitTransparentRowRowStitcher final : public Oxel::RowStitcher {
 public:
  explicit OneBitTransparentRowRowStitcher(int direction) : reversed_(direction == 1) {}
  void setSourceLine(int a, int b) override { offset_ = std::ptrdiff_t(a) * b; }
  void setDestination(void* row, int start, int count) override;
  void stitch(const void* tileData, int position, int count) override;

 private:
  std::uint8_t* row_ = nullptr;
  int position_ = 0;
  std::ptrdiff_t offset_ = 0;
  bool reversed_;
};

// setSourceLine takes the tile line length in bytes and the column in pixels.
class OneBitColumnRowStitcher : public Oxel::RowStitcher {
 public:
  explicit OneBitColumnRowStitcher(int direction) : step_(direction == 3 ? -1 : 1) {}
  void setSourceLine(int lineBytes, int column) override {
    lineLength_ = std::ptrdiff_t(lineBytes) * 8;
    column_ = column;
  }
  void setDestination(void* row, int start, int count) override;
  void stitch(const void* tileData, int line, int count) override;

 protected:
  virtual bool transparent() const { return false; }

 private:
  std::uint8_t* row_ = nullptr;
  std::ptrdiff_t position_ = 0;
  std::ptrdiff_t lineLength_ = 0;
  int column_ = 0;
  int step_;
};

class OneBitTransparentColumnRowStitcher final : public OneBitColumnRowStitcher {
 public:
  using OneBitColumnRowStitcher::OneBitColumnRowStitcher;

 protected:
  bool transparent() const override { return true; }
};

// Direction 0 copies in order; any other direction mirrors across the width
// (the transparent splitter too).
class OneBitRowSplitter : public Oxel::RowSplitter {
 public:
  explicit OneBitRowSplitter(int direction) : mirrored_(direction != 0) {}
  void setSourceRow(const void* row, int width) override {
    row_ = static_cast<const std::uint8_t*>(row);
    width_ = width;
  }
  void setTargetColumn(int, int) override {}
  void split(void* tileLine, int targetIndex, int sourceIndex, int count) override;

 protected:
  virtual bool transparent() const { return false; }

 private:
  const std::uint8_t* row_ = nullptr;
  int width_ = 0;
  bool mirrored_;
};

class OneBitTransparentRowSplitter final : public OneBitRowSplitter {
 public:
  using OneBitRowSplitter::OneBitRowSplitter;

 protected:
  bool transparent() const override { return true; }
};

// setTargetColumn takes the tile line length and the column in pixels.
class OneBitColumnRowSplitter : public Oxel::RowSplitter {
 public:
  explicit OneBitColumnRowSplitter(int direction) : mirrored_(direction == 3) {}
  void setSourceRow(const void* row, int width) override {
    row_ = static_cast<const std::uint8_t*>(row);
    width_ = width;
  }
  void setTargetColumn(int lineLength, int column) override {
    lineLength_ = lineLength;
    column_ = column;
  }
  void split(void* tile, int line, int sourceIndex, int count) override;

 protected:
  virtual bool transparent() const { return false; }

 private:
  const std::uint8_t* row_ = nullptr;
  int width_ = 0;
  int lineLength_ = 0;
  int column_ = 0;
  bool mirrored_;
};

class OneBitTransparentColumnRowSplitter final : public OneBitColumnRowSplitter {
 public:
  using OneBitColumnRowSplitter::OneBitColumnRowSplitter;

 protected:
  bool transparent() const override { return true; }
};
