/*
 * Decodes run-length data into a single buffered row. start() finds the pixel data and already
 * decodes the first row, so a caller takes that with readRow() before nextRow() replaces it with
 * the following one. Compressed bytes pass through a window that ensure() refills and consume()
 * advances, while decodeRow() interprets the codes. A row can stop at a delta or before its
 * end-of-line code, so endOfBitmap_, needLineEnd_, deltaRows_ and deltaColumn_ carry that state
 * into the next call.
 */
#include "codecs/native/bmp/BmpRLERowIterator.h"

#include <climits>
#include <cstring>

#include "codecs/common/CodecErrorText.h"
#include "codecs/native/bmp/BmpHeader.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

BmpRLERowIterator::BmpRLERowIterator(Oxel::SeekableDataStreamInterface* stream, int height,
                                     int width, int bitCount, int rowBytes,
                                     std::uint32_t dataOffset, const std::uint8_t table[16])
    : stream_(stream),
      height_(height),
      width_(width),
      rowBytes_(rowBytes),
      rle8_(bitCount == 8),
      dataOffset_(dataOffset) {
  std::memcpy(table_, table, sizeof table_);
  // Every pixel becomes one output byte, for RLE4 too, so a row buffer smaller than the width
  // would be overrun by the runs.
  if (!stream_ || (bitCount != 8 && bitCount != 4) || width_ < 1 ||
      width_ > BmpHeader::kMaxRleWidth || rowBytes_ < width_)
    throwCorruptImageFileException();
}

BmpRLERowIterator::~BmpRLERowIterator() = default;

int BmpRLERowIterator::getRowBytes() { return rowBytes_; }

int BmpRLERowIterator::getNumRows() { return height_; }

int BmpRLERowIterator::getNumColumns() { return width_; }

void BmpRLERowIterator::start() {
  input_.resize(kInputBytes);
  row_.resize(rowBytes_);
  inputStart_ = inputCount_ = 0;
  rowsDone_ = 0;
  endOfBitmap_ = false;
  needLineEnd_ = false;
  deltaRows_ = 0;
  const int end = stream_->seek(0, Oxel::DataStreamSeekEnd);
  // Stream offsets are ints. An offset that cannot be reached leaves remaining_ at 0, and the
  // decodeRow() below then raises the corrupt-file error.
  if (end < 0 || dataOffset_ > static_cast<std::uint32_t>(INT_MAX) ||
      stream_->seek(static_cast<int>(dataOffset_), Oxel::DataStreamSeekBegin) !=
          static_cast<int>(dataOffset_))
    remaining_ = 0;
  else
    remaining_ = end > static_cast<int>(dataOffset_) ? end - static_cast<int>(dataOffset_) : 0;
  position_ = dataOffset_;
  decodeRow();
}

void BmpRLERowIterator::finish() {
  input_.resize(0);
  row_.resize(0);
}

void BmpRLERowIterator::readRow(Oxel::DataBuffer& row) {
  if (row_.getSize() < rowBytes_) return;
  // A shorter destination gets the leading bytes of the row; outside start() and finish() it is
  // left untouched.
  const int n = row.getSize() < rowBytes_ ? row.getSize() : rowBytes_;
  if (n > 0 && row.getData()) std::memcpy(row.getData(), row_.getData(), static_cast<std::size_t>(n));
}

bool BmpRLERowIterator::nextRow() {
  // Outside start and finish there are no buffers to decode into.
  if (row_.getSize() < rowBytes_ || input_.getSize() < kInputBytes) return false;
  // Counts the row being left: with a height of 3, the first two calls decode rows and the third
  // returns false.
  if (++rowsDone_ >= height_) return false;
  decodeRow();
  return true;
}

// Requests stay at 255 bytes or less, well within the window. A refill moves the unconsumed bytes
// to the front, so pointers into input_ must be taken after this call, not before it.
bool BmpRLERowIterator::ensure(int n) {
  if (inputCount_ >= n) return true;
  if (remaining_ > 0) {
    std::uint8_t* data = input_.getData();
    std::memmove(data, data + inputStart_, static_cast<std::size_t>(inputCount_));
    inputStart_ = 0;
    const std::int64_t space = kInputBytes - inputCount_;
    const int want = static_cast<int>(remaining_ < space ? remaining_ : space);
    // Other readers of the stream (the frame, further iterators) may have
    // moved it since the last refill.
    int delivered = -1;
    if (stream_->seek(static_cast<int>(position_), Oxel::DataStreamSeekBegin) == position_)
      stream_->read(want, data + inputCount_, &delivered);
    if (delivered == want) {
      inputCount_ += want;
      remaining_ -= want;
      position_ += want;
    } else {
      remaining_ = 0;  // the stream ended before its size said
    }
  }
  return inputCount_ >= n;
}

void BmpRLERowIterator::consume(int n) {
  inputStart_ += n;
  inputCount_ -= n;
}

// Needs x no greater than width_. RLE4 alternates the two nibbles, high one first: count 5 with
// value 0x3A gives 3, A, 3, A, 3, each looked up in table_.
void BmpRLERowIterator::fillRun(int& x, int count, std::uint8_t value) {
  std::uint8_t* out = row_.getData();
  const int n = count < width_ - x ? count : width_ - x;
  if (rle8_) {
    std::memset(out + x, value, static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < n; ++i) out[x + i] = table_[(i & 1) ? value & 0x0F : value >> 4];
  }
  x += n;
}

void BmpRLERowIterator::skipAbsolute(int pixels) {
  const int bytes = rle8_ ? pixels : (pixels + 1) / 2;
  if (!ensure(bytes)) throwCorruptImageFileException();
  consume(bytes);
  // Absolute runs are padded to 16-bit words. In RLE4, 5 pixels take 3 bytes and a pad, while 3
  // pixels take 2 bytes and none; in RLE8, 3 pixels take 3 bytes and a pad.
  const bool pad = rle8_ ? (pixels & 1) != 0 : (pixels % 4 == 1 || pixels % 4 == 2);
  // A pad byte past the end of the data is not needed.
  if (pad && ensure(1)) consume(1);
}

bool BmpRLERowIterator::finishLine() {
  while (true) {
    if (!ensure(2)) throwCorruptImageFileException();
    const int count = input_.getData()[inputStart_];
    const int value = input_.getData()[inputStart_ + 1];
    consume(2);
    if (count > 0) continue;  // past the row's end
    if (value == 0) return true;
    if (value == 1) {
      endOfBitmap_ = true;
      return true;
    }
    if (value == 2) {
      if (!ensure(2)) throwCorruptImageFileException();
      const int dy = input_.getData()[inputStart_ + 1];
      consume(2);
      if (dy > 0) {
        deltaRows_ = dy;
        // A move down from past the row's end lands past the end of the target row too. That row
        // therefore stays cleared, and its own end of line is looked for next.
        deltaColumn_ = width_;
        return false;
      }
      continue;
    }
    skipAbsolute(value);
  }
}

void BmpRLERowIterator::decodeRow() {
  std::uint8_t* out = row_.getData();
  std::memset(out, 0, static_cast<std::size_t>(rowBytes_));
  // The previous row filled up: what follows up to its end of line lies past
  // its end.
  if (needLineEnd_ && !endOfBitmap_ && deltaRows_ == 0) {
    needLineEnd_ = false;
    // The result is not needed, because endOfBitmap_ and deltaRows_ tell the code below how the
    // line ended. Without this call, the end-of-line code of a full row would be taken for an
    // empty next row.
    finishLine();
  }
  needLineEnd_ = false;
  if (endOfBitmap_) return;
  int x = 0;
  if (deltaRows_ > 0) {
    // With a delta of 3 rows down, the next two calls return cleared rows and the third goes on at
    // deltaColumn_.
    if (--deltaRows_ > 0) return;
    x = deltaColumn_;
  }

  while (x < width_) {
    if (!ensure(2)) throwCorruptImageFileException();
    const std::uint8_t* in = input_.getData() + inputStart_;
    const int count = in[0];
    const std::uint8_t value = in[1];
    consume(2);
    if (count > 0) {
      fillRun(x, count, value);
      continue;
    }
    if (value == 0) return;  // end of line
    if (value == 1) {        // end of bitmap
      endOfBitmap_ = true;
      return;
    }
    if (value == 2) {  // delta: right, then down
      if (!ensure(2)) throwCorruptImageFileException();
      const int dx = input_.getData()[inputStart_];
      const int dy = input_.getData()[inputStart_ + 1];
      consume(2);
      const int column = x + dx < width_ ? x + dx : width_;
      if (dy == 0) {
        x = column;
        continue;
      }
      deltaRows_ = dy;
      deltaColumn_ = column;
      return;
    }
    // Absolute run of value pixels, cut at the row's end.
    const int pixels = value;
    const int bytes = rle8_ ? pixels : (pixels + 1) / 2;
    // The whole run has to be buffered, including pixels that will be cut, so that the copy can
    // read it in one piece.
    if (!ensure(bytes)) throwCorruptImageFileException();
    const std::uint8_t* data = input_.getData() + inputStart_;
    const int n = pixels < width_ - x ? pixels : width_ - x;
    if (rle8_) {
      std::memcpy(out + x, data, static_cast<std::size_t>(n));
    } else {
      for (int i = 0; i < n; ++i)
        out[x + i] = table_[(i & 1) ? data[i / 2] & 0x0F : data[i / 2] >> 4];
    }
    x += n;
    // Comes after the copy, since fetching the pad byte can refill the window and move the bytes
    // data points to.
    skipAbsolute(pixels);
  }
  needLineEnd_ = true;
}
