#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__)
#define OXEL_BLIT_X86 1
#else
#define OXEL_BLIT_X86 0
#endif

// Process-wide feature flags of the blitters: 2 while not yet known, then 0
// when the feature may be used and 1 when it may not.
extern std::atomic<std::int32_t> noMmx;
extern std::atomic<std::int32_t> noSse;
extern std::atomic<std::int32_t> noSse2;

// Feature bits of the CPU information record.
enum CpuFeatureBit : std::uint32_t {
  CpuFeatureMmx = 1,
  CpuFeatureSse = 2,
  CpuFeatureSse2 = 4,
  CpuFeature3DNow = 8,
  CpuFeatureSse3 = 16,
};

struct CpuInformation {
  bool identified = false;
  char vendor[13] = {};
  std::uint32_t highestLeaf = 0;
  std::uint32_t highestExtendedLeaf = 0;
  int family = 0;
  int model = 0;
  int stepping = 0;
  std::uint32_t processorFeatures = 0;  // what the processor has
  std::uint32_t systemFeatures = 0;     // what the system lets run
  int processorCount = 1;
};

// The record filled by initCpuFlags (all zero before).
const CpuInformation& cpuInformation();

// Identifies the CPU once and sets each flag that is still 2. Called by the
// library session's constructor before any blitter is made.
void initCpuFlags();

// Overrides the three flags; tests use it to run the factory tables on any
// machine (1 forces a feature off).
void setCpuFlagsForTest(std::int32_t mmxOff, std::int32_t sseOff, std::int32_t sse2Off);
