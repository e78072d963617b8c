/*
 * Takes one snapshot of the machine's memory from several kernel sources and narrows it to what
 * this process may use. The read starts from the physical page count and the kernel's available
 * figure, then lowers both to the control group's limit, and last works out the address space left
 * under the process's own limit. A source that cannot be read is skipped or replaced by a rougher
 * one, so the caller gets a result in either case.
 */
#include "runtime/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Accepts a word only if the whole of it is a number: "4096" passes, "12kB" does not. A missing
// file, "max" and a value too large for stoull (which throws) all end as nullopt, so callers need
// no other test for "no limit".
std::optional<std::uint64_t> readNumber(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word.empty() || word == "max") return std::nullopt;
  try {
    std::size_t used = 0;
    const unsigned long long v = std::stoull(word, &used);
    if (used != word.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

// The path of this process's control group for a hierarchy ("" is the unified one).
std::string cgroupPath(const std::string& controller) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // In "4:cpu,memory:/jobs" the names are "cpu,memory" and the path is "/jobs". The unified
    // hierarchy has an empty list, as in "0::/jobs", so an empty controller matches only that.
    const std::string names = line.substr(first + 1, second - first - 1);
    bool match = controller.empty() ? names.empty() : false;
    std::stringstream list(names);
    for (std::string name; !controller.empty() && std::getline(list, name, ',');)
      match = match || name == controller;
    if (match) return line.substr(second + 1);
  }
  return {};
}

struct CgroupMemory {
  std::uint64_t limit;
  std::optional<std::uint64_t> usage;
};

// The memory limit of the control group and what the group uses, looked for
// in the group's own directory and, inside a container, at the root of the
// mounted hierarchy.
std::optional<CgroupMemory> cgroupMemory() {
  const std::string v2 = cgroupPath("");
  for (const std::string& dir : {"/sys/fs/cgroup" + v2, std::string("/sys/fs/cgroup")}) {
    if (auto v = readNumber(dir + "/memory.max"))
      return CgroupMemory{*v, readNumber(dir + "/memory.current")};
  }
  const std::string v1 = cgroupPath("memory");
  for (const std::string& dir :
       {"/sys/fs/cgroup/memory" + v1, std::string("/sys/fs/cgroup/memory")}) {
    // Version 1 reports "no limit" as a huge page-rounded number.
    if (auto v = readNumber(dir + "/memory.limit_in_bytes"); v && *v < (std::uint64_t{1} << 60))
      return CgroupMemory{*v, readNumber(dir + "/memory.usage_in_bytes")};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> memAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    // Drops the rest of the line, the unit if there is one, so that the next round starts on a
    // key.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

// An unreadable statm gives 0, which makes the whole address space limit count as free.
std::uint64_t currentVirtualSize() {
  std::ifstream in("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(in >> pages)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

}  // namespace

MemoryStatus MemoryStatus::read() {
  MemoryStatus status;
  const long page = sysconf(_SC_PAGESIZE);
  const long pages = sysconf(_SC_PHYS_PAGES);
  if (page > 0 && pages > 0)
    status.totalPhysical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);

  if (auto available = memAvailable()) {
    status.availablePhysical = *available;
  } else {
    // Free plus buffer memory leaves out the reclaimable page cache, so this fallback tends to be
    // lower than MemAvailable.
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
      status.availablePhysical =
          (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
  }

  if (auto group = cgroupMemory(); group && group->limit > 0) {
    status.totalPhysical =
        status.totalPhysical ? std::min(status.totalPhysical, group->limit) : group->limit;
    // With 16 GiB installed, 10 GiB available, a group limit of 4 GiB and 1 GiB used by the group,
    // the total becomes 4 GiB and the available figure min(10, 3) = 3 GiB. Usage at or above the
    // total leaves 0 instead of wrapping round.
    std::uint64_t left = status.totalPhysical;
    if (group->usage) left = *group->usage < left ? left - *group->usage : 0;
    status.availablePhysical = std::min(status.availablePhysical, left);
  }

  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t used = currentVirtualSize();
    const auto limit = static_cast<std::uint64_t>(as.rlim_cur);
    status.availableVirtual = limit > used ? limit - used : 0;
  }
  return status;
}

std::uint32_t MemoryStatus::toKiB32(std::uint64_t bytes) {
  // Rounds down, so 1023 bytes give 0; 4 TiB is 2^32 KiB, one too many for 32 bits, and gives
  // 0xFFFFFFFF.
  const std::uint64_t kib = bytes >> 10;
  return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kib);
}
