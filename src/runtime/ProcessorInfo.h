#pragma once

// Number of processors this process may run on, read once per process and
// shared by the locks (spin decisions) and the blitters (CPU information).
class ProcessorInfo {
 public:
  // At least 1.
  static int count();
};
