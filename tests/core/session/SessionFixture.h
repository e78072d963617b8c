#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "oxel/FileSpecifier.h"
#include "oxel/OXELSession.h"
#include "platform/TestPaths.h"
#include "platform/Utf16.h"

// A path specifier with a UTF-16 name and its terminator, as the library
// passes file names.
inline Oxel::FileSpecifier sessionTestPath(const std::string& utf8) { return widePath(utf8); }

// A unique, already created file in the temporary folder, as the host names
// the paging file; removed again at the end of the test.
class TemporaryPagingFileName {
 public:
  TemporaryPagingFileName() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/IMGXXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd >= 0) close(fd);
  }
  ~TemporaryPagingFileName() { std::remove(path_.c_str()); }
  TemporaryPagingFileName(const TemporaryPagingFileName&) = delete;
  TemporaryPagingFileName& operator=(const TemporaryPagingFileName&) = delete;

  Oxel::FileSpecifier specifier() const { return sessionTestPath(path_); }

 private:
  std::string path_;
};

// Builds a fresh session for each test and destroys it afterwards.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Oxel::OXELSession::getInstance(), nullptr);
    session = Oxel::OXELSession::create(pagingFile.specifier(), 0, 0);
    ASSERT_NE(session, nullptr);
  }
  void TearDown() override { Oxel::OXELSession::destroyForTesting(); }

  TemporaryPagingFileName pagingFile;
  Oxel::OXELSession* session = nullptr;
};
