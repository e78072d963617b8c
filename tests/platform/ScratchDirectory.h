#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/PosixFile.h"

// A private directory under the temporary folder, removed with everything in
// it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string templ = Platform::temporaryFolder() + "/zvtest-XXXXXX";
    if (char* made = ::mkdtemp(templ.data())) path_ = made;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};
