/*
 * Links a job to its manager, which fills the job's grant through setGrant.
 */
#include "runtime/Job.h"

#include "runtime/JobManager.h"

namespace Oxel {

Job::Job() = default;

Job::~Job() {
  // A manager still set here must be alive.
  if (manager_) manager_->unregisterJob(this);
}

void Job::getProgress(int& done, int& total) {
  done = 0;
  total = 0;
}

JobGrant* Job::acquireGrant() {
  if (manager_) manager_->acquireGrant(this);
  // The address stays the same for the job's whole life; only the contents change between grants.
  return &grant_;
}

void Job::releaseGrant(JobGrant*) {
  if (manager_) manager_->releaseGrant(this);
}

void Job::setGrant(int units, void* buffer) {
  lastBuffer_ = buffer;
  lastUnits_ = units;
  grant_.units = units;
  grant_.unitBytes = getUnitBytes();
  grant_.buffer = buffer;
}

}  // namespace Oxel
