/*
 * Defines the defaulted destructors of PagingSystemInterface and
 * TemporaryFilePagingSystemInterface out of line.
 */
#include "runtime/PagingSystemInterface.h"

#include "runtime/TemporaryFilePagingSystemInterface.h"

namespace Oxel {

PagingSystemInterface::~PagingSystemInterface() = default;

TemporaryFilePagingSystemInterface::~TemporaryFilePagingSystemInterface() = default;

}  // namespace Oxel
