#include "core/base/PointerSlotTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/Light_Mutex.h"
#include "runtime/SlotTableGuard.h"

namespace {

// Objects the table registers; only their addresses matter.
int objects[8];
void* obj(int i) { return &objects[i]; }

// One step of a scenario: add object i expecting an index, or remove it.
struct Step {
  char op;  // 'a' add, 'r' remove by pointer, 'x' remove at index
  int arg;
  int expected;  // index expected from an add
};

TEST(PointerSlotTable, SlotsAreReusedInTheirOrder) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    int count, slotCount;
  } cases[] = {
      {"a removed middle slot is reused, then adds append",
       {{'a', 0, 0}, {'a', 1, 1}, {'a', 2, 2}, {'r', 1, 0}, {'a', 3, 1}, {'a', 4, 3}}, 4, 4},
      {"the hint first, then the first empty slot",
       {{'a', 0, 0}, {'a', 1, 1}, {'r', 0, 0}, {'r', 1, 0}, {'a', 2, 1}, {'a', 3, 0}}, 2, 2},
      {"removeAt sets the hint",
       {{'a', 0, 0}, {'a', 1, 1}, {'a', 2, 2}, {'x', 0, 0}, {'a', 3, 0}}, 3, 3},
      {"removing what is not stored changes nothing",
       {{'a', 0, 0}, {'r', 5, 0}, {'x', 7, 0}, {'x', -1, 0}, {'a', 1, 1}}, 2, 2},
      {"removing an empty slot again keeps the count",
       {{'a', 0, 0}, {'a', 1, 1}, {'x', 1, 0}, {'x', 1, 0}, {'r', 1, 0}, {'a', 2, 1}}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PointerSlotTable table;
    for (const Step& s : c.steps) {
      if (s.op == 'a')
        EXPECT_EQ(table.add(obj(s.arg)), s.expected);
      else if (s.op == 'r')
        table.remove(obj(s.arg));
      else
        table.removeAt(s.arg);
    }
    EXPECT_EQ(table.getCount(), c.count);
    EXPECT_EQ(table.getSlotCount(), c.slotCount);
  }
}

TEST(PointerSlotTable, WalkOverAllSlotsSkipsEmptyOnes) {
  PointerSlotTable table;
  for (int i = 0; i < 3; ++i) table.add(obj(i));
  table.removeAt(0);
  EXPECT_EQ(table.getCount(), 2);
  ASSERT_EQ(table.getSlotCount(), 3);
  std::vector<void*> found;
  for (int i = 0; i < table.getSlotCount(); ++i)
    if (void* p = table.at(i)) found.push_back(p);
  EXPECT_EQ(found, (std::vector<void*>{obj(1), obj(2)}));
  EXPECT_EQ(table.at(3), nullptr);
  EXPECT_EQ(table.at(-1), nullptr);
}

TEST(PointerSlotTable, RefusesNullAndAddsPastItsLimit) {
  PointerSlotTable table(2);
  EXPECT_EQ(table.add(nullptr), -1);
  EXPECT_EQ(table.add(obj(0)), 0);
  EXPECT_EQ(table.add(obj(1)), 1);
  EXPECT_EQ(table.add(obj(2)), -1);
  table.remove(obj(0));
  EXPECT_EQ(table.add(obj(2)), 0);  // an emptied slot is still usable
  EXPECT_EQ(table.getCount(), 2);
  table.remove(nullptr);
  EXPECT_EQ(table.getCount(), 2);
}

TEST(PointerSlotTable, LockIsMadeOnceAndNests) {
  PointerSlotTable table;
  EXPECT_FALSE(table.hasLock());
  {
    SlotTableGuard unlocked(table);  // a table without a lock is not locked
  }
  table.ensureLock();
  ASSERT_TRUE(table.hasLock());
  table.ensureLock();  // keeps the first lock
  {
    SlotTableGuard outer(table);
    SlotTableGuard inner(table);
    table.add(obj(0));
  }
  // Released as often as taken: another thread gets it.
  bool added = false;
  std::thread other([&] {
    SlotTableGuard guard(table);
    added = table.add(obj(1)) == 1;
  });
  other.join();
  EXPECT_TRUE(added);
}

}  // namespace
