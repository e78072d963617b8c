#pragma once

#include <cstdint>

// The kernel's id of the calling thread; never 0, so 0 can mean "no owner".
class ThreadId {
 public:
  static std::int32_t current();
};
