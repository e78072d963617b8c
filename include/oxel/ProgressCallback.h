#pragma once

#include "oxel/Export.h"

// Host callback told how far a long row operation (pastes, tile decomposers,
// tile migration, file writing) has come.
class OXEL_API ProgressCallback {
 public:
  virtual ~ProgressCallback();
  // done of total rows; false asks the running operation to stop.
  virtual bool reportProgress(int done, int total) = 0;
};
