#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/Geometry.h"

namespace Oxel {

class JobManager;

// What a job holds of the job manager's memory: `units` units of `unitBytes`
// bytes each at `buffer`. A new grant is all zero.
struct JobGrant {
  std::int32_t units = 0;
  std::int32_t unitBytes = 0;
  void* buffer = nullptr;
};

// A unit of work fed with memory by a JobManager: row composers that read
// tiles band by band and decomposers that write them. The job says how large
// one unit is and how many it could use; the manager answers every request
// with a grant that may be smaller, and may make the job wait.
//
// The manager may replace the grant's buffer during any page call of the job
// (read-ahead and write-behind exchange buffers): a job takes its buffer from
// its grant again after every readPages, writePages and acquireGrant.
class OXEL_API Job {
 public:
  Job();
  // Unregisters from the manager when one is set.
  virtual ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Bytes of one unit (one tile).
  virtual int getUnitBytes() = 0;
  // width: the bands (tile rows of row jobs, tile columns of column jobs);
  // height: the tiles per band.
  virtual void getExtent(Size& out) = 0;
  // Whether the bands are walked in decreasing order.
  virtual bool isBackward() = 0;
  // Work done and the whole of it; 0 and 0 unless the job reports progress.
  virtual void getProgress(int& done, int& total);

  void setJobManager(JobManager* manager) { manager_ = manager; }
  JobManager* getJobManager() const { return manager_; }
  // Asks the manager for memory (which may wait) and answers the grant.
  JobGrant* acquireGrant();
  void releaseGrant(JobGrant* grant);
  // Called by the manager: records the last grant, then holds the new one.
  void setGrant(int units, void* buffer);
  const JobGrant& getGrant() const { return grant_; }
  void* getLastBuffer() const { return lastBuffer_; }
  int getLastUnits() const { return lastUnits_; }

  // -1 until the manager registers the job.
  int getJobId() const { return jobId_; }
  void setJobId(int id) { jobId_ = id; }

 private:
  JobManager* manager_ = nullptr;
  JobGrant grant_;
  void* lastBuffer_ = nullptr;
  std::int32_t lastUnits_ = 0;
  std::int32_t jobId_ = -1;
};

}  // namespace Oxel
