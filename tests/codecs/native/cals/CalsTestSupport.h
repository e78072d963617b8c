#pragma once

// Shared pieces of the CALS tests: the fixture folder, rows read from a frame.

#include <memory>
#include <string>
#include <vector>

#include "codecs/native/RasterTestFiles.h"
#include "oxel/DataBuffer.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/OutsideTools.h"

namespace CalsTest {

using RasterTest::Bytes;

inline std::string fixtureDir() {
  return OutsideTools::fixtureDir("cals");
}

// Every row the frame's iterator delivers (fewer when nextRow stops early).
inline std::vector<Bytes> readRows(Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame.createRowIterator());
  std::vector<Bytes> out;
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->start();
  for (int r = 0; r < rows->getNumRows(); ++r) {
    rows->readRow(row);
    out.emplace_back(row.getData(), row.getData() + row.getSize());
    if (r + 1 < rows->getNumRows() && !rows->nextRow()) break;
  }
  rows->finish();
  return out;
}

}  // namespace CalsTest
