#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

// One asynchronous read or write of the run-time layer. A ticket is claimed by
// RunTimeInterface::readAsync or writeAsync and handed back exactly once with
// RunTimeInterface::releaseTicket, whatever its state and status.
//
// State: 0 not in flight (free, or the request was not issued), 1 completed,
// 2 in flight. Status: 0 issued, 1 free or not issued, 2 end of file,
// 3 disk full, 4 other error.
class OXEL_API FileIOTicket {
 public:
  virtual ~FileIOTicket();
  // The caller's buffer; non-null while the ticket is claimed.
  virtual void* getBuffer() = 0;
  // Whether the request completed; -1 waits without limit. A request that was
  // never issued answers at once.
  virtual bool wait(int milliseconds) = 0;
  virtual bool waitUntilDone() = 0;
  virtual std::int32_t getState() = 0;
  virtual std::int32_t getStatus() = 0;
};

}  // namespace Oxel
