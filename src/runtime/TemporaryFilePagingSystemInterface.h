#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/FileSpecifier.h"
#include "runtime/PagingSystemInterface.h"

class PagingFileProvider;

namespace Oxel {

// A page store kept in temporary paging files.
class OXEL_API TemporaryFilePagingSystemInterface : public PagingSystemInterface {
 public:
  ~TemporaryFilePagingSystemInterface() override;

  // Adds a paging file of at most maxBytes (0: three quarters of the free
  // space of its volume) and gives its position in index.
  virtual bool addPagingFile(const FileSpecifier& path, std::int64_t maxBytes, int& index) = 0;
  virtual bool setPagingFileSize(int index, std::int64_t bytes) = 0;
  // Installs the provider asked for further files; returns the previous one.
  virtual PagingFileProvider* setPagingFileProvider(PagingFileProvider* provider) = 0;
};

}  // namespace Oxel
