/*
 * Lets a codec's writer read an image from a row provider, holding one row at a time in
 * rowBuffer_. The writer calls start to load the first row, readRow to copy it, and nextRow to
 * load the following one; finish releases the provider. Progress is reported from nextRow, whose
 * result tells the writer whether to continue.
 */
#include "core/codec/RowProviderToRowIterator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "oxel/DataModel.h"
#include "oxel/Geometry.h"
#include "oxel/OXELSession.h"
#include "oxel/PixelTypes.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

namespace {

constexpr int kReportEveryRowBelow = 101;

// (width x bits of the DataType + 7) / 8, 0 when it does not fit an int.
int unpaddedRowBytes(int width, const DataModel* model) {
  if (!model || width <= 0) return 0;
  // The product is formed in 64 bits because width times depth can exceed an int. Ten pixels of 24
  // bits give 240 bits, or 30 bytes; ten of 1 bit round up to 2 bytes.
  const std::int64_t bits =
      std::int64_t{width} * bitsPerPixelForDataType(model->getDataType());
  const std::int64_t bytes = (bits + 7) / 8;
  return bytes > INT32_MAX ? 0 : static_cast<int>(bytes);
}

}  // namespace

RowProviderToRowIterator::RowProviderToRowIterator(RowProviderInterface* provider)
    : provider_(provider) {
  if (provider_) {
    Size size;
    provider_->getSize(size);
    width_ = std::max(size.width, 0);
    height_ = std::max(size.height, 0);
    rowBytes_ = unpaddedRowBytes(width_, provider_->getDataModel());
    // The provider writes whole rows of its own row bytes.
    try {
      // Takes the larger size because the provider's rows may be padded: with 30 unpadded bytes
      // and 32 from the provider, the buffer needs 32.
      rowBuffer_.resize(std::max(rowBytes_, provider_->getRowBytes()));
    } catch (...) {
      // A constructor that throws does not get its destructor run, so the provider it has taken
      // over must be deleted here.
      delete provider_;
      throw;
    }
  }
  // Small heights need the fixed 1, as the division gives 0 below 100 rows; 250 rows give 2.
  reportInterval_ = height_ < kReportEveryRowBelow ? 1 : height_ / 100;
  if (OXELSession* session = OXELSession::getInstance())
    progress_ = session->getProgressCallback();
}

RowProviderToRowIterator::~RowProviderToRowIterator() { delete provider_; }

// Replaces the current row. When the provider is finished or has no rows left, the buffer is
// cleared so the previous row is not repeated.
void RowProviderToRowIterator::pullRow() {
  if (rowBuffer_.getSize() <= 0) return;
  if (provider_ && provider_->getRowsRemaining() > 0) {
    provider_->getNextRow(rowBuffer_);
  } else {
    std::memset(rowBuffer_.getData(), 0, static_cast<std::size_t>(rowBuffer_.getSize()));
  }
}

int RowProviderToRowIterator::getRowBytes() { return rowBytes_; }

void RowProviderToRowIterator::readRow(DataBuffer& row) {
  // Only unpadded bytes go out, limited by both buffers, so any padding from the provider stays
  // behind.
  const int bytes = std::min({rowBytes_, row.getSize(), rowBuffer_.getSize()});
  if (bytes > 0) std::memcpy(row.getData(), rowBuffer_.getData(), static_cast<std::size_t>(bytes));
}

// The result is the callback's last answer, not a sign that another row exists, so the writer must
// count rows with getNumRows.
bool RowProviderToRowIterator::nextRow() {
  ++rowsRead_;
  pullRow();
  if (progress_) {
    if (++rowsSinceReport_ > reportInterval_) {
      continue_ = progress_->reportProgress(rowsRead_, height_);
      rowsSinceReport_ = 0;
    }
  }
  return continue_;
}

int RowProviderToRowIterator::getNumRows() { return height_; }

int RowProviderToRowIterator::getNumColumns() { return width_; }

// Loads row 0, which readRow needs before the first nextRow. The provider is not rewound, so a
// second start continues from its next row.
void RowProviderToRowIterator::start() {
  rowsRead_ = 0;
  pullRow();
}

void RowProviderToRowIterator::finish() {
  delete provider_;
  // Clearing the pointer makes the destructor's delete harmless and turns any later pullRow into a
  // row of zeros.
  provider_ = nullptr;
}

}  // namespace Oxel
