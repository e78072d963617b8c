#pragma once

class PointerSlotTable;

// Holds a slot table's lock for its own lifetime; a table without a lock is
// not locked.
class SlotTableGuard {
 public:
  explicit SlotTableGuard(PointerSlotTable& table);
  ~SlotTableGuard();
  SlotTableGuard(const SlotTableGuard&) = delete;
  SlotTableGuard& operator=(const SlotTableGuard&) = delete;

 private:
  PointerSlotTable& table_;
};
