#include "runtime/ThreadId.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local std::int32_t cachedId = 0;

// A forked child's only thread carries the forking thread's cached id; it
// must ask the kernel again.
void forgetIdInChild() { cachedId = 0; }

}  // namespace

std::int32_t ThreadId::current() {
  if (cachedId == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, forgetIdInChild);
    (void)registered;
    cachedId = static_cast<std::int32_t>(syscall(SYS_gettid));
  }
  return cachedId;
}
