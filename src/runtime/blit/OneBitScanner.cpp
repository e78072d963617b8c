/*
 * Keeps the last run found, so repeated questions inside it need no new bit count.
 */
#include "runtime/blit/OneBitScanner.h"

#include "runtime/blit/BitRange.h"

void OneBitScanner::setRow(const std::uint8_t* row) {
  row_ = row;
  runStart_ = 0;
  runEnd_ = 0;
  runBit_ = 0;
}

int OneBitScanner::getRun(int position, int& bitValue) {
  // Positions before the current run return 0, so ask in ascending order until setRow starts
  // again.
  if (!row_ || position < runStart_ || position >= width_) return 0;
  while (position >= runEnd_) {
    int end = runEnd_;
    int bit = 0;
    if (countEqualBits(row_, end, bit, width_) <= 0) return 0;
    runStart_ = runEnd_;
    runEnd_ = end;
    runBit_ = bit;
  }
  bitValue = runBit_;
  return runEnd_ - position;
}
