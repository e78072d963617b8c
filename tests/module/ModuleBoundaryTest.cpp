// Runs against the shared module: exceptions thrown inside it are caught here
// by their exported types, and objects made here are recognised inside it.
#include <gtest/gtest.h>

#include <string>

#include "oxel/Exceptions.h"

namespace {

TEST(ModuleBoundary, ExceptionsCrossTheModuleBoundary) {
  try {
    Oxel::raiseRoot("Bad File name. Cannot open file.");
    FAIL();
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(std::string(static_cast<const char*>(e->getMessage().getData())),
              "Bad File name. Cannot open file.");
  }
}

TEST(ModuleBoundary, TypesMadeByTheHostAreKnownInside) {
  Oxel::FormatCodecException e(Oxel::AsciiStringBuffer("Corrupt image file"), 8);
  EXPECT_EQ(Oxel::exceptionCode(e), 8);  // a dynamic_cast inside the module
}

}  // namespace
