#pragma once

#include <cstdint>

#include "runtime/blit/CpuFlags.h"

// Sets the three CPU flags for one test and puts the previous ones back.
class CpuFlagsOverride {
 public:
  CpuFlagsOverride(std::int32_t mmxOff, std::int32_t sseOff, std::int32_t sse2Off)
      : mmx_(noMmx), sse_(noSse), sse2_(noSse2) {
    setCpuFlagsForTest(mmxOff, sseOff, sse2Off);
  }
  ~CpuFlagsOverride() { setCpuFlagsForTest(mmx_, sse_, sse2_); }
  CpuFlagsOverride(const CpuFlagsOverride&) = delete;
  CpuFlagsOverride& operator=(const CpuFlagsOverride&) = delete;

 private:
  std::int32_t mmx_, sse_, sse2_;
};
