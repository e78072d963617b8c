// Temporary copies of host bytes and streams: what ends a stream, what
// fails a copy, and that a failed copy leaves no file behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "facade/FakeStreams.h"
#include "facade/TemporaryCopies.h"
#include "facade/PrivateTemporaryFolder.h"
#include "platform/OutsideTools.h"
#include "platform/Utf16.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using FacadeTest::ReadStep;
using FacadeTest::ScriptedIStream;
using FacadeTest::ScriptedKVFStream;

// The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1
// and byte 1024 is 4. A block that is lost, doubled or out of order therefore changes the content.
Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return b;
}

Bytes fileBytes(const std::u16string& path) {
  return OutsideTools::readFile(Platform::toUtf8(path));
}

TEST(TemporaryCopies, BufferIsWrittenWhole) {
  // Has to exist before the copy is made, because it is what redirects the temporary folder.
  PrivateTemporaryFolder tmp;
  const Bytes data = counting(3000);
  std::u16string path;
  ASSERT_EQ(writeBufferToTempFile(path, static_cast<unsigned>(data.size()), data.data()), S_OK);
  const std::string name = Platform::toUtf8(path);
  // A search limited to position 0 is a test for the prefix.
  EXPECT_EQ(name.rfind((tmp.path() / "IMG").string(), 0), 0u) << name;
  EXPECT_EQ(fileBytes(path), data);
  deleteTemporaryCopy(path);
  EXPECT_TRUE(tmp.temporaryCopies().empty());
}

TEST(TemporaryCopies, NoFileWhenTheFolderIsMissing) {
  // It remembers the earlier TMPDIR, so its destructor also undoes the override on the next line.
  PrivateTemporaryFolder tmp;
  ::setenv("TMPDIR", (tmp.path() / "missing").c_str(), 1);
  const Bytes data = counting(10);
  // A failed copy must leave the caller's path alone; the value set here would show a change.
  std::u16string path = u"kept";
  EXPECT_EQ(writeBufferToTempFile(path, 10, data.data()), E_FAIL);
  ScriptedIStream stream(data);
  EXPECT_EQ(copyIStreamToTempFile(&stream, path), E_FAIL);
  ScriptedKVFStream kvf(data);
  EXPECT_EQ(copyKVFStreamToTempFile(&kvf, path), E_FAIL);
  EXPECT_EQ(path, u"kept");
}

struct IStreamCase {
  const char* what;
  // One entry per read: the result it returns and the number of bytes it reports.
  std::vector<ReadStep> script;
  HRESULT result;
  std::size_t copied;  // bytes of the copy when it succeeds
};

TEST(TemporaryCopies, IStreamCopyEndsAndFailsAsTheReadsSay) {
  // The sizes add up over the reads that count: 1024 + 300 = 1324 and 10 + 1024 + 5 = 1039. In the
  // fourth case the first read already ends the stream, so its second step is never used. A read
  // of 1024 is accepted while 1100 is too many.
  const std::vector<IStreamCase> cases = {
      {"S_FALSE without bytes ends", {{S_OK, 1024}, {S_FALSE, 0}}, S_OK, 1024},
      {"S_FALSE with bytes ends, bytes kept", {{S_OK, 1024}, {S_FALSE, 300}}, S_OK, 1324},
      {"short S_OK reads go on", {{S_OK, 10}, {S_OK, 1024}, {S_OK, 5}, {S_OK, 0}}, S_OK, 1039},
      {"S_OK without bytes ends", {{S_OK, 0}, {S_OK, 1024}}, S_OK, 0},
      {"an error result fails", {{S_OK, 1024}, {E_FAIL, 0}}, E_FAIL, 0},
      {"an error result with bytes fails", {{S_OK, 1024}, {static_cast<HRESULT>(0x80030005u), 8}},
       E_FAIL, 0},
      {"more bytes than asked fail", {{S_OK, 1100}}, E_FAIL, 0},
  };
  // More than any script delivers, so the script and not the data decides where a stream ends.
  const Bytes data = counting(4000);
  for (const IStreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateTemporaryFolder tmp;
    ScriptedIStream stream(data, c.script);
    std::u16string path;
    ASSERT_EQ(copyIStreamToTempFile(&stream, path), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(fileBytes(path), Bytes(data.begin(), data.begin() + c.copied));
      deleteTemporaryCopy(path);
    } else {
      // The path is set only on success, so a caller never gets the name of a removed file.
      EXPECT_TRUE(path.empty());
    }
    // Checked for both outcomes: after a success the copy has just been deleted, after a failure
    // the function itself must have removed it.
    EXPECT_TRUE(tmp.temporaryCopies().empty());
  }
}

TEST(TemporaryCopies, KVFStreamCopy) {
  const Bytes data = counting(2500);
  struct Case {
    const char* what;
    // The chunk is the most one read delivers. The other two are read numbers counted from 1, and
    // 0 means that it never happens.
    int chunk, throwAt, badCountAt;
    HRESULT result;
  };
  // With chunks of 100 the 2500 bytes take at least 25 reads, so short reads must not end the
  // copy. The failures on read 2 come after data has already been written.
  const Case cases[] = {
      {"whole reads", 1 << 30, 0, 0, S_OK},
      {"small reads", 100, 0, 0, S_OK},
      {"an exception mid-copy", 1 << 30, 2, 0, E_FAIL},
      {"an exception on the first read", 1 << 30, 1, 0, E_FAIL},
      {"a negative count", 1 << 30, 0, 2, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateTemporaryFolder tmp;
    ScriptedKVFStream stream(data, c.chunk);
    stream.throwAt = c.throwAt;
    stream.badCountAt = c.badCountAt;
    std::u16string path;
    ASSERT_EQ(copyKVFStreamToTempFile(&stream, path), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(fileBytes(path), data);
      deleteTemporaryCopy(path);
    }
    EXPECT_TRUE(tmp.temporaryCopies().empty());
  }
}

TEST(TemporaryCopies, NullSourcesAreRefused) {
  PrivateTemporaryFolder tmp;
  std::u16string path;
  // The length is not zero, so the null pointer alone is the reason for the refusal.
  EXPECT_EQ(writeBufferToTempFile(path, 4, nullptr), E_INVALIDARG);
  EXPECT_EQ(copyIStreamToTempFile(nullptr, path), E_INVALIDARG);
  EXPECT_EQ(copyKVFStreamToTempFile(nullptr, path), E_INVALIDARG);
  EXPECT_TRUE(tmp.temporaryCopies().empty());
}

}  // namespace
