/*
 * Counts the processors in the affinity mask, falling back to those online, then to 1.
 */
#include "runtime/ProcessorInfo.h"

#include <sched.h>
#include <unistd.h>

namespace {

int readProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace

int ProcessorInfo::count() {
  // Concurrent first calls initialise this once; later affinity changes go unnoticed.
  static const int processors = readProcessorCount();
  return processors;
}
