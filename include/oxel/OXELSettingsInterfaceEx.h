#pragma once

#include "oxel/Export.h"
#include "oxel/OXELSettingsInterface.h"

namespace Oxel {

class FixedBlockHeapCreatorInterface;
class MemoryAllocatorInterface;

// The session settings with the allocators. Each operation runs under the
// session lock and returns the object it replaces; null installs the run-time
// layer's default again. Blocks already handed out keep going back to the
// allocator that made them.
class OXEL_API OXELSettingsInterfaceEx : public OXELSettingsInterface {
 public:
  // The allocator behind HeapOperators, OXELSession::allocate and deallocate.
  virtual MemoryAllocatorInterface* setMemoryAllocator(MemoryAllocatorInterface* allocator) = 0;
  virtual MemoryAllocatorInterface* setLargeMemoryAllocator(
      MemoryAllocatorInterface* allocator) = 0;
  virtual FixedBlockHeapCreatorInterface* setFixedBlockHeapCreator(
      FixedBlockHeapCreatorInterface* creator) = 0;
  ~OXELSettingsInterfaceEx() override;
};

}  // namespace Oxel
