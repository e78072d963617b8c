#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/FileSpecifier.h"

// Host callback that supplies further paging files when every paging file of
// the page volume is full.
class OXEL_API PagingFileProvider {
 public:
  virtual ~PagingFileProvider();
  // Answers 1 after filling in the path and the maximum size of a further
  // paging file able to hold bytesNeeded bytes.
  virtual int provideFile(std::int64_t bytesNeeded, Oxel::FileSpecifier& path,
                          std::int64_t& maxBytes) = 0;
};
