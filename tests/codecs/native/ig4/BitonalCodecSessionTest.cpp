// IG4 and RLC register with a session, which then finds them for their files.

#include <gtest/gtest.h>

#include <string>

#include "codecs/native/ig4/Ig4FormatCodec.h"
#include "codecs/native/rlc/RlcFormatCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/OXELSession.h"
#include "platform/OutsideTools.h"

namespace {

using BitonalCodecSession = SessionTest;

// The name carries both folder and file, as in "ig4/text_r5.ig4".
std::string data(const std::string& name) {
  return OutsideTools::fixtureDir(name);
}

// Both codecs are registered before the first lookup, so the session has to choose between them
// each time. The pointer is compared with the local objects: the session must hand back the
// registered codec itself.
TEST_F(BitonalCodecSession, FindsEachCodecForItsFiles) {
  Ig4FormatCodec ig4;
  RlcFormatCodec rlc;
  ASSERT_TRUE(session->registerCodec(&ig4));
  ASSERT_TRUE(session->registerCodec(&rlc));
  Oxel::ImageFormatCodec* found = nullptr;
  EXPECT_EQ(session->findCodec(widePath(data("ig4/text_r5.ig4")), &found), IdentifyResultThisFormat);
  EXPECT_EQ(found, &ig4);
  EXPECT_EQ(session->findCodec(widePath(data("rlc/text.rlc")), &found), IdentifyResultThisFormat);
  EXPECT_EQ(found, &rlc);
}

}  // namespace
