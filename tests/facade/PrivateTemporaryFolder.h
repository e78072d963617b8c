#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScratchDirectory.h"

// Points TMPDIR at a private directory for the life of the object, so that a
// test sees every temporary file the library makes; restored afterwards.
class PrivateTemporaryFolder {
 public:
  PrivateTemporaryFolder() {
    const char* now = std::getenv("TMPDIR");
    if (now) saved_ = std::make_unique<std::string>(now);
    ::setenv("TMPDIR", scratch_.path().c_str(), 1);
  }
  ~PrivateTemporaryFolder() {
    if (saved_)
      ::setenv("TMPDIR", saved_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return scratch_.path(); }

  // The names of the files starting "IMG" in the folder.
  std::vector<std::string> temporaryCopies() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("IMG", 0) == 0) names.push_back(name);
    }
    return names;
  }

 private:
  ScratchDirectory scratch_;
  std::unique_ptr<std::string> saved_;
};
