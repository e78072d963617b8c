// The facade's stream adapters over a memory block, a host IStream and a
// host toolkit stream, and the growable write stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "facade/BufferedOxelDataStream.h"
#include "facade/IStreamOxelDataStream.h"
#include "facade/KVFInputStreamOxelDataStream.h"
#include "facade/WriteBufferedStream.h"
#include "platform/ComStream.h"
#include "platform/KVFCore.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte equals its index, so an expected value names the offset it was read from. Past 255 the
// cast wraps, and the 1500-byte block used below repeats every 256 bytes.
Bytes counting(int n) {
  Bytes b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return b;
}

// Reads up to n bytes; answers what was delivered.
template <class Stream>
Bytes readSome(Stream& s, int n) {
  // The extra byte keeps out.data() pointing at real storage even for n = 0. Starting delivered at
  // -7 makes a read that never sets the count fail the check below instead of passing as an empty
  // read.
  Bytes out(static_cast<std::size_t>(n) + 1, 0xEE);
  int delivered = -7;
  s.read(n, out.data(), &delivered);
  EXPECT_GE(delivered, 0);
  out.resize(static_cast<std::size_t>(std::max(delivered, 0)));
  return out;
}

TEST(BufferedOxelDataStream, ReadsAndSeeksWithinItsBlock) {
  const Bytes data = counting(10);
  BufferedOxelDataStream s(data.data(), 10);
  EXPECT_TRUE(s.open(2));
  EXPECT_EQ(s.seek(8, 0), 8);
  EXPECT_EQ(readSome(s, 4), (Bytes{8, 9}));
  EXPECT_EQ(s.seek(20, 0), 20);
  EXPECT_EQ(readSome(s, 4), Bytes());
  // Whence 1 counts from the end, 10 - 3 = 7, and whence 2 from the current position, 7 - 2 = 5.
  // That is the reverse of the C library's SEEK_CUR and SEEK_END numbering.
  EXPECT_EQ(s.seek(-3, 1), 7);
  EXPECT_EQ(s.seek(-2, 2), 5);
  EXPECT_EQ(readSome(s, 2), (Bytes{5, 6}));
  EXPECT_EQ(s.seek(-10, 2), -3);  // not clamped
  EXPECT_EQ(readSome(s, 2), Bytes());
  EXPECT_EQ(s.seek(0, 3), -1);
  EXPECT_EQ(s.seek(0x7FFFFFFF, 1), -1);  // past the int range
  EXPECT_TRUE(s.rewind());
  EXPECT_EQ(readSome(s, 3), (Bytes{0, 1, 2}));
  EXPECT_FALSE(s.write(1, data.data()));
}

// A host IStream over bytes, counting its references.
class FakeIStream : public IStream {
 public:
  explicit FakeIStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!(iid == IID_IStream) || refuse) return E_NOINTERFACE;
    ++refs;
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
  // Only counts down and deletes nothing, because the fake lives on the test's stack; refs can
  // still be read after the adapter is gone.
  std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override {
    if (failReads) return E_FAIL;
    // Seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count; such a position leaves 0 bytes.
    const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, left));
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    *read = n;
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* at) override {
    std::int64_t base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(position_)
                                                    : static_cast<std::int64_t>(bytes_.size());
    if (origin > STREAM_SEEK_END || base + offset < 0) return E_INVALIDARG;
    position_ = static_cast<std::uint64_t>(base + offset);
    if (at) *at = position_;
    return S_OK;
  }
  void setPosition(std::uint64_t p) { position_ = p; }

  int refs = 1;
  bool refuse = false;
  bool failReads = false;

 private:
  Bytes bytes_;
  std::uint64_t position_ = 0;
};

TEST(IStreamOxelDataStream, HoldsOneReferenceAndMapsSeeks) {
  FakeIStream host(counting(10));
  {
    IStreamOxelDataStream s(&host);
    ASSERT_TRUE(s.hasStream());
    EXPECT_EQ(host.refs, 2);
    // Whence 1 means the end here, but 1 is STREAM_SEEK_CUR to an IStream, so the adapter has to
    // translate it: passed on as it is, -4 from position 0 would be refused.
    EXPECT_EQ(s.seek(-4, 1), 6);  // 4 bytes before the end
    EXPECT_EQ(readSome(s, 8), (Bytes{6, 7, 8, 9}));  // S_FALSE: the end, not a failure
    EXPECT_EQ(s.seek(2, 0), 2);
    EXPECT_EQ(s.seek(3, 2), 5);
    EXPECT_EQ(s.seek(0, 9), -1);
    EXPECT_EQ(s.seek(-20, 0), -1);
    // Moves the host behind the adapter's back. Reading 0 and 1 afterwards shows that open rewinds
    // the host stream; without that the read would give 7 and 8.
    host.setPosition(7);
    EXPECT_TRUE(s.open(1));
    EXPECT_EQ(readSome(s, 2), (Bytes{0, 1}));
    host.failReads = true;
    EXPECT_EQ(readSome(s, 2), Bytes());
    EXPECT_FALSE(s.write(1, "x"));
  }
  EXPECT_EQ(host.refs, 1);

  host.refuse = true;
  IStreamOxelDataStream none(&host);
  EXPECT_FALSE(none.hasStream());
  EXPECT_EQ(readSome(none, 2), Bytes());
  EXPECT_EQ(none.seek(0, 0), -1);
  EXPECT_FALSE(none.rewind());
  IStreamOxelDataStream null(nullptr);
  EXPECT_FALSE(null.hasStream());
}

// A host toolkit stream: seek answers the position before the call.
class FakeKvfStream : public KVFCore::KVFInputStream {
 public:
  explicit FakeKvfStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  int read(void* buffer, int bytes) override {
    // Thrown as a pointer to a heap object, so a handler for a KVFException reference would let it
    // through.
    if (throwOnRead) throw new KVFCore::KVFException();
    // Negative once a seek has gone past the end, since seek checks no range; the clamps below
    // turn that into 0 bytes and leave the position alone.
    const int n = std::min<int>(bytes, static_cast<int>(bytes_.size()) - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += std::max(n, 0);
    return std::max(n, 0);
  }
  std::int64_t seek(int origin, std::int64_t offset) override {
    if (throwOnSeek) throw new KVFCore::KVFException();
    const std::int64_t before = position_;
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<std::int64_t>(bytes_.size());
    position_ = static_cast<int>(base + offset);
    ++seeks;
    return before;
  }
  bool throwOnRead = false;
  bool throwOnSeek = false;
  int seeks = 0;

 private:
  Bytes bytes_;
  int position_ = 0;
};

TEST(KVFInputStreamOxelDataStream, LearnsPositionsAndSwallowsHostExceptions) {
  FakeKvfStream host(counting(10));
  KVFInputStreamOxelDataStream s(&host);
  EXPECT_TRUE(s.open(1));
  EXPECT_FALSE(s.open(2));
  EXPECT_EQ(s.seek(-4, 1), 6);
  EXPECT_EQ(readSome(s, 2), (Bytes{6, 7}));
  // The read left the host at 8, and its seek answers that old position, so the adapter cannot
  // return the host's answer as it is; the right result is 8 - 3 = 5.
  EXPECT_EQ(s.seek(-3, 2), 5);
  EXPECT_EQ(s.seek(2, 0), 2);
  // Position 2 tells the cases apart: counted from the current position this would give 4, from
  // the end 12.
  EXPECT_EQ(s.seek(2, 7), 2);  // any other whence counts from the start
  EXPECT_EQ(readSome(s, 3), (Bytes{2, 3, 4}));
  host.throwOnRead = true;
  EXPECT_EQ(readSome(s, 2), Bytes());
  host.throwOnSeek = true;
  EXPECT_EQ(s.seek(0, 0), -1);
  EXPECT_FALSE(s.rewind());
  EXPECT_FALSE(s.open(1));
  KVFInputStreamOxelDataStream none(nullptr);
  EXPECT_FALSE(none.open(1));
  EXPECT_EQ(none.seek(0, 0), -1);
  EXPECT_EQ(readSome(none, 1), Bytes());
}

TEST(WriteBufferedStream, GrowsByADoublingStep) {
  WriteBufferedStream s;
  const Bytes big = counting(1500);
  ASSERT_TRUE(s.write(1500, big.data()));
  // When the old size plus the step does not cover the need, the exact need is taken, and the step
  // still doubles, from 1024 to 2048.
  EXPECT_EQ(s.allocated(), 1500);  // 0 + 1024 is not enough
  EXPECT_EQ(s.growth(), 2048);
  ASSERT_TRUE(s.write(10, big.data()));
  EXPECT_EQ(s.allocated(), 1500 + 2048);
  EXPECT_EQ(s.growth(), 4096);
  EXPECT_EQ(s.length(), 1510);
  EXPECT_EQ(Bytes(s.data(), s.data() + 1500), big);
  EXPECT_EQ(Bytes(s.data() + 1500, s.data() + 1510), Bytes(big.begin(), big.begin() + 10));
  EXPECT_TRUE(s.write(0, nullptr));
  EXPECT_FALSE(s.write(-1, big.data()));
  EXPECT_FALSE(s.write(1, nullptr));
  EXPECT_EQ(readSome(s, 4), Bytes());
  EXPECT_TRUE(s.rewind());
  EXPECT_EQ(s.length(), 0);
  EXPECT_TRUE(s.write(3, big.data()));
  EXPECT_EQ(s.allocated(), 1500 + 2048);  // the buffer stays
}

}  // namespace
