/*
 * Checks the Windows runtime object as the source of platform services: it makes locks, events and
 * tile heaps, lends out its allocators, and answers questions about memory, logging and text. The
 * concrete class behind an interface is confirmed by dynamic_cast. Objects from its create methods
 * belong to the test and sit in unique_ptr, while the allocators and the global lock are borrowed
 * and not deleted.
 */
#include "runtime/WindowsRunTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/base/SessionServices.h"
#include "oxel/FileSpecifier.h"
#include "oxel/Locks.h"
#include "oxel/MemoryAllocator.h"
#include "runtime/DefaultFixedLargeBlockAllocator.h"
#include "runtime/DefaultFixedSmallBlockAllocator.h"
#include "runtime/Light_Mutex.h"
#include "runtime/WinEvent.h"
#include "runtime/WinHeap.h"
#include "runtime/WinReadWriteLock.h"

namespace {

TEST(WindowsRunTime, FactoriesMakeTheSystemsObjects) {
  WindowsRunTime rt;
  std::unique_ptr<Oxel::MutexLock> mutex(rt.createMutex());
  EXPECT_NE(dynamic_cast<Light_Mutex*>(mutex.get()), nullptr);
  std::unique_ptr<Oxel::ReadManyWriteOneLock> rw(rt.createReadWriteLock());
  EXPECT_NE(dynamic_cast<WinReadWriteLock*>(rw.get()), nullptr);
  std::unique_ptr<Oxel::Event> event(rt.createEvent());
  ASSERT_NE(dynamic_cast<WinEvent*>(event.get()), nullptr);
  EXPECT_FALSE(event->wait(0));  // made not signalled

  std::unique_ptr<Oxel::TileHeap> fixed(rt.createTileHeap(16, 100));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->getBudgetBlocks(), 100);
  // A count of 0 is valid and lets the heap choose its own budget, unlike the negative count
  // below, which gives null.
  std::unique_ptr<Oxel::TileHeap> automatic(rt.createTileHeap(16, 0));
  ASSERT_NE(automatic, nullptr);
  EXPECT_GT(automatic->getBudgetBlocks(), 0);
  // Bad requests must come back as null: a zero or negative block size, a negative count, and
  // 0x7FFFFFFF KiB, which is almost 2 TiB and does not fit a 32-bit byte count.
  for (auto [kib, count] : {std::pair{0, 10}, {-16, 10}, {16, -1}, {0x7FFFFFFF, 1}}) {
    EXPECT_EQ(rt.createTileHeap(kib, count), nullptr) << kib << " " << count;
  }
}

TEST(WindowsRunTime, OwnsItsThreeAllocators) {
  WindowsRunTime rt;
  Oxel::MemoryAllocatorInterface* general = rt.getDefaultAllocator();
  Oxel::MemoryAllocatorInterface* large = rt.getLargeAllocator();
  Oxel::FixedBlockHeapCreatorInterface* creator = rt.getFixedBlockHeapCreator();
  ASSERT_TRUE(general && large && creator);
  EXPECT_EQ(general->getGranularity(), 1);
  void* a = general->allocate(100);
  void* b = large->allocate(100000);
  ASSERT_TRUE(a && b);
  // free takes the address of the pointer and sets it to null, which the check after both calls
  // relies on.
  general->free(&a);
  large->free(&b);
  EXPECT_FALSE(a || b);
  // Declared after rt, so both are destroyed before the runtime whose creator made them.
  std::unique_ptr<Oxel::FixedBlockAllocatorInterface> small(creator->createGrowableHeap(40, 50));
  std::unique_ptr<Oxel::FixedBlockAllocatorInterface> big(creator->createHeap(1024, 50, 0));
  EXPECT_NE(dynamic_cast<DefaultFixedSmallBlockAllocator*>(small.get()), nullptr);
  EXPECT_NE(dynamic_cast<DefaultFixedLargeBlockAllocator*>(big.get()), nullptr);
}

TEST(WindowsRunTime, PhysicalMemoryIsReported) {
  WindowsRunTime rt;
  std::uint32_t total = 0, available = 0;
  EXPECT_TRUE(rt.getPhysicalMemory(total, available));
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
}

TEST(WindowsRunTime, LoggingIsEnabledOnlyByExactlyOne) {
  WindowsRunTime rt;
  const struct {
    const char* value;  // null: variable missing
    bool enabled;
  } cases[] = {{"1", true},   {nullptr, false}, {"", false},
               {"01", false}, {"1 ", false},    {"0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    // A missing variable and an empty one are separate cases, and setenv cannot express the
    // missing one.
    if (c.value)
      setenv("OXELLOGGING", c.value, 1);
    else
      unsetenv("OXELLOGGING");
    EXPECT_EQ(rt.isLoggingEnabled(), c.enabled);
  }
  setenv("OXELLOGGING", std::string(300, '1').c_str(), 1);  // does not fit the buffer
  EXPECT_FALSE(rt.isLoggingEnabled());
  unsetenv("OXELLOGGING");
}

TEST(WindowsRunTime, GlobalLockIsARealNestingLockFromTheDefaultRunTime) {
  Oxel::MutexLock* global = Oxel::globalLock();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(Oxel::globalLock(), global);
  auto* light = dynamic_cast<Light_Mutex*>(global);
  ASSERT_NE(light, nullptr);
  global->lock();
  global->lock();
  EXPECT_TRUE(light->isHeldByCaller());
  global->unlock();
  global->unlock();
  // The probe needs a second thread, because the owner of a nesting lock would get it again
  // anyway. With a timeout of 0 it succeeds only if both unlocks above brought the nesting back to
  // zero.
  bool taken = false;
  std::thread other([&] {
    taken = light->lockTimed(0);
    if (taken) light->unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST(WindowsRunTime, ToWideStringCopiesSixteenBitTexts) {
  WindowsRunTime rt;
  const std::u16string text = u"abc";
  for (auto tag : {StringEncodingUtf16, StringEncodingUtf16Raw}) {
    // The 8 is a size in bytes: three characters and the terminator at two bytes each.
    Oxel::StringBuffer source(8, text.c_str(), tag), target;
    rt.toWideString(source, target);
    EXPECT_EQ(target.getEncoding(), tag);
    EXPECT_TRUE(stringBuffersEqual(source, target));
  }
  Oxel::StringBuffer wide;
  rt.toWideString(Oxel::AsciiStringBuffer("abc"), wide);
  EXPECT_EQ(wide.getEncoding(), StringEncodingUtf16);
  EXPECT_EQ(wide.getLength(), 8);
}

TEST(WindowsRunTime, EntryPointsMakeAndDestroyIt) {
  Oxel::RunTimeInterface* rt = createRunTime();
  ASSERT_NE(dynamic_cast<WindowsRunTime*>(rt), nullptr);
  // Squaring 3e200 gives 9e400, past the double limit of about 1.8e308, so a plain root of the sum
  // of squares would return infinity.
  EXPECT_DOUBLE_EQ(rt->hypot(3e200, 4e200), 5e200);  // no intermediate overflow
  destroyRunTime(rt);
  destroyRunTime(nullptr);
}

}  // namespace
