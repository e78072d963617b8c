#pragma once

// The codec string ids of the side-file correlations' names and descriptions.
enum CorrelationStringId : int {
  CorrelationStringResourceName = 15117,
  CorrelationStringResourceDescription = 15118,
  CorrelationStringTabName = 15119,
  CorrelationStringTabDescription = 15120,
  CorrelationStringWorldName = 15121,
  CorrelationStringWorldDescription = 15122,
};
