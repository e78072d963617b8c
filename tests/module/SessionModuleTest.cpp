// A host drives the library session through the shared module: it builds the
// session, registers codecs of its own and has files identified by them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "../core/session/IdentifyingCodec.h"
#include "oxel/FileSpecifier.h"
#include "oxel/OXELSession.h"

namespace {

Oxel::FileSpecifier asciiPath(const std::string& text) {
  // Widening character by character is right for ASCII only. The length passed below is in bytes:
  // two for each unit and two more for the terminator.
  const std::u16string wide(text.begin(), text.end());
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
}

TEST(SessionModule, HostCodecsRegisterAndIdentifyThroughTheModule) {
  std::string path = "/tmp/IMGXXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs the string's own writable buffer. It
  // also creates the file, and only the name is wanted.
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  Oxel::OXELSession* session = Oxel::OXELSession::create(asciiPath(path), 0, 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(Oxel::OXELSession::getInstance(), session);

  IdentifyingCodec tooOld(IdentifyResultThisFormat, false, 5);
  IdentifyingCodec other(IdentifyResultNotThisFormat);
  IdentifyingCodec weak(IdentifyResultThisFormat, true);
  EXPECT_FALSE(session->registerCodec(&tooOld));
  EXPECT_TRUE(session->registerCodec(&weak));
  EXPECT_TRUE(session->registerCodec(&other));
  Oxel::ImageFormatCodec* chosen = nullptr;
  EXPECT_EQ(session->findCodec(asciiPath("/tmp/picture.tga"), &chosen), IdentifyResultThisFormat);
  EXPECT_EQ(chosen, &weak);
  // The weak codec was registered first and matches, yet the other one was asked too, once, and
  // declined.
  EXPECT_EQ(other.identifyCalls, 1);

  // The session was handed pointers to codecs on this stack, so it has to end before they do.
  Oxel::OXELSession::destroyForTesting();
  std::remove(path.c_str());
}

}  // namespace
