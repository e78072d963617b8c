#pragma once

#include "oxel/Export.h"

namespace Oxel {

class Job;

// Hands memory to jobs (row composers and decomposers) out of a tile heap under
// a budget.
class OXEL_API JobManager {
 public:
  virtual ~JobManager();

  // Rebuilds the tile heap with the budget (0: automatic); answers the budget
  // in 16-KiB blocks.
  virtual int createTileHeap(int budgetKiB) = 0;
  // The budget in KiB.
  virtual int getMemoryBudget() = 0;
  virtual void registerJob(Job* job) = 0;
  virtual void unregisterJob(Job* job) = 0;
  virtual void acquireGrant(Job* job) = 0;
  virtual void releaseGrant(Job* job) = 0;
};

}  // namespace Oxel
