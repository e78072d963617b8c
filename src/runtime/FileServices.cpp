/*
 * Selects PosixFileServices as the implementation, so callers depend on the interface alone.
 */
#include "runtime/FileServices.h"

#include "runtime/PosixFileServices.h"

FileServices::~FileServices() = default;

std::unique_ptr<FileServices> createFileServices(Oxel::RunTimeInterface& runTime) {
  return std::make_unique<PosixFileServices>(runTime);
}
