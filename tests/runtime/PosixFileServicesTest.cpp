/*
 * Drives the POSIX file services against real files in a scratch directory, at first directly and
 * at the end through the run time's interface. Opening or creating a file gives a small integer
 * id; each transfer on that id gives a ticket, which is waited for, asked for its state and
 * status, and then released. Disk errors are produced by swapping the transfer functions for ones
 * that set errno. The threaded tests share one services object and end the process when the work
 * takes longer than 60 seconds.
 */
#include "runtime/PosixFileServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "oxel/FileIOTicket.h"
#include "platform/PosixFile.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "runtime/WindowsRunTime.h"

namespace {

class PosixFileServicesTest : public ::testing::Test {
 protected:
  // The transfer functions belong to no object of the fixture, so replacements would carry over
  // into the next test unless they are taken out here. The two counts show that the test released
  // every ticket it claimed.
  void TearDown() override {
    Platform::setTransferFunctions(nullptr, nullptr);
    EXPECT_EQ(files.getTicketPool().getClaimedCount(), 0);
    EXPECT_EQ(files.getTicketPool().getOverflowCount(), 0);
  }

  // Issues, waits and releases; answers (wait answer, state after wait, status).
  struct Outcome {
    bool done;
    int state;
    int status;
  };
  Outcome run(Oxel::FileIOTicket* t) {
    EXPECT_NE(t, nullptr);
    EXPECT_NE(t->getBuffer(), nullptr);
    // Braced initializers are evaluated from left to right, so the wait comes before the state and
    // status are read. The values are copied out before the release, which resets the ticket.
    Outcome o{t->wait(-1), t->getState(), t->getStatus()};
    files.releaseTicket(t);
    return o;
  }

  WindowsRunTime runTime;
  // Built from runTime, which must therefore be declared first.
  PosixFileServices files{runTime};
  ScratchDirectory dir;
};

TEST_F(PosixFileServicesTest, IdsStartAtOneAndComeBackAfterClose) {
  const int a = files.createTemporaryFile(widePath(dir.file("a")));
  EXPECT_EQ(a, 1);
  files.closeFile(a);
  EXPECT_EQ(files.createTemporaryFile(widePath(dir.file("b"))), 1);
  EXPECT_EQ(files.createTemporaryFile(widePath(dir.file("c"))), 2);
  EXPECT_EQ(files.createTemporaryFile(widePath(dir.file("d"))), 3);
  // Freed in the order 2, 3, so the next two files get 3 and then 2.
  files.closeFile(2);
  files.closeFile(3);
  files.closeFile(99);  // unknown: ignored
  // Spare nodes are reused most recently freed first.
  EXPECT_EQ(files.createTemporaryFile(widePath(dir.file("e"))), 3);
  EXPECT_EQ(files.createTemporaryFile(widePath(dir.file("f"))), 2);
  // Open at this point are id 1 (file b), 3 (file e) and 2 (file f).
  EXPECT_EQ(files.getOpenFiles().getActiveCount(), 3);
}

TEST_F(PosixFileServicesTest, UnusableSpecifiersGiveMinusOne) {
  // One specifier has a good name but the kind FileSpecifierNone, the other is of path kind but
  // has no name; either defect alone must be enough for -1.
  Oxel::FileSpecifier none(widePath(dir.file("x")).getName(), FileSpecifierNone);
  Oxel::FileSpecifier empty(Oxel::StringBuffer(), FileSpecifierPath);
  for (const Oxel::FileSpecifier* f : {&none, &empty}) {
    EXPECT_EQ(files.openFileForRead(*f), -1);
    EXPECT_EQ(files.createFileForWrite(*f), -1);
    EXPECT_EQ(files.createTemporaryFile(*f), -1);
  }
  EXPECT_EQ(files.openFileForRead(widePath(dir.file("missing"))), -1);
  // A refused call must not leave a file behind, not even an empty one.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PosixFileServicesTest, NamesInAnyEncodingOpenTheSameFile) {
  const std::string name = dir.file("\xE7\xBD\x91.bin");  // a CJK character
  std::ofstream(name) << "x";
  // The length of size() + 1 takes in the terminating zero.
  Oxel::FileSpecifier utf8(Oxel::StringBuffer(static_cast<int>(name.size() + 1), name.c_str(),
                                              StringEncodingUtf8),
                           FileSpecifierPath);
  const int a = files.openFileForRead(utf8);
  const int b = files.openFileForRead(widePath(name));
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  files.closeFile(a);
  files.closeFile(b);
}

TEST_F(PosixFileServicesTest, CreateForWriteRefusesAnExistingFile) {
  const std::string name = dir.file("w.bin");
  const int id = files.createFileForWrite(widePath(name));
  EXPECT_GT(id, 0);
  EXPECT_EQ(files.createFileForWrite(widePath(name)), -1);
  files.closeFile(id);
  EXPECT_TRUE(std::filesystem::exists(name));  // only scratch files vanish
}

TEST_F(PosixFileServicesTest, ScratchFileRoundTripAndSize) {
  const std::string name = dir.file("t.tmp");
  const int id = files.createTemporaryFile(widePath(name));
  ASSERT_GT(id, 0);
  // The name is already gone from the directory while the id stays usable: the transfers below go
  // through the open descriptor.
  EXPECT_FALSE(std::filesystem::exists(name));
  std::vector<unsigned char> data(5000), back(5000, 0xEE);
  // Multiplying by the odd number 31 gives each run of 256 bytes 256 different values, so data
  // shifted by a few bytes would not compare equal.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31);
  const std::int64_t far = std::int64_t{5} << 30;  // beyond 32 bits
  Outcome w = run(files.writeAsync(data.data(), 5000, far, id));
  EXPECT_TRUE(w.done);
  EXPECT_EQ(w.state, 1);
  EXPECT_EQ(w.status, 0);
  Outcome r = run(files.readAsync(back.data(), 5000, far, id));
  EXPECT_TRUE(r.done);
  EXPECT_EQ(back, data);
  EXPECT_EQ(files.setFileSize(id, 1234), 1234);
  // No file has id 77, so the answer is 0 and not the size asked for.
  EXPECT_EQ(files.setFileSize(77, 1234), 0);
  files.closeFile(id);
}

ssize_t failingPwrite(int, const void*, std::size_t, off_t);
ssize_t failingPread(int, void*, std::size_t, off_t);
// The errno that failingPwrite and failingPread report. EAGAIN is treated apart: it is reported
// only while transientFailuresLeft is above zero, and after that the real call is made. Any other
// value fails every call.
int injectedErrno = 0;
// EAGAIN failures still to be given out, counted down by reads and writes alike.
std::atomic<int> transientFailuresLeft{0};

ssize_t failingPwrite(int fd, const void* b, std::size_t n, off_t o) {
  if (transientFailuresLeft > 0 || injectedErrno != EAGAIN) {
    if (injectedErrno == EAGAIN) --transientFailuresLeft;
    errno = injectedErrno;
    return -1;
  }
  return ::pwrite(fd, b, n, o);
}
ssize_t failingPread(int fd, void* b, std::size_t n, off_t o) {
  if (transientFailuresLeft > 0 || injectedErrno != EAGAIN) {
    if (injectedErrno == EAGAIN) --transientFailuresLeft;
    errno = injectedErrno;
    return -1;
  }
  return ::pread(fd, b, n, o);
}

TEST_F(PosixFileServicesTest, OutcomesAndStatuses) {
  const int scratch = files.createTemporaryFile(widePath(dir.file("s")));
  const std::string plain = dir.file("plain");
  std::ofstream(plain) << "0123456789";
  const int reader = files.openFileForRead(widePath(plain));
  ASSERT_GT(scratch, 0);
  ASSERT_GT(reader, 0);
  char buffer[16] = {};
  // The file now holds six bytes, so a read at offset 2 finds four of them and then the end, while
  // one at offset 100 finds nothing.
  ASSERT_TRUE(run(files.writeAsync("abcdef", 6, 0, scratch)).done);

  // In these cases success means state 1 with status 0, and failure means state 0 with a status
  // that tells the cause: 1 for an unknown id, 2 for a read past the end, 3 when there is no room
  // to write, 4 for other errors.
  struct Case {
    const char* name;
    bool write;
    int fileId;
    std::int64_t offset;
    int injected;  // errno of every transfer call, 0 for none
    bool done;
    int state;
    int status;
  } cases[] = {
      {"unknown id", false, 42, 0, 0, false, 0, 1},
      {"read entirely past the end", false, scratch, 100, 0, false, 0, 2},
      {"read across the end", false, scratch, 2, 0, true, 1, 0},
      {"disk full", true, scratch, 0, ENOSPC, false, 0, 3},
      {"quota exceeded", true, scratch, 0, EDQUOT, false, 0, 3},
      {"file too large", true, scratch, 0, EFBIG, false, 0, 3},
      {"write error", true, scratch, 0, EIO, false, 0, 4},
      {"read error", false, scratch, 0, EIO, false, 0, 4},
      {"not a scratch file", false, reader, 0, 0, false, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    injectedErrno = c.injected;
    // The failing functions go in only when an error is wanted: with injectedErrno at 0 they would
    // still answer -1.
    Platform::setTransferFunctions(c.injected ? failingPread : nullptr,
                                   c.injected ? failingPwrite : nullptr);
    Oxel::FileIOTicket* t = c.write ? files.writeAsync(buffer, 4, c.offset, c.fileId)
                                    : files.readAsync(buffer, 16, c.offset, c.fileId);
    // A failure is final as soon as the call returns: state and status can be read before any
    // wait, and wait(0) answers false.
    if (!c.done) {
      EXPECT_EQ(t->getState(), 0);
      EXPECT_EQ(t->getStatus(), c.status);
      EXPECT_FALSE(t->wait(0));
    }
    const Outcome o = run(t);
    EXPECT_EQ(o.done, c.done);
    EXPECT_EQ(o.state, c.state);
    EXPECT_EQ(o.status, c.status);
  }
  // The read across the end got "cdef" and zeros after it.
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(std::string(buffer + 4, 12), std::string(12, '\0'));
  files.closeFile(scratch);
  files.closeFile(reader);
}

TEST_F(PosixFileServicesTest, TransientShortagesAreRetried) {
  const int id = files.createTemporaryFile(widePath(dir.file("r")));
  Platform::setTransferFunctions(failingPread, failingPwrite);
  injectedErrno = EAGAIN;
  // The first two calls fail with EAGAIN and the third reaches pwrite, so the write succeeds only
  // if it is tried at least three times.
  transientFailuresLeft = 2;
  EXPECT_TRUE(run(files.writeAsync("xy", 2, 0, id)).done);
  transientFailuresLeft = 1;
  char back[2] = {};
  EXPECT_TRUE(run(files.readAsync(back, 2, 0, id)).done);
  EXPECT_EQ(std::string(back, 2), "xy");
  files.closeFile(id);
}

// Follows one ticket through its states: 2 once the transfer is carried out, 1 after the wait, and
// 0 with no buffer and status 1 after the release, the look of a free ticket.
TEST_F(PosixFileServicesTest, ReleasedTicketIsFreeAgain) {
  const int id = files.createTemporaryFile(widePath(dir.file("f")));
  char byte = 'q';
  Oxel::FileIOTicket* t = files.writeAsync(&byte, 1, 0, id);
  EXPECT_EQ(t->getState(), 2);  // carried out, not yet waited for
  EXPECT_TRUE(t->wait(0));
  EXPECT_EQ(t->getState(), 1);
  files.releaseTicket(t);
  EXPECT_EQ(t->getBuffer(), nullptr);
  EXPECT_EQ(t->getState(), 0);
  EXPECT_EQ(t->getStatus(), 1);
  files.releaseTicket(nullptr);
  files.closeFile(id);
}

// Nothing is released until all 250 claims are made, so the pool's 200 places run out and the
// other 250 - 200 = 50 count as overflow. TearDown then checks that the releases bring both counts
// back to zero.
TEST_F(PosixFileServicesTest, ClaimsBeyondThePoolGetOverflowTickets) {
  const int id = files.createTemporaryFile(widePath(dir.file("o")));
  std::vector<unsigned char> bytes(250);
  std::vector<Oxel::FileIOTicket*> held;
  for (int i = 0; i < 250; ++i)
    held.push_back(files.writeAsync(&bytes[static_cast<std::size_t>(i)], 1, i, id));
  EXPECT_EQ(files.getTicketPool().getClaimedCount(), 200);
  EXPECT_EQ(files.getTicketPool().getOverflowCount(), 50);
  for (Oxel::FileIOTicket* t : held) {
    EXPECT_TRUE(t->wait(-1));
    files.releaseTicket(t);
  }
  files.closeFile(id);
}

// Three threads each holding up to 100 tickets before releasing any: with the
// pool's 200 a claim that waited for free tickets would never return.
// Three threads each hold 100 tickets at once, more than the pool's 200 in
// all: every ticket is still claimed, completes, and the bytes read back are
// the bytes written.
TEST_F(PosixFileServicesTest, ThreadsHoldingManyTicketsDoNotDeadlock) {
  const int id = files.createTemporaryFile(widePath(dir.file("m")));
  constexpr int kHeld = 100;
  auto worker = [&](int thread) {
    for (int round = 0; round < 20; ++round) {
      // The contents shift by 7 from one round to the next at every index, so a byte left over
      // from the round before would fail the comparison.
      unsigned char written[kHeld], readBack[kHeld];
      for (int i = 0; i < kHeld; ++i)
        written[i] = static_cast<unsigned char>(thread * 31 + round * 7 + i);
      std::memset(readBack, 0, sizeof readBack);
      const auto transfer = [&](bool write, unsigned char* bytes) {
        // All 100 tickets are gathered before the first is released; releasing each one inside the
        // claiming loop would never put the pool under pressure.
        std::vector<Oxel::FileIOTicket*> held;
        for (int i = 0; i < kHeld; ++i) {
          // Thread t owns the 100 bytes from t * 100 on, so thread 2 uses offsets 200 to 299 and
          // no two threads touch the same byte of the shared file.
          const std::int64_t offset = thread * kHeld + i;
          held.push_back(write ? files.writeAsync(&bytes[i], 1, offset, id)
                               : files.readAsync(&bytes[i], 1, offset, id));
        }
        for (Oxel::FileIOTicket* t : held) {
          EXPECT_NE(t, nullptr);
          if (!t) continue;
          EXPECT_TRUE(t->wait(-1));
          EXPECT_EQ(t->getState(), 1);
          EXPECT_EQ(t->getStatus(), 0);
          files.releaseTicket(t);
        }
      };
      // Every write has been waited for and released by the time this returns, so the reads that
      // follow must see this round's bytes.
      transfer(true, written);
      transfer(false, readBack);
      EXPECT_EQ(std::memcmp(written, readBack, kHeld), 0) << "thread " << thread;
    }
  };
  // The joins run inside a task, because join has no timeout while a future can be waited for with
  // one.
  auto all = std::async(std::launch::async, [&] {
    std::thread a(worker, 0), b(worker, 1), c(worker, 2);
    a.join();
    b.join();
    c.join();
  });
  if (all.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "ticket claims deadlocked";
    // A future from std::async blocks in its destructor until the task ends, so returning from the
    // test would hang. std::_Exit ends the process without running destructors.
    std::_Exit(1);
  }
  files.closeFile(id);
}

// Threads opening, using and closing files at once: every open file keeps its
// own id and descriptor.
TEST_F(PosixFileServicesTest, ThreadsShareTheOpenFileList) {
  auto worker = [&](int t) {
    for (int round = 0; round < 100; ++round) {
      const int id = files.createTemporaryFile(widePath(dir.file(std::to_string(t) + "-" +
                                                                std::to_string(round))));
      // ASSERT_GT returns from the lambda only: a failure ends this worker and leaves the others
      // running.
      ASSERT_GT(id, 0);
      const unsigned char mine = static_cast<unsigned char>(t);
      Outcome w = run(files.writeAsync(&mine, 1, 0, id));
      // No thread has the number 0xFF (they are 0 to 3), so a byte that was never read shows up.
      unsigned char back = 0xFF;
      Outcome r = run(files.readAsync(&back, 1, 0, id));
      EXPECT_TRUE(w.done && r.done);
      EXPECT_EQ(back, mine);
      files.closeFile(id);
    }
  };
  auto all = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
    for (auto& th : threads) th.join();
  });
  if (all.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "open-file list deadlocked";
    std::_Exit(1);
  }
  EXPECT_EQ(files.getOpenFiles().getActiveCount(), 0);
  // At most four files are open at once, one for each thread, so four nodes are enough for all 400
  // files as long as closed ones are reused.
  EXPECT_LE(files.getOpenFiles().getFreeCount(), 4);
}

}  // namespace

namespace {

// The run time serves its file and ticket operations through these services.
TEST(WindowsRunTimeFiles, RunTimeServesFilesAndTickets) {
  ScratchDirectory dir;
  WindowsRunTime rt;
  Oxel::RunTimeInterface& runTime = rt;
  // The first id of this run time's own services, hence exactly 1.
  const int id = runTime.createTemporaryFile(widePath(dir.file("rt.tmp")));
  ASSERT_EQ(id, 1);
  Oxel::FileIOTicket* t = runTime.writeAsync("page", 4, 8, id);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->waitUntilDone());
  runTime.releaseTicket(t);
  char back[4] = {};
  t = runTime.readAsync(back, 4, 8, id);
  EXPECT_TRUE(t->waitUntilDone());
  runTime.releaseTicket(t);
  EXPECT_EQ(std::string(back, 4), "page");
  EXPECT_EQ(runTime.setFileSize(id, 100), 100);
  runTime.closeFile(id);
  // The id was closed just above, so this request counts as one for an unknown id: the wait
  // answers false and the status is 1.
  t = runTime.readAsync(back, 4, 8, id);
  EXPECT_FALSE(t->wait(-1));
  EXPECT_EQ(t->getStatus(), 1);
  runTime.releaseTicket(t);
  // A cast to a reference throws std::bad_cast if the services are of another class, so the line
  // below cannot run on a wrong object.
  auto& services = dynamic_cast<PosixFileServices&>(rt.fileServices());
  EXPECT_EQ(services.getTicketPool().getClaimedCount(), 0);
}

}  // namespace
