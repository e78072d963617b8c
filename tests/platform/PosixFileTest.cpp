/*
 * Checks the descriptor-level file functions: creating scratch, new and temporary files, sizing
 * them, and reading or writing at an offset. Transfers answer with a byte count and an error
 * number, while failed opens give -1. Two tests swap the underlying read and write calls for
 * faulty ones, which affects the whole process until they are put back. Each test has its own
 * scratch directory.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

void writeText(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PosixFile, ScratchFileIsOwnerOnlyAndLosesItsNameAtOnce) {
  ScratchDirectory dir;
  const std::string name = dir.file("page.tmp");
  const int fd = Platform::createScratchFile(name);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(name));
  // The flag keeps the descriptor from leaking into programs started by this process.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

  const std::vector<char> data = {'a', 'b', 'c', 'd'};
  // Writing at offset 10 of an empty file leaves a gap before the data; reading at the same offset
  // must find the four bytes.
  EXPECT_EQ(Platform::writeAt(fd, data.data(), 4, 10).bytes, 4u);
  std::vector<char> back(4);
  EXPECT_EQ(Platform::readAt(fd, back.data(), 4, 10).bytes, 4u);
  EXPECT_EQ(back, data);
  Platform::closeFile(fd);
}

TEST(PosixFile, ScratchFileTruncatesAnExistingRegularFile) {
  ScratchDirectory dir;
  const std::string name = dir.file("old.tmp");
  writeText(name, "previous contents");
  const int fd = Platform::createScratchFile(name);
  ASSERT_GE(fd, 0);
  // The name held 17 bytes before the open, and 0 is expected now.
  EXPECT_EQ(Platform::setFileSize(fd, -1), 0);
  EXPECT_FALSE(fs::exists(name));
  Platform::closeFile(fd);
}

TEST(PosixFile, ScratchFileRefusesWhatIsNotARegularFile) {
  ScratchDirectory dir;
  const std::string target = dir.file("target");
  writeText(target, "keep me");
  const std::string link = dir.file("link");
  fs::create_symlink(target, link);
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sub = dir.file("sub");
  fs::create_directory(sub);

  // A link, a FIFO, a directory, a device and an empty name must all fail, and the checks after
  // the loop make sure that the refusal removed or emptied nothing.
  for (const std::string& name : {link, fifo, sub, std::string("/dev/null"), std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Platform::createScratchFile(name), -1);
  }
  EXPECT_TRUE(fs::exists(fifo));
  EXPECT_TRUE(fs::is_symlink(link));
  // "keep me" is 7 bytes, so the link was not followed to truncate its target.
  EXPECT_EQ(fs::file_size(target), 7u);
  EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST(PosixFile, NewFileFailsWhenTheNameExists) {
  ScratchDirectory dir;
  const std::string name = dir.file("new.bin");
  const int fd = Platform::createNewFile(name);
  ASSERT_GE(fd, 0);
  Platform::closeFile(fd);
  EXPECT_EQ(Platform::createNewFile(name), -1);
  // The refused second creation must leave the first file in place and readable.
  const int reader = Platform::openFileForReading(name);
  EXPECT_GE(reader, 0);
  Platform::closeFile(reader);
  EXPECT_EQ(Platform::openFileForReading(dir.file("missing")), -1);
}

TEST(PosixFile, SetFileSizeAnswersTheNewSize) {
  ScratchDirectory dir;
  const int fd = Platform::createScratchFile(dir.file("s"));
  ASSERT_GE(fd, 0);
  // Above 4294967296, so a size cut to 32 bits would come back different.
  EXPECT_EQ(Platform::setFileSize(fd, 5000000000LL), 5000000000LL);  // sparse, 64-bit
  EXPECT_EQ(Platform::setFileSize(fd, 12), 12);
  Platform::closeFile(fd);
}

TEST(PosixFile, ReadStopsAtTheEndOfTheFile) {
  ScratchDirectory dir;
  const int fd = Platform::createScratchFile(dir.file("e"));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(Platform::writeAt(fd, "xyz", 3, 0).bytes, 3u);
  char buffer[8] = {};
  // Offset 1 of three bytes leaves 2 to read. Reaching the end is not an error: the count is short
  // and the error stays 0.
  Platform::TransferResult r = Platform::readAt(fd, buffer, 8, 1);
  EXPECT_EQ(r.bytes, 2u);
  EXPECT_EQ(r.error, 0);
  r = Platform::readAt(fd, buffer, 8, 100);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(r.error, 0);
  Platform::closeFile(fd);
}

// Transfers that are interrupted or cut short every other call.
int calls = 0;
// Odd calls fail with EINTR and even calls move at most 3 bytes, so a transfer completes only if
// the caller retries and advances both buffer and offset.
ssize_t stutteringPread(int fd, void* buffer, std::size_t bytes, off_t offset) {
  if (++calls % 2) {
    errno = EINTR;
    return -1;
  }
  return ::pread(fd, buffer, bytes > 3 ? 3 : bytes, offset);
}
ssize_t stutteringPwrite(int fd, const void* buffer, std::size_t bytes, off_t offset) {
  if (++calls % 2) {
    errno = EINTR;
    return -1;
  }
  return ::pwrite(fd, buffer, bytes > 3 ? 3 : bytes, offset);
}
// Fails on each call as a full disk would, without touching the file.
ssize_t fullPwrite(int, const void*, std::size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

// Puts the normal calls back in a destructor, so that it also happens when a failed ASSERT leaves
// the test early. Otherwise later tests would run with the faulty ones.
struct RestoreTransfers {
  ~RestoreTransfers() { Platform::setTransferFunctions(nullptr, nullptr); }
};

TEST(PosixFile, InterruptedAndPartialTransfersComplete) {
  ScratchDirectory dir;
  const int fd = Platform::createScratchFile(dir.file("p"));
  ASSERT_GE(fd, 0);
  RestoreTransfers restore;
  Platform::setTransferFunctions(stutteringPread, stutteringPwrite);
  std::vector<unsigned char> data(1000);
  // The pattern repeats only after 256 bytes, so a 3-byte piece that is lost, doubled or misplaced
  // shows in the comparison. The 1000 bytes need 334 successful calls, the last for a single byte.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(Platform::writeAt(fd, data.data(), data.size(), 4096).bytes, data.size());
  std::vector<unsigned char> back(data.size());
  EXPECT_EQ(Platform::readAt(fd, back.data(), back.size(), 4096).bytes, back.size());
  EXPECT_EQ(back, data);
  Platform::closeFile(fd);
}

TEST(PosixFile, WriteFailureReportsItsErrno) {
  ScratchDirectory dir;
  const int fd = Platform::createScratchFile(dir.file("f"));
  ASSERT_GE(fd, 0);
  RestoreTransfers restore;
  Platform::setTransferFunctions(nullptr, fullPwrite);
  const Platform::TransferResult r = Platform::writeAt(fd, "abc", 3, 0);
  // Nothing was written, and the error must be the one the failing call left in errno.
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(r.error, ENOSPC);
  Platform::closeFile(fd);
}

TEST(PosixFile, UniqueTemporaryFilesCarryThePrefix) {
  ScratchDirectory dir;
  const std::string a = Platform::createUniqueTemporaryFile(dir.path().string(), "IMG");
  const std::string b = Platform::createUniqueTemporaryFile(dir.path().string(), "IMG");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).parent_path(), dir.path());
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(fs::path(a).filename().string().rfind("IMG", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  // A directory that does not exist gives an empty name rather than a file somewhere else.
  EXPECT_TRUE(Platform::createUniqueTemporaryFile(dir.file("missing"), "IMG").empty());
}

}  // namespace
