/*
 * Decodes a JPEG row by row. start begins the decompression and fills the first batch, readRow
 * copies the current row without moving, nextRow moves on and decodes again when the batch is used
 * up, and finish drains the rest. delivered_ counts rows passed in the image, position_ rows
 * passed in the batch. Once a step fails, failed_ stays set and these calls raise again.
 */
#include "codecs/jpeg/JfifRowIterator.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kBatchLines = 4;
}  // namespace

JfifRowIterator::JfifRowIterator(JfifDecompressor* decompressor, JfifErrorManager& errors,
                                 int height, int width)
    : width_(width), height_(height), decompressor_(decompressor), errors_(errors) {
  jpeg_decompress_struct* info = decompressor_->get();
  switch (info->jpeg_color_space) {
    case JCS_YCbCr:
    case JCS_RGB:
      info->out_color_space = JCS_RGB;
      outputComponents_ = 3;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // The library turns YCCK into CMYK but not CMYK into RGB, so convertBatch does that last
      // step.
      info->out_color_space = JCS_CMYK;
      outputComponents_ = 4;
      oneLineAtATime_ = true;
      break;
    default:
      info->out_color_space = JCS_GRAYSCALE;
      outputComponents_ = 1;
      break;
  }
  rowBytes_ = outputComponents_ == 1 ? width_ : 4 * width_;
  stride_ = outputComponents_ * width_;
  info->dct_method = JDCT_IFAST;
  // A batch is decoded and widened in the same buffer, which needs room for the larger form: 10
  // RGB pixels take 30 bytes decoded and 40 delivered, so four rows need 160.
  batch_.resize(kBatchLines * std::max(rowBytes_, stride_));
}

JfifRowIterator::~JfifRowIterator() { delete decompressor_; }

int JfifRowIterator::getRowBytes() { return rowBytes_; }

int JfifRowIterator::getNumRows() { return height_; }

int JfifRowIterator::getNumColumns() { return width_; }

void JfifRowIterator::fail() {
  failed_ = true;
  throwCorruptImageFileException();
}

void JfifRowIterator::start() {
  if (failed_) fail();
  if (started_) return;
  jpeg_decompress_struct* info = decompressor_->get();
  if (!runGuarded(errors_, [info] { jpeg_start_decompress(info); })) fail();
  started_ = true;
  // batch_ was sized from the header's values, so another output size or component count could
  // write past its end.
  if (info->output_components != outputComponents_ ||
      static_cast<int>(info->output_width) != width_ ||
      static_cast<int>(info->output_height) != height_)
    fail();
  delivered_ = 0;
  if (height_ > 0) fillBatch();
}

void JfifRowIterator::fillBatch() {
  const int wanted = oneLineAtATime_ ? 1 : std::min(kBatchLines, height_ - delivered_);
  JSAMPROW lines[kBatchLines];
  for (int i = 0; i < wanted; ++i) lines[i] = batch_.getData() + i * stride_;
  jpeg_decompress_struct* info = decompressor_->get();
  int got = 0;
  const bool ok = runGuarded(errors_, [info, &lines, &got, wanted] {
    while (got < wanted) {
      const JDIMENSION n = jpeg_read_scanlines(info, lines + got, static_cast<JDIMENSION>(wanted - got));
      if (n == 0) break;
      got += static_cast<int>(n);
    }
  });
  if (!ok) fail();
  // Rows the library did not deliver are zeroed before the conversion, so in RGB they come out as
  // opaque black.
  if (got < wanted)
    std::memset(lines[0] + got * stride_, 0, static_cast<std::size_t>((wanted - got) * stride_));
  convertBatch(wanted);
  batchRows_ = wanted;
  position_ = 0;
}

void JfifRowIterator::convertBatch(int lines) {
  std::uint8_t* bytes = batch_.getData();
  // Decoded lines lie back to back without padding, so the batch is converted as one run of
  // pixels. Afterwards the rows are rowBytes_ apart, as readRow expects.
  const int pixels = lines * width_;
  if (outputComponents_ == 3) {
    // Widened in place from the last pixel on, so no pixel is overwritten before it is read.
    for (int i = pixels - 1; i >= 0; --i) {
      const std::uint8_t red = bytes[3 * i];
      const std::uint8_t green = bytes[3 * i + 1];
      const std::uint8_t blue = bytes[3 * i + 2];
      std::uint8_t* out = bytes + 4 * i;
      out[0] = red;
      out[1] = green;
      out[2] = blue;
      out[3] = 255;
    }
  } else if (outputComponents_ == 4) {
    // Adobe stores CMYK inverted: a channel is cy x bk / 255, rounded half up.
    for (int i = 0; i < pixels; ++i) {
      std::uint8_t* p = bytes + 4 * i;
      const int black = p[3];
      // A channel of 200 with black 128 gives (25600 + 127) / 255 = 100; black 0 gives 0 whatever
      // the channel.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * black + 127) / 255);
      p[3] = 255;
    }
  }
}

void JfifRowIterator::readRow(Oxel::DataBuffer& row) {
  if (failed_) fail();
  const int size = row.getSize();
  if (size <= 0) return;
  if (!started_ || delivered_ >= height_) {
    std::memset(row.getData(), 0, static_cast<std::size_t>(size));
    return;
  }
  const int n = std::min(size, rowBytes_);
  std::memcpy(row.getData(), batch_.getData() + position_ * rowBytes_, static_cast<std::size_t>(n));
  if (n < size) std::memset(row.getData() + n, 0, static_cast<std::size_t>(size - n));
}

bool JfifRowIterator::nextRow() {
  if (failed_) fail();
  if (!started_ || delivered_ >= height_) return true;
  ++delivered_;
  ++position_;
  // For 10 RGB rows, batches are decoded at rows 0, 4 and 8, the last with 2 lines.
  if (delivered_ < height_ && position_ >= batchRows_) fillBatch();
  return true;
}

void JfifRowIterator::finish() {
  if (failed_) fail();
  if (!started_ || finished_) return;
  finished_ = true;
  jpeg_decompress_struct* info = decompressor_->get();
  JSAMPROW line = batch_.getData();
  const bool ok = runGuarded(errors_, [info, line] {
    JSAMPROW lines[1] = {line};
    // jpeg_finish_decompress raises an error while scanlines are unread, so the rest is read
    // first, with batch_ as scratch space.
    while (info->output_scanline < info->output_height)
      if (jpeg_read_scanlines(info, lines, 1) == 0) break;
    jpeg_finish_decompress(info);
  });
  if (!ok) fail();
  delivered_ = height_;
}
