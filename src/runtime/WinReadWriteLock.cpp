/*
 * Spins on two compare-and-swap gates. Readers count themselves under the reader gate and share
 * the writer gate, which the first one takes and the last gives back; writers queue on
 * writerMutex_ before taking the writer gate.
 */
#include "runtime/WinReadWriteLock.h"

#include "runtime/CpuRelax.h"

WinReadWriteLock::WinReadWriteLock() = default;

WinReadWriteLock::~WinReadWriteLock() {
  readerGate_.store(1);
  writerGate_.store(1);
}

void WinReadWriteLock::take(std::atomic<std::int32_t>& gate) {
  unsigned attempts = 0;
  for (;;) {
    std::int32_t open = 1;
    if (gate.compare_exchange_strong(open, 0)) return;
    spinStep(attempts);
  }
}

void WinReadWriteLock::give(std::atomic<std::int32_t>& gate) {
  std::int32_t closed = 0;
  gate.compare_exchange_strong(closed, 1);
}

bool WinReadWriteLock::lockRead(int) {
  take(readerGate_);
  // While the first reader spins here it keeps the reader gate closed, so later readers wait
  // behind it.
  if (readerCount_.fetch_add(1) == -1) take(writerGate_);  // first reader shuts writers out
  give(readerGate_);
  return true;
}

void WinReadWriteLock::unlockRead() {
  take(readerGate_);
  if (readerCount_.fetch_sub(1) == 0) give(writerGate_);  // last reader lets writers in
  give(readerGate_);
}

bool WinReadWriteLock::lockWrite(int) {
  writerMutex_.lock();
  take(writerGate_);
  return true;
}

void WinReadWriteLock::unlockWrite() {
  give(writerGate_);
  writerMutex_.unlock();
}
