/*
 * Steps through a shared picture reader with one counter: start() sets it to the top row,
 * readRow() fetches the row it stands on, and nextRow() moves it on.
 */
#include "codecs/native/pict/PictRowIterator.h"

#include <utility>

#include "codecs/native/pict/PictReader.h"
#include "oxel/DataBuffer.h"

// The sizes are taken from reader_, not from the moved-from parameter; this works because reader_
// is declared, and so initialized, before them.
PictRowIterator::PictRowIterator(std::shared_ptr<PictReader> reader)
    : reader_(std::move(reader)),
      rows_(reader_->getHeight()),
      columns_(reader_->getWidth()),
      rowBytes_(static_cast<int>(reader_->rowBytes())) {}

PictRowIterator::~PictRowIterator() = default;

int PictRowIterator::getRowBytes() { return rowBytes_; }

void PictRowIterator::readRow(Oxel::DataBuffer& row) {
  if (row.getSize() <= 0) return;
  reader_->readRow(counter_, row.getData(), static_cast<std::size_t>(row.getSize()));
}

// Returns true even past the last row, so the caller has to stop by getNumRows().
bool PictRowIterator::nextRow() {
  ++counter_;
  return true;
}

int PictRowIterator::getNumRows() { return rows_; }

int PictRowIterator::getNumColumns() { return columns_; }

void PictRowIterator::start() { counter_ = 0; }

void PictRowIterator::finish() {}
