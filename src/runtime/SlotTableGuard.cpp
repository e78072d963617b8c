/*
 * Ties a slot table's lock to a scope, early returns and exceptions included.
 */
#include "runtime/SlotTableGuard.h"

#include "core/base/PointerSlotTable.h"

SlotTableGuard::SlotTableGuard(PointerSlotTable& table) : table_(table) { table_.lock(); }

SlotTableGuard::~SlotTableGuard() { table_.unlock(); }
