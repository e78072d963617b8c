#include "runtime/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

std::int32_t ThreadId::current() {
  thread_local const std::int32_t id = static_cast<std::int32_t>(syscall(SYS_gettid));
  return id;
}
