#pragma once

#include <cstdint>

#include "runtime/blit/BitonalScanner.h"

// Runs of a 1-bit row of a fixed width, measured forwards as asked for.
class OneBitScanner final : public Oxel::BitonalScanner {
 public:
  explicit OneBitScanner(int width) : width_(width < 0 ? 0 : width) {}
  void setRow(const std::uint8_t* row) override;
  int getRun(int position, int& bitValue) override;

 private:
  const std::uint8_t* row_ = nullptr;
  int width_;
  int runStart_ = 0;  // the last run found: runStart_ .. runEnd_ - 1
  int runEnd_ = 0;
  int runBit_ = 0;
};
