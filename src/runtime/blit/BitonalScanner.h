#pragma once

#include <cstdint>

namespace Oxel {

// Measures runs of equal bits in a 1-bit row, forwards only.
class BitonalScanner {
 public:
  virtual ~BitonalScanner();
  virtual void setRow(const std::uint8_t* row) = 0;
  // Pixels from position to the end of its run, with the run's bit; 0 for a
  // position before the last run found or beyond the row.
  virtual int getRun(int position, int& bitValue) = 0;
};

}  // namespace Oxel
