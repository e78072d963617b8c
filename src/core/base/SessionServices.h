#pragma once

// Process-wide access to the services the library session owns: its run-time
// layer, its current allocator and its global lock. While no session exists
// they fall back to a process default run time and the malloc allocator, so
// that the basic types work without a session. The session installs its own
// services when it is built.

#include <cstddef>

#include "oxel/Export.h"

namespace Oxel {

class RunTimeInterface;
class MemoryAllocatorInterface;
class MutexLock;

// The session's run-time layer, or the process default run time.
OXEL_API RunTimeInterface& currentRunTime();

// The process default run time, made on first use and kept until the process ends.
OXEL_API RunTimeInterface& defaultRunTime();

// The session's current allocator, or the default run time's general allocator.
OXEL_API MemoryAllocatorInterface& currentAllocator();

// Allocates through the current allocator; the block records that allocator
// (a 16-byte header keeps the alignment) and trackedFree returns it there.
// Null when the allocator refuses or the size does not fit its interface.
OXEL_API void* trackedAllocate(std::size_t bytes);
OXEL_API void trackedFree(void* block);

// The session's global lock, or a process-wide lock made on first use from the
// default run time. Null only when the run time cannot make a lock.
OXEL_API MutexLock* globalLock();

// Called by the session: its run-time layer and lock (null to fall back to the
// defaults again) and, on every change, its current allocator.
OXEL_API void installSessionServices(RunTimeInterface* runTime, MutexLock* lock);
OXEL_API void installCurrentAllocator(MemoryAllocatorInterface* allocator);

}  // namespace Oxel
