#pragma once

#include <sched.h>

// One step of a spin-wait: the processor's pause hint where it has one.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  asm volatile("" ::: "memory");
#endif
}

// Spin-wait step that gives the processor away after every `yieldEvery` attempts,
// so that spinning threads do not starve the holder when there are more threads
// than processors.
inline void spinStep(unsigned& attempts, unsigned yieldEvery = 1000) {
  if (++attempts % yieldEvery == 0)
    sched_yield();
  else
    cpuRelax();
}
