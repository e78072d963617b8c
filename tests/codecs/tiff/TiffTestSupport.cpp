/*
 * Gives the TIFF tests their fixture paths, opened fixtures, command output and file bytes. open()
 * signals a failure through null members, so its callers check them, while run() records the test
 * failure itself and still returns the output.
 */
#include "codecs/tiff/TiffTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/OutsideTools.h"
#include "platform/TestPaths.h"

namespace TiffTest {

std::string fixture(const std::string& name) {
  return (std::filesystem::path(OutsideTools::fixtureDir("tiff")) / name).string();
}

Oxel::FileSpecifier fixtureSpec(const std::string& name) { return widePath(fixture(name)); }

std::unique_ptr<Opened> open(const std::string& name, int frame, int mode) {
  auto o = std::make_unique<Opened>(mode);
  o->file.reset(o->codec.openReadFileNoResolver(fixtureSpec(name)));
  if (o->file)
    o->frame.reset(dynamic_cast<TiffReadFileFrame*>(o->file->openFrame(frame)));
  return o;
}

std::string run(const std::string& command) {
  int status = 0;
  // Standard error is merged into the returned text, so the failure message below carries the
  // tool's own diagnostics.
  const std::string out = OutsideTools::runWithStatus(command + " 2>&1", status);
  if (status == -1) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  EXPECT_EQ(status, 0) << command << ":\n" << out;
  return out;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace TiffTest
