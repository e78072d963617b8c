/*
 * Decodes the pixel data of a Targa file one row at a time into buffer_, from which readRow()
 * copies. start() decodes the first row, each nextRow() the following one, and finish() frees the
 * input block, so callers go start, readRow, nextRow, readRow and so on. take() feeds the decoder
 * from a block refilled by positioned reads, and decodeRow() turns the stored bytes into output
 * pixels in place. Calling start() again rewinds to the first row.
 */
#include "codecs/native/targa/TargaRowIterator.h"

#include <algorithm>
#include <cstring>

#include "codecs/native/targa/TargaFile.h"
#include "oxel/DataModel.h"

namespace {
constexpr int kInputBytes = 4096;
}  // namespace

TargaRowIterator::TargaRowIterator(std::shared_ptr<const TargaFile> file)
    : file_(std::move(file)), rows_(file_->height()), columns_(file_->width()) {
  // Stored and converted bytes share this buffer, so it takes the larger size: 100 pixels of 24
  // bits need 300 bytes stored but 400 as RGBA.
  buffer_.resize(static_cast<int>(std::max(file_->storedRowBytes(), file_->outputRowBytes())));
}

TargaRowIterator::~TargaRowIterator() = default;

int TargaRowIterator::getRowBytes() { return static_cast<int>(file_->outputRowBytes()); }

void TargaRowIterator::readRow(Oxel::DataBuffer& row) {
  const int bytes = std::min(getRowBytes(), row.getSize());
  if (bytes > 0) std::memcpy(row.getData(), buffer_.getData(), static_cast<std::size_t>(bytes));
}

// Answers true even past the last row, where the buffer keeps its old content, so callers must
// count rows with getNumRows().
bool TargaRowIterator::nextRow() {
  ++row_;
  if (row_ < rows_) decodeRow();
  return true;
}

int TargaRowIterator::getNumRows() { return rows_; }

int TargaRowIterator::getNumColumns() { return columns_; }

void TargaRowIterator::start() {
  if (!input_) input_ = std::make_unique<std::uint8_t[]>(kInputBytes);
  inputOffset_ = file_->dataOffset();
  cursor_ = filled_ = 0;
  pending_ = 0;
  row_ = 0;
  decodeRow();
}

void TargaRowIterator::finish() { input_.reset(); }

// A request may span refills: with 100 bytes left, asking for 300 copies 100, refills, then copies
// 200. A short count means the data ended or there is no input block.
std::size_t TargaRowIterator::take(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (cursor_ == filled_) {
      if (!input_) return done;
      filled_ = static_cast<int>(file_->readAt(inputOffset_, input_.get(), kInputBytes));
      cursor_ = 0;
      inputOffset_ += filled_;
      if (filled_ == 0) return done;
    }
    const std::size_t step = std::min(n - done, static_cast<std::size_t>(filled_ - cursor_));
    std::memcpy(out + done, input_.get() + cursor_, step);
    cursor_ += static_cast<int>(step);
    done += step;
  }
  return done;
}

// Header 0x87 is a run of 8 pixels. In a row of 5 it fills the row and leaves pending_ at 3, so
// the next row starts with 3 more copies of runValue_ before a new header is read.
void TargaRowIterator::decodeRleRow(std::uint8_t* stored) {
  const int bytes = file_->bytesPerPixel();
  int x = 0;
  while (x < columns_) {
    if (pending_ == 0) {
      std::uint8_t header = 0;
      if (take(&header, 1) != 1) return;
      pending_ = (header & 0x7F) + 1;
      pendingRun_ = (header & 0x80) != 0;
      if (pendingRun_ && take(runValue_, static_cast<std::size_t>(bytes)) != static_cast<std::size_t>(bytes)) {
        // Without this reset the next row would go on with a packet whose pixel value was only
        // partly read.
        pending_ = 0;
        return;
      }
    }
    const int count = std::min(pending_, columns_ - x);
    std::uint8_t* at = stored + static_cast<std::ptrdiff_t>(x) * bytes;
    if (pendingRun_) {
      for (int i = 0; i < count; ++i) std::memcpy(at + i * bytes, runValue_, static_cast<std::size_t>(bytes));
    } else {
      const std::size_t wanted = static_cast<std::size_t>(count) * bytes;
      if (take(at, wanted) != wanted) {
        pending_ = 0;
        return;
      }
    }
    x += count;
    pending_ -= count;
  }
}

void TargaRowIterator::toRgba(const std::uint8_t* stored, int bytes, bool alpha,
                              std::uint8_t out[4]) {
  switch (bytes) {
    case 1:
      out[0] = out[1] = out[2] = stored[0];
      out[3] = 255;
      break;
    case 2: {
      // Five bits per channel, with the top bit ignored: 0x4210 gives 16 for each channel, which
      // widens to 131.
      const int v = stored[0] | stored[1] << 8;
      out[0] = TargaFile::widen5(v >> 10 & 0x1F);
      out[1] = TargaFile::widen5(v >> 5 & 0x1F);
      out[2] = TargaFile::widen5(v & 0x1F);
      out[3] = 255;
      break;
    }
    default:
      out[0] = stored[2];
      out[1] = stored[1];
      out[2] = stored[0];
      out[3] = bytes == 4 && alpha ? stored[3] : 255;
      break;
  }
}

void TargaRowIterator::decodeRow() {
  std::uint8_t* data = buffer_.getData();
  const int bytes = file_->bytesPerPixel();
  const std::size_t storedBytes = static_cast<std::size_t>(file_->storedRowBytes());
  // Bytes missing from the file therefore count as 0; a missing 24-bit pixel comes out as 0, 0, 0
  // with alpha 255.
  std::memset(data, 0, static_cast<std::size_t>(buffer_.getSize()));
  if (file_->isRle()) {
    decodeRleRow(data);
  } else {
    take(data, storedBytes);
  }
  // Converted in place from the end backward: each output pixel is at least
  // as wide as its stored bytes, except for palette and gray, which shrink.
  if (file_->dataModelType() == DataModelTypeRgb) {
    // Going forward, the four bytes of pixel 0 would overwrite byte 3, where stored pixel 1 begins
    // in 24-bit data. The rgba temporary is needed because source and target overlap in pixel 0.
    for (int x = columns_ - 1; x >= 0; --x) {
      std::uint8_t rgba[4];
      toRgba(data + static_cast<std::ptrdiff_t>(x) * bytes, bytes, file_->hasAlpha(), rgba);
      std::memcpy(data + static_cast<std::ptrdiff_t>(x) * 4, rgba, 4);
    }
  } else if (bytes > 1) {
    // The low byte of each little-endian value.
    for (int x = 0; x < columns_; ++x) data[x] = data[static_cast<std::ptrdiff_t>(x) * bytes];
    // Clears the stored bytes left behind the shortened row: with 100 two-byte pixels, bytes 100
    // to 199.
    std::memset(data + columns_, 0, storedBytes - static_cast<std::size_t>(columns_));
  }
}
