#include "runtime/JobManager.h"

namespace Oxel {

JobManager::~JobManager() = default;

}  // namespace Oxel
