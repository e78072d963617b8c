/*
 * Real threads contend for the lock here: readers hold off a writer, a writer holds off a reader,
 * and readers overlap and nest while a writer waits. A thread that is meant to block sets an
 * atomic just before its lock call; the main thread waits for that, sleeps briefly and only then
 * releases what it holds. Results stored in plain variables are read after the thread that wrote
 * them is joined.
 */
#include "runtime/WinReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/Watchdog.h"

namespace {

// Gives a thread that announced it is about to block the chance to get there.
// The checks below hold whatever the timing; this only makes the waiting path
// the likely one.
void letItBlock() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

TEST(WinReadWriteLock, WriterWaitsForBothReaders) {
  underWatchdog([] {
    WinReadWriteLock rw;
    std::atomic<int> readersLeft{0};
    std::atomic<bool> readersIn[2] = {false, false};
    std::atomic<bool> release{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
      readers.emplace_back([&, r] {
        EXPECT_TRUE(rw.lockRead(-1));
        readersIn[r] = true;
        waitUntil([&] { return release.load(); });
        // Counted before the unlock, so a writer let in after both readers have left must read 2.
        // A writer admitted too early could read 0 or 1.
        ++readersLeft;
        rw.unlockRead();
      });
    }
    // Both readers must be inside before the writer starts, or it could take the free lock first
    // and read 0.
    waitUntil([&] { return readersIn[0].load() && readersIn[1].load(); });
    std::atomic<bool> writing{false};
    int leftWhenWriting = -1;
    std::thread writer([&] {
      writing = true;
      EXPECT_TRUE(rw.lockWrite(-1));
      leftWhenWriting = readersLeft.load();
      rw.unlockWrite();
    });
    waitUntil([&] { return writing.load(); });
    letItBlock();
    release = true;
    for (auto& t : readers) t.join();
    writer.join();
    EXPECT_EQ(leftWhenWriting, 2);
  });
}

TEST(WinReadWriteLock, ReaderWaitsForTheWriter) {
  underWatchdog([] {
    WinReadWriteLock rw;
    rw.lockWrite(-1);
    std::atomic<bool> writerDone{false}, reading{false};
    bool sawWriterDone = false;
    std::thread reader([&] {
      reading = true;
      rw.lockRead(-1);
      sawWriterDone = writerDone.load();
      rw.unlockRead();
    });
    waitUntil([&] { return reading.load(); });
    letItBlock();
    // Set before the unlock; in the other order a correctly waiting reader could still see false.
    writerDone = true;
    rw.unlockWrite();
    reader.join();
    EXPECT_TRUE(sawWriterDone);
  });
}

TEST(WinReadWriteLock, ReadersShareAndReenterWhileAWriterWaits) {
  underWatchdog([] {
    WinReadWriteLock rw;
    rw.lockRead(-1);
    std::atomic<bool> writing{false}, written{false};
    std::thread writer([&] {
      writing = true;
      rw.lockWrite(-1);
      written = true;
      rw.unlockWrite();
    });
    waitUntil([&] { return writing.load(); });
    letItBlock();
    // Reader preference: a reader re-enters and another joins though a writer waits.
    rw.lockRead(-1);
    bool otherRead = false;
    std::thread other([&] {
      otherRead = rw.lockRead(-1);
      rw.unlockRead();
    });
    other.join();
    EXPECT_TRUE(otherRead);
    EXPECT_FALSE(written.load());
    // This thread holds two read locks, the first and the nested one, so the writer gets in only
    // after the second unlock.
    rw.unlockRead();
    rw.unlockRead();
    writer.join();
    EXPECT_TRUE(written.load());
  });
}

TEST(WinReadWriteLock, ReadersNeverSeeAHalfWrittenPair) {
  underWatchdog([] {
    WinReadWriteLock rw;
    long a = 0, b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i) {
          rw.lockWrite(-1);
          ++a;
          ++b;
          rw.unlockWrite();
        }
      });
    }
    for (int r = 0; r < 3; ++r) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i) {
          rw.lockRead(-1);
          if (a != b) torn = true;
          rw.unlockRead();
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(torn.load());
    // Two writers with 20000 rounds each; overlapping increments could lose updates and leave
    // less.
    EXPECT_EQ(a, 40000);
  });
}

}  // namespace
