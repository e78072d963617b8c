/*
 * Turns a decoder whose header has been read into rows of a fixed layout. The constructor requests
 * the libpng transformations for the image kind, and start lets libpng settle them and checks the
 * resulting row length before any row is read. The plain iterator keeps just the current row, so
 * nextRow decodes and readRow copies; the interlaced one decodes all passes in start and then only
 * moves an index. Callers begin with start, then alternate readRow and nextRow until it returns
 * false.
 */
#include "codecs/png/PngRowIterator.h"

#include <cstring>
#include <new>
#include <vector>

#include "codecs/png/PngCallbacks.h"
#include "codecs/png/PngDecoder.h"
#include "oxel/DataModel.h"

namespace {

int rowBytesOf(const PngRowLayout& layout) {
  switch (layout.kind) {
    case DataModelTypeRgb:
      return layout.width * 4;
    case DataModelTypeBitonal:
      // Eight pixels to a byte, rounded up: a width of 10 takes 2 bytes.
      return (layout.width + 7) / 8;
    default:
      return layout.width;
  }
}

}  // namespace

template <class Call>
void PngRowIterator::call(const Call& sequence) {
  // A failed libpng structure is in an undefined state, so failed_ is tested first and
  // short-circuits the call.
  if (failed_ || !pngGuarded(decoder_->png(), sequence)) fail();
}

void PngRowIterator::fail() {
  failed_ = true;
  throwCorruptImageFileException();
}

PngRowIterator::PngRowIterator(PngDecoder* decoder, bool ownsDecoder, const PngRowLayout& layout)
    : decoder_(decoder), ownsDecoder_(ownsDecoder), layout_(layout), rowBytes_(rowBytesOf(layout)) {
  png_structp png = decoder_->png();
  const int bitDepth = layout_.bitDepth;
  const int colourType = layout_.colourType;
  const int kind = layout_.kind;
  const bool hasTrns = layout_.hasTrns;
  const bool ok = pngGuarded(png, [&] {
    // These are only requests; they take effect in png_read_update_info, so they must all precede
    // updateInfo.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
    if (kind == DataModelTypeRgb) {
      // Expanding turns the tRNS key into an alpha channel, which already gives 4 bytes. Otherwise
      // the filler adds the fourth byte to RGB; libpng leaves RGBA rows as they are.
      if (hasTrns)
        png_set_expand(png);
      else
        png_set_filler(png, 255, PNG_FILLER_AFTER);
    } else if (kind == DataModelTypePalette) {
      // Gives each index its own byte without scaling it, so it still addresses the palette.
      if (bitDepth < 8) png_set_packing(png);
    } else if (kind == DataModelTypeGray) {
      // Levels 0-255, and no alpha channel for a tRNS grey.
      if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    }
  });
  if (!ok) {
    // The destructor will not run after this throw, so an owned decoder is deleted here.
    if (ownsDecoder_) delete decoder_;
    throwCorruptImageFileException();
  }
}

PngRowIterator::~PngRowIterator() {
  if (ownsDecoder_) delete decoder_;
}

int PngRowIterator::getRowBytes() { return rowBytes_; }

int PngRowIterator::getNumRows() { return layout_.height; }

int PngRowIterator::getNumColumns() { return layout_.width; }

void PngRowIterator::updateInfo() {
  png_structp png = decoder_->png();
  png_infop info = decoder_->info();
  call([&] { png_read_update_info(png, info); });
  // libpng writes this many bytes into buffers sized by rowBytes_, so a different length must stop
  // the read before the first row.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(rowBytes_)) fail();
}

void PngRowIterator::deliver(const std::uint8_t* source, Oxel::DataBuffer& row) const {
  // Copies no more than the caller's buffer holds; a shorter buffer gets the start of the row.
  const int n = row.getSize() < rowBytes_ ? row.getSize() : rowBytes_;
  if (n <= 0 || !source) return;
  std::uint8_t* out = row.getData();
  if (layout_.kind == DataModelTypeBitonal) {
    // In a PNG 1-bit grey sample 0 is black, while delivered rows use 1 for black. Unused bits at
    // the end of the row are inverted too.
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(~source[i]);
  } else {
    std::memcpy(out, source, static_cast<std::size_t>(n));
  }
}

void PngRowIterator::readNext() {
  png_structp png = decoder_->png();
  png_bytep data = row_.getData();
  call([&] { png_read_row(png, data, nullptr); });
}

void PngRowIterator::start() {
  if (failed_) fail();
  currentRow_ = 0;
  if (started_) return;  // libpng reads its input once
  started_ = true;
  updateInfo();
  row_.resize(rowBytes_);
  // The first row is decoded ahead, so readRow works directly after start and may be repeated for
  // the same row.
  if (layout_.height > 0) readNext();
}

void PngRowIterator::readRow(Oxel::DataBuffer& row) {
  if (failed_) fail();
  deliver(row_.getData(), row);
}

bool PngRowIterator::nextRow() {
  if (failed_) fail();
  // With 3 rows the index stops at 2, and libpng is not asked for a row beyond the last.
  if (currentRow_ + 1 >= layout_.height) return false;
  ++currentRow_;
  readNext();
  return true;
}

void PngRowIterator::finish() {}

PngInterlacedRowIterator::PngInterlacedRowIterator(PngDecoder* decoder, bool ownsDecoder,
                                                   const PngRowLayout& layout)
    : PngRowIterator(decoder, ownsDecoder, layout) {}

PngInterlacedRowIterator::~PngInterlacedRowIterator() = default;

void PngInterlacedRowIterator::start() {
  if (failed_) fail();
  currentRow_ = 0;
  if (started_) return;
  started_ = true;
  png_structp png = decoder_->png();
  int passes = 1;
  // Must come before updateInfo. It returns 7 for Adam7, and each pass then runs over all rows at
  // full width.
  call([&] { passes = png_set_interlace_handling(png); });
  updateInfo();
  const std::uint64_t rows = static_cast<std::uint64_t>(layout_.height);
  const std::uint64_t bytes = rows * static_cast<std::uint64_t>(rowBytes_);
  // The row count is tested for zero first because the next test divides by it.
  if (rows == 0 || bytes / rows != static_cast<std::uint64_t>(rowBytes_) || bytes > kMaxImageBytes) fail();
  image_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
  std::vector<png_bytep> pointers;
  try {
    pointers.resize(static_cast<std::size_t>(rows));
  } catch (const std::bad_alloc&) {
    // Dropping the image lets one test below cover failure of either allocation.
    image_.reset();
  }
  if (!image_) fail();
  // Each pass merges its pixels into what the rows already hold, so the buffer needs defined
  // contents from the start.
  std::memset(image_.get(), 0, static_cast<std::size_t>(bytes));
  for (std::uint64_t r = 0; r < rows; ++r) pointers[r] = image_.get() + r * static_cast<std::uint64_t>(rowBytes_);
  png_bytepp table = pointers.data();
  const png_uint_32 height = static_cast<png_uint_32>(layout_.height);
  for (int pass = 0; pass < passes; ++pass)
    call([&] { png_read_rows(png, table, nullptr, height); });
}

void PngInterlacedRowIterator::readRow(Oxel::DataBuffer& row) {
  if (failed_) fail();
  if (!image_) return;
  deliver(image_.get() + static_cast<std::size_t>(currentRow_) * static_cast<std::size_t>(rowBytes_), row);
}

bool PngInterlacedRowIterator::nextRow() {
  if (failed_) fail();
  if (currentRow_ + 1 >= layout_.height) return false;
  ++currentRow_;
  return true;
}

// Frees the decoded image; from then on readRow leaves the caller's buffer untouched.
void PngInterlacedRowIterator::finish() { image_.reset(); }
