/*
 * Measures free space by climbing from the path to the nearest ancestor that statvfs can read,
 * then lowers the figure to the FAT limit where one applies.
 */
#include "runtime/DiskSpace.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>

namespace {

constexpr std::int64_t kMsdosMagic = 0x4D44;
// Volumes of at least this many clusters are FAT32; fewer make FAT12 or FAT16.
constexpr std::uint64_t kFat32MinimumClusters = 65525;

}  // namespace

// On the matching type, 65524 clusters give 0x7FFFFFFE and 65525 give 0xFFFFFFFE.
std::int64_t DiskSpace::capFor(std::int64_t fileSystemType, std::uint64_t clusters) {
  if (fileSystemType != kMsdosMagic) return -1;
  return clusters >= kFat32MinimumClusters ? 0xFFFFFFFELL : 0x7FFFFFFELL;
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a" and "/a" gives "/".
std::string DiskSpace::parentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::int64_t DiskSpace::available(const std::string& utf8Path) {
  std::string path = utf8Path.empty() ? std::string(".") : utf8Path;
  struct statvfs vfs {};
  for (;;) {
    if (statvfs(path.c_str(), &vfs) == 0) break;
    const std::string parent = parentOf(path);
    // "/" and "." are their own parents, which ends the climb.
    if (parent == path) return 0;
    path = parent;
  }
  // The product of two 64-bit counts may need 128 bits, and is clamped to INT64_MAX instead of
  // wrapping.
  const unsigned __int128 bytes =
      static_cast<unsigned __int128>(vfs.f_bavail) * static_cast<unsigned __int128>(vfs.f_frsize);
  std::int64_t result = bytes > static_cast<unsigned __int128>(INT64_MAX)
                            ? INT64_MAX
                            : static_cast<std::int64_t>(bytes);
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) == 0) {
    const std::int64_t cap = capFor(static_cast<std::int64_t>(fs.f_type),
                                    static_cast<std::uint64_t>(fs.f_blocks));
    // A cap of -1 means no limit and must not reach std::min.
    if (cap >= 0) result = std::min(result, cap);
  }
  return result;
}
