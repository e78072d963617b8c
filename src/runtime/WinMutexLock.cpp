/*
 * Forwards lock and unlock to the recursive mutex it owns.
 */
#include "runtime/WinMutexLock.h"

WinMutexLock::WinMutexLock() = default;
WinMutexLock::~WinMutexLock() = default;

void WinMutexLock::lock() { mutex_.lock(); }
void WinMutexLock::unlock() { mutex_.unlock(); }
