/*
 * Checks the exception helpers, which throw pointers rather than objects. The handlers therefore
 * catch a pointer and pass it to a CaughtException before looking at code and message. The cases
 * cover the thrown pointer type, default codes and the independence of the message from its source
 * text.
 */
#include "oxel/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace Oxel;

namespace {

std::string messageOf(const OXELException& e) {
  return static_cast<const char*>(e.getMessage().getData());
}

TEST(Exceptions, ThrownAsPointerWithMessageAndCode) {
  try {
    raise<ImageFilterException>("Init has already been called", 4);
    // Reached only if raise() returns instead of throwing.
    FAIL();
  } catch (ImageFilterException* e) {
    CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 4);
    EXPECT_EQ(messageOf(*e), "Init has already been called");
    EXPECT_EQ(e->getMessage().getEncoding(), StringEncoding8Bit);
  }
}

TEST(Exceptions, ErrorThrownAsRootEscapesTheSubclassHandler) {
  bool subclassHandler = false;
  try {
    try {
      // A handler is chosen by the type of the thrown pointer, not of the object. Thrown as
      // OXELException*, the settings exception passes the inner handler, yet the dynamic_cast
      // below still finds it.
      raiseAsRoot<OXELSettingsException>("Must be called before loading any images", 0);
    } catch (OXELSettingsException* e) {
      CaughtException owned(e);
      subclassHandler = true;
    }
  } catch (OXELException* e) {
    CaughtException owned(e);
    auto* settings = dynamic_cast<OXELSettingsException*>(e);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getCode(), 0);
    EXPECT_EQ(messageOf(*e), "Must be called before loading any images");
  }
  EXPECT_FALSE(subclassHandler);
}

// Entries built without a code show the defaults: 0 for the palette exception and -1 for the last
// two.
TEST(Exceptions, CodesOfTheFamily) {
  const struct {
    OXELException* e;
    int code;
  } cases[] = {
      {new FormatCodecException(AsciiStringBuffer("Corrupt image file"), 8), 8},
      {new RgbPaletteModelException(AsciiStringBuffer("Attempt to set invalid palette entries")),
       0},
      {new SystemException(AsciiStringBuffer("Invalid Page Volume"), 2), 2},
      {new OXELException(AsciiStringBuffer("Bad File name. Cannot open file.")), -1},
      {new TemporaryFilePagingSystemException(), -1},
  };
  for (const auto& c : cases) {
    CaughtException owned(c.e);
    EXPECT_EQ(exceptionCode(*c.e), c.code);
  }
}

TEST(Exceptions, RootMessageIsCopied) {
  AsciiStringBuffer text("Non-seekable streaming interface used");
  try {
    raiseRoot(text);
  } catch (OXELException* e) {
    CaughtException owned(e);
    // Changing the source text after the throw shows that the exception keeps its own copy.
    text.setText("changed");
    EXPECT_EQ(messageOf(*e), "Non-seekable streaming interface used");
  }
}

}  // namespace
