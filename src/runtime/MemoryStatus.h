#pragma once

#include <cstdint>

// Memory figures of the machine as this process sees them, in bytes.
struct MemoryStatus {
  static constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};

  std::uint64_t totalPhysical = 0;     // capped by the control group's limit, if any
  std::uint64_t availablePhysical = 0;
  std::uint64_t availableVirtual = kUnlimited;  // address space left under RLIMIT_AS

  static MemoryStatus read();

  // A byte count in KiB, saturated at the largest 32-bit figure.
  static std::uint32_t toKiB32(std::uint64_t bytes);
};
