#pragma once

#include <cstdint>
#include <string>

// Free disk space available to this process on the volume of a path.
class DiskSpace {
 public:
  // Bytes available to the caller on the file system holding the path's
  // nearest existing directory (the working directory for a relative path
  // without one); 0 when none can be measured. FAT volumes are capped at the
  // largest file they can hold.
  static std::int64_t available(const std::string& utf8Path);

  // The cap for a file system of the given statfs type with that many
  // clusters; -1 when it has none.
  static std::int64_t capFor(std::int64_t fileSystemType, std::uint64_t clusters);

  // The directory holding a path: "." for a bare name, "/" at the root.
  static std::string parentOf(const std::string& path);
};
