/*
 * Decodes the coded pixel data behind a CALS header into a single row buffer, one row at a time.
 * start decodes the first row, readRow copies the current row out and nextRow replaces it with the
 * one after. Calls therefore run start, readRow, nextRow, readRow and so on until nextRow answers
 * false, and finish frees the buffer and the decoder.
 */
#include "codecs/native/cals/CalsRowIterator.h"

#include <cstring>
#include <new>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CodecErrorText.h"
#include "codecs/native/cals/CalsHeader.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

namespace {

constexpr int kModeT6 = 3;
constexpr int kMostSignificantFirst = 1;

// Reads and drops the header bytes; false when the stream ends first.
bool skipHeader(Oxel::DataStreamInterface& stream) {
  std::uint8_t header[CalsHeader::kBytes];
  int delivered = 0;
  stream.read(CalsHeader::kBytes, header, &delivered);
  // Equality catches both a short count and the -1 that CalsStreamIo reports for a request not met
  // in full.
  return delivered == CalsHeader::kBytes;
}

}  // namespace

CalsRowIterator::CalsRowIterator(Oxel::DataStreamInterface* stream, int width, int height,
                                 int rowBytes)
    : stream_(stream), width_(width), height_(height), rowBytes_(rowBytes) {}

CalsRowIterator::~CalsRowIterator() = default;

int CalsRowIterator::getRowBytes() { return rowBytes_; }
int CalsRowIterator::getNumRows() { return height_; }
int CalsRowIterator::getNumColumns() { return width_; }

void CalsRowIterator::start() {
  finish();
  // Back to the pixel data; a stream that cannot rewind is read from where it stands.
  if (stream_->rewind() && !skipHeader(*stream_))
    throwCorruptImageFileException();
  row_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes_)]);
  if (!row_) throwCorruptImageFileException();
  std::memset(row_.get(), 0, static_cast<std::size_t>(rowBytes_));
  decoder_.reset(createCCITTDecoder());
  decoder_->init(kModeT6, kMostSignificantFirst, 0, width_);
  decoder_->start(stream_);
  decoder_->decodeRow(row_.get(), rowBytes_);
  // The first row is already in the buffer, so with a height of 3 nextRow answers true twice and
  // then false.
  rowsDecoded_ = 1;
}

void CalsRowIterator::readRow(Oxel::DataBuffer& row) {
  // Before start or after finish there is no row, and the caller's buffer stays as it was.
  if (!row_) return;
  if (row.getSize() < rowBytes_) Oxel::raise<Oxel::FormatCodecException>("Invalid parameter", 6);
  std::memcpy(row.getData(), row_.get(), static_cast<std::size_t>(rowBytes_));
}

bool CalsRowIterator::nextRow() {
  if (!decoder_ || rowsDecoded_ >= height_) return false;
  try {
    decoder_->decodeRow(row_.get(), rowBytes_);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    return false;
  }
  ++rowsDecoded_;
  return true;
}

void CalsRowIterator::finish() {
  decoder_.reset();
  row_.reset();
  rowsDecoded_ = 0;
}
