/*
 * Identifies the processor through CPUID once per process and turns the result into the three
 * flags that steer the choice of blitter. initCpuFlags fills the shared record through identify,
 * then settle decides each flag from the record's systemFeatures. A flag that no longer holds 2
 * keeps its value, so an override set earlier survives a later initCpuFlags.
 */
#include "runtime/blit/CpuFlags.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#if OXEL_BLIT_X86
#include <cpuid.h>
#endif

std::atomic<std::int32_t> noMmx{2};
std::atomic<std::int32_t> noSse{2};
std::atomic<std::int32_t> noSse2{2};

namespace {

CpuInformation information;
std::once_flag identifyOnce;

int onlineProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

// Fills the record from CPUID; false when the processor cannot be identified.
bool identify(CpuInformation& info) {
  info.processorCount = onlineProcessors();
#if OXEL_BLIT_X86
  unsigned a = 0, b = 0, c = 0, d = 0;
  // On a false return here systemFeatures is still 0, so every flag that is still 2 becomes 1 and
  // the features stay off.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
  info.highestLeaf = a;
  // CPUID leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, hence b, d, c.
  std::memcpy(info.vendor + 0, &b, 4);
  std::memcpy(info.vendor + 4, &d, 4);
  std::memcpy(info.vendor + 8, &c, 4);
  info.vendor[12] = '\0';
  if (a < 1 || !__get_cpuid(1, &a, &b, &c, &d)) return false;
  info.stepping = static_cast<int>(a & 0xF);
  info.model = static_cast<int>(a >> 4 & 0xF);
  info.family = static_cast<int>(a >> 8 & 0xF);
  std::uint32_t features = 0;
  if (d & (1u << 23)) features |= CpuFeatureMmx;
  if (d & (1u << 25)) features |= CpuFeatureSse;
  if (d & (1u << 26)) {
    features |= CpuFeatureSse2;
    if (c & 1u) features |= CpuFeatureSse3;
  }
  const unsigned highestExtended = __get_cpuid_max(0x80000000u, nullptr);
  info.highestExtendedLeaf = highestExtended;
  // __get_cpuid refuses a leaf above the highest one reported.
  if (highestExtended >= 0x80000000u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
    if (d & (1u << 31)) features |= CpuFeature3DNow;
  }
  info.processorFeatures = features;
  // The operating system runs every instruction set the processor reports;
  // 3DNow! is never offered to the blitters.
  info.systemFeatures = features & ~static_cast<std::uint32_t>(CpuFeature3DNow);
  info.identified = true;
  return true;
#else
  (void)info;
  return false;
#endif
}

// The exchange succeeds only while the flag holds 2. With the feature bit set, 2 becomes 0;
// without it, 2 becomes 1; a flag preset to 1 stays 1 even if the processor has the feature.
void settle(std::atomic<std::int32_t>& flag, bool identified, std::uint32_t bit) {
  std::int32_t unknown = 2;
  const std::int32_t value = identified && (information.systemFeatures & bit) ? 0 : 1;
  flag.compare_exchange_strong(unknown, value);
}

}  // namespace

const CpuInformation& cpuInformation() { return information; }

void initCpuFlags() {
  static bool identified = false;
  // Later callers wait until the first identification has finished, so the settle calls below read
  // a complete record.
  std::call_once(identifyOnce, [] { identified = identify(information); });
  settle(noMmx, identified, CpuFeatureMmx);
  settle(noSse, identified, CpuFeatureSse);
  settle(noSse2, identified, CpuFeatureSse2);
}

void setCpuFlagsForTest(std::int32_t mmxOff, std::int32_t sseOff, std::int32_t sse2Off) {
  noMmx = mmxOff;
  noSse = sseOff;
  noSse2 = sse2Off;
}
