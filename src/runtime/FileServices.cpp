#include "runtime/FileServices.h"

namespace {

// Stands in until the asynchronous file layer is part of the build: every
// file operation fails (id -1, no ticket).
class UnavailableFileServices : public FileServices {
 public:
  int openFileForRead(const Oxel::FileSpecifier&) override { return -1; }
  int createFileForWrite(const Oxel::FileSpecifier&) override { return -1; }
  int createTemporaryFile(const Oxel::FileSpecifier&) override { return -1; }
  std::int64_t setFileSize(int, std::int64_t) override { return -1; }
  void closeFile(int) override {}
  Oxel::FileIOTicket* readAsync(void*, std::uint32_t, std::int64_t, int) override {
    return nullptr;
  }
  Oxel::FileIOTicket* writeAsync(const void*, std::uint32_t, std::int64_t, int) override {
    return nullptr;
  }
  void releaseTicket(Oxel::FileIOTicket*) override {}
};

}  // namespace

FileServices::~FileServices() = default;

std::unique_ptr<FileServices> createFileServices(Oxel::RunTimeInterface&) {
  return std::make_unique<UnavailableFileServices>();
}
