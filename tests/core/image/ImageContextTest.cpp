#include "oxel/ImageContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "oxel/Exceptions.h"

namespace {

// The code of the ImageContextException the call throws, -1 for none, -2 for
// another exception.
int contextCode(const std::function<void()>& call) {
  try {
    call();
  } catch (Oxel::ImageContextException* e) {
    Oxel::CaughtException owned(e);
    return e->getCode();
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    return -2;
  }
  return -1;
}

}  // namespace

TEST(ImageContextHandle, EmptyHandleRefusesEveryOperation) {
  Oxel::ImageContext context(nullptr);
  EXPECT_FALSE(context.isConstructed());
  std::uint8_t bytes[16] = {};
  PixelValue value(PixelTypeData8);
  void* pixels = nullptr;
  const std::vector<std::function<void()>> calls = {
      [&] { context.getPixelType(); },
      [&] { context.setStrictBounds(false); },
      [&] { context.getPixel32(0, 0); },
      [&] { context.putPixel128(0, 0, bytes); },
      [&] { context.getPixel(value, 0, 0); },
      [&] { context.readRow(0, 0, 1, bytes); },
      [&] { context.acquireTile(0, 0, &pixels); },
      [&] { context.commitTile(); },
      [&] { context.flush(); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(contextCode(calls[i]), 3) << "call " << i;
  try {
    context.flush();
  } catch (Oxel::ImageContextException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Invalid implementation. The image has been deleted."));
  }
}
