/*
 * Checks the measurement of free disk space against what the df command reports, and two helpers:
 * the size cap for FAT volumes and the step from a path to its parent. Paths that do not exist
 * must give the figure of the file system that would hold them. Other programs may write to the
 * disk meanwhile, so the figures are compared within a tolerance.
 */
#include "runtime/DiskSpace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/OutsideTools.h"

namespace {

// The free bytes df reports for a path, as an independent measure.
long long dfAvailable(const std::string& path) {
  // The option -B1 makes df count single bytes, and tail drops the heading so that only the number
  // is left to parse.
  const std::string last = OutsideTools::run("df --output=avail -B1 '" + path + "' 2>/dev/null | tail -1");
  long long bytes = -1;
  // When df fails there is no number to read; -1 then stops the calling test at its ASSERT_GE
  // instead of giving a false expectation.
  if (std::sscanf(last.c_str(), "%lld", &bytes) != 1) bytes = -1;
  return bytes;
}

// Free space moves while the tests run; allow for that.
constexpr long long kTolerance = 256LL * 1024 * 1024;

TEST(DiskSpace, MatchesDfForExistingAndMissingPaths) {
  const std::string temp = std::filesystem::temp_directory_path().string();
  const long long expected = dfAvailable(temp);
  ASSERT_GE(expected, 0) << "df failed";
  const std::string cases[] = {temp, temp + "/no-such-file.tmp",
                               temp + "/no-such-dir/deeper/file.tmp"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    const long long measured = DiskSpace::available(path);
    EXPECT_GT(measured, 0);
    EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(expected), kTolerance);
  }
}

TEST(DiskSpace, RelativePathMeasuresTheWorkingDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  const long long expected = dfAvailable(cwd);
  ASSERT_GE(expected, 0);
  // The empty path and the relative ones have no root to start from, so they must end at the
  // working directory.
  for (const std::string path : {"", "relative-file.tmp", "missing/dir/file.tmp"}) {
    SCOPED_TRACE(path);
    EXPECT_NEAR(static_cast<double>(DiskSpace::available(path)), static_cast<double>(expected),
                kTolerance);
  }
}

TEST(DiskSpace, FatVolumesAreCapped) {
  const struct {
    long long type;
    unsigned long long clusters;
    long long cap;
  } cases[] = {
      {0x4D44, 65525, 0xFFFFFFFELL},    // FAT32
      {0x4D44, 65524, 0x7FFFFFFELL},    // FAT16
      {0x4D44, 4000, 0x7FFFFFFELL},     // FAT12
      {0xEF53, 1000000, -1},            // ext4
      {0x2011BAB0, 1000000, -1},        // exFAT
  };
  // The cluster count separates the FAT kinds: 65525 clusters give a cap of 4 GiB less 2 bytes,
  // one cluster fewer gives 2 GiB less 2. The answer -1 means no cap.
  for (const auto& c : cases)
    EXPECT_EQ(DiskSpace::capFor(c.type, c.clusters), c.cap) << std::hex << c.type;
}

TEST(DiskSpace, ParentOfWalksUpToTheRoot) {
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {{"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"},
               {"a/b", "a"},       {"a", "."},      {".", "."}};
  // Both "/" and "." are their own parents, so a repeated walk upwards settles there. A trailing
  // slash adds no level of its own: "/a/b/" goes to "/a".
  for (const auto& c : cases) EXPECT_EQ(DiskSpace::parentOf(c.path), c.parent) << c.path;
}

}  // namespace
