/*
 * Tests the contexts through which callers read and write a region of an image, from single pixels
 * to rows and whole tiles. On a tiled image a context works on cached copies of tiles, and a
 * change reaches the image when its copy is evicted, flushed or released; on a static image it
 * goes straight to the caller's memory. imageRow flushes the writable contexts before it looks,
 * while seenByAnother shows only what has already gone back, so choosing between them decides what
 * a check proves. Errors are compared by code: 0 tile already acquired, 1 write to a read-only
 * context, 2 out of bounds, 3 no image.
 */
#include "oxel/ImageContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/image/ComposeTestSupport.h"
#include "core/image/ImageContextImp.h"
#include "core/image/StaticImage.h"
#include "core/image/TiledImage.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/Image.h"
#include "oxel/RgbModel5b.h"

using composetest::Bytes;
using composetest::PatternSource;
using composetest::plainModel;
using Oxel::Image;
using Oxel::ImageContext;

namespace {

// The code of the ImageContextException the call throws, -1 for none, -2 for
// another exception of the library.
int contextCode(const std::function<void()>& call) {
  // The first matching handler wins, so the context's own type has to stand before the general
  // one.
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

// Gives an empty string when nothing is thrown. The text is copied into the result before the
// exception is let go.
std::string contextMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (Oxel::ImageContextException* e) {
    Oxel::CaughtException owned(e);
    return static_cast<const char*>(e->getMessage().getData());
  }
  return "";
}

using ContextPtr = std::unique_ptr<ImageContext>;

// The caller owns the context. Mode 0 asks for reading and 1 for writing; capacity is the number
// of tile copies the context may keep. Size and origin are in image pixels.
ContextPtr contextOf(Image& image, int accessMode, Size size, Offset origin, int capacity = 4) {
  return ContextPtr(image.createContext(accessMode, size, origin, capacity));
}

// Reaches the views and the cache capacity, which the public handle does not show. The reference
// is good only while the context lives.
const Oxel::ThreadSafeContextImp& impOf(const ImageContext& context) {
  return dynamic_cast<const Oxel::ThreadSafeContextImp&>(*Oxel::getHandleImp(context));
}

// A tiled 8-bit image of 128-pixel tiles whose pixel (x, y) is (10 y + x) mod 256.
std::unique_ptr<Image> patternImage(Size size) {
  return std::make_unique<Image>(composetest::pattern8(size), TileSize128);
}

// The cast wraps as the stored pixel does: (150, 129) gives 1440, which is 160 in a byte.
std::uint8_t patternAt(int x, int y) { return static_cast<std::uint8_t>(10 * y + x); }

// Row y of the image as the image itself delivers it (this flushes the
// image's writable contexts first).
Bytes imageRow(Image& image, int y) {
  // Asks the image for a region one row high; readAll deletes the provider, and element 0 is its
  // only row.
  Oxel::ImageImp* imp = Oxel::getHandleImp(image);
  const Size size = imp->getSize();
  return composetest::readAll(imp->read(Size{size.width, 1}, Offset{0, y}))[0];
}

// What a fresh read-only context sees at (x, y) of an 8-bit image: it never
// flushes any other context.
int seenByAnother(Image& image, int x, int y) {
  // A new context has no copies yet, so it has to load the tile as the image holds it now.
  ContextPtr other = contextOf(image, 0, Size{1, 1}, Offset{x, y});
  return other->getPixel8(x, y);
}

class ImageContextTest : public SessionTest {};

}  // namespace

// Runs without a session, since a handle without an implementation must refuse before it touches
// one. isConstructed is the one question it answers.
TEST(ImageContextHandle, EmptyHandleRefusesEveryOperation) {
  ImageContext context(nullptr);
  EXPECT_FALSE(context.isConstructed());
  // Sixteen bytes, enough for the 128-bit pixel, the widest unit in the list.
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
  EXPECT_EQ(contextMessage([&] { context.flush(); }),
            "Invalid implementation. The image has been deleted.");
}

TEST_F(ImageContextTest, ViewsCoverTheRegionInEachUnit) {
  // x0 and width count image pixels, while first and last count units of the given bits. Pixels 5
  // to 14 of 32 bits are bytes 5 * 4 = 20 to 15 * 4 - 1 = 59. Start and count are rounded
  // separately, so a view of a wider unit need not match the region's edges.
  struct Case {
    DataType type;
    int x0, width;
    int bits, first, last;
  };
  const Case cases[] = {
      {DataType32Bit, 5, 10, 1, 160, 479},
      {DataType32Bit, 5, 10, 8, 20, 59},
      {DataType32Bit, 5, 10, 16, 10, 29},
      {DataType32Bit, 5, 10, 32, 5, 14},
      {DataType32Bit, 5, 10, 64, 2, 6},    // 5 / 2 down, 10 / 2 up
      {DataType32Bit, 5, 10, 128, 1, 3},   // 5 / 4 down, 10 / 4 up
      {DataType8Bit, 5, 3, 32, 1, 1},      // 3 / 4 up
      {DataType64Bit, 3, 5, 64, 3, 7},
      {DataType64Bit, 3, 5, 128, 1, 2},    // 5 / 2 rounded down, not up
      {DataType1Bit, 9, 20, 8, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " bits " << c.bits);
    // The clear value's tag has to fit the data type of the model, so it is derived from it.
    const PixelType tag = c.type == DataType1Bit   ? PixelTypeData1
                          : c.type == DataType8Bit ? PixelTypeData8
                          : c.type == DataType32Bit ? PixelTypeData32
                                                    : PixelTypeData64;
    const TileSizeCode tiles = c.type == DataType1Bit   ? TileSize512
                               : c.type == DataType8Bit ? TileSize128
                                                        : TileSize64;
    Image image(Size{64, 4}, plainModel(c.type), PixelValue(tag), tiles);
    ContextPtr context = contextOf(image, 0, Size{c.width, 2}, Offset{c.x0, 1});
    const Box& view = impOf(*context).getView(c.bits);
    EXPECT_EQ(view.min.x, c.first);
    EXPECT_EQ(view.max.x, c.last);
    // Only columns change with the unit: two rows from row 1 are rows 1 and 2 in every view.
    EXPECT_EQ(view.min.y, 1);
    EXPECT_EQ(view.max.y, 2);
    // The view bounds the accesses of its unit.
    std::uint8_t out[16];
    // x counts units of c.bits, not image pixels, as the typed calls themselves do.
    auto read = [&](int x) {
      switch (c.bits) {
        case 1: context->getPixel1(x, 1); break;
        case 8: context->getPixel8(x, 1); break;
        case 16: context->getPixel16(x, 1); break;
        case 32: context->getPixel32(x, 1); break;
        case 64: context->getPixel64(x, 1); break;
        default: context->getPixel128(out, x, 1); break;
      }
    };
    EXPECT_EQ(contextCode([&] { read(c.last); }), -1);
    // One unit past either end is refused. As first is at least 1 in every case, first - 1 is
    // still a column of the image, and it is the region that refuses it.
    EXPECT_EQ(contextCode([&] { read(c.last + 1); }), 2);
    EXPECT_EQ(contextCode([&] { read(c.first - 1); }), 2);
  }
}

TEST_F(ImageContextTest, ViewsBeyondTheIntRangeAreRefused) {
  // Far right in a wide 64-bit image, the 1-bit view would start past 2^31.
  std::uint64_t pixel = 0;
  Oxel::StaticImage image;
  image.construct(&pixel, 8, 8, Size{1, 1}, plainModel(DataType64Bit));
  // Builds the implementation directly on a one-pixel image. This constructor does not compare the
  // region with the image's size, so only the range of the views can stop it.
  auto make = [&](int x0) { Oxel::ThreadSafeContextImp context(image, Size{1, 1}, Offset{x0, 0}); };
  try {
    // The 1-bit view would start at 40000000 * 64 = 2560000000, above the largest int, 2147483647.
    make(40000000);
    ADD_FAILURE() << "no error";
  } catch (Oxel::ImageException* e) {
    // contextCode would report this type only as -2, so the code and the message are read here.
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 0);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("Image::createContext: Region Out Of Bounds"));
  }
  // 30000000 * 64 = 1920000000 still fits.
  EXPECT_EQ(contextCode([&] { make(30000000); }), -1);
}

TEST_F(ImageContextTest, TypedPixelsLandWhereTheImageHasThem) {
  // Each case writes one pixel in row 1 and names the bytes it must occupy there. For 1 bit, x =
  // 13 is byte 1 and bit 0x80 >> 5 = 0x04; for 16 bits, x = 70 starts at byte 140.
  struct Case {
    const char* what;
    std::shared_ptr<Oxel::DataModel> model;
    PixelType tag;
    int x;
    std::uint64_t value;  // in the value's leading bytes
    int byte;             // first byte of the pixel in its row
    int bytes;            // its bytes (1-bit: the whole byte)
    std::uint64_t stored; // those bytes, little-endian
  };
  // plainModel returns a temporary, so a clone is kept. The shared pointer lets plain models and
  // the RGB one stand in the same table.
  const auto plain = [](DataType t) { return std::shared_ptr<Oxel::DataModel>(plainModel(t).clone()); };
  const Case cases[] = {
      {"1-bit", plain(DataType1Bit), PixelTypeData1, 13, 1, 1, 1, 0x04},
      {"8-bit", plain(DataType8Bit), PixelTypeData8, 70, 0xAB, 70, 1, 0xAB},
      {"16-bit", plain(DataType16Bit), PixelTypeData16, 70, 0xBEEF, 140, 2, 0xBEEF},
      {"16-bit RGB", std::make_shared<Oxel::RgbModel5b>(PixelTypeBgr, PackedLayout565),
       PixelTypeBgr, 70, 0xF81F, 140, 2, 0xF81F},
      {"32-bit", plain(DataType32Bit), PixelTypeData32, 70, 0x11223344, 280, 4, 0x11223344},
      {"64-bit", plain(DataType64Bit), PixelTypeData64, 70, 0x0102030405060708, 560, 8,
       0x0102030405060708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataType type = c.model->getDataType();
    // The checks for unchanged bytes below rely on this value giving pixels of 0.
    PixelValue clear(c.tag);
    Image image(Size{200, 3}, *c.model, clear, type == DataType1Bit ? TileSize512 : TileSize128);
    ContextPtr context = contextOf(image, 1, Size{200, 3}, Offset{0, 0});
    EXPECT_EQ(context->getPixelType(), c.tag);
    PixelValue v(c.tag);
    v.setWord64(c.value);
    context->putPixel(c.x, 1, v);
    // Starts without a tag, so the tag found after the read was set by getPixel.
    PixelValue back;
    context->getPixel(back, c.x, 1);
    EXPECT_EQ(back.tag, c.tag);
    EXPECT_EQ(back.getWord64(), c.value);

    // The rows' pixel bytes, without the padding the image does not define.
    const std::size_t used = static_cast<std::size_t>((200 * bitsPerPixelForDataType(type) + 7) / 8);
    Bytes row = imageRow(image, 1);
    row.resize(used);
    std::uint64_t stored = 0;
    // Puts the bytes together lowest first, so that the result can be compared with stored on any
    // host.
    for (int i = 0; i < c.bytes; ++i) stored |= static_cast<std::uint64_t>(row[c.byte + i]) << 8 * i;
    EXPECT_EQ(stored, c.stored);
    int others = 0;
    for (std::size_t i = 0; i < row.size(); ++i)
      if ((static_cast<int>(i) < c.byte || static_cast<int>(i) >= c.byte + c.bytes) && row[i]) ++others;
    EXPECT_EQ(others, 0) << "no other byte of the row changes";
    // Row 0 shows that the write did not land in a neighbouring row.
    Bytes first = imageRow(image, 0);
    first.resize(used);
    EXPECT_EQ(first, Bytes(used, 0));
  }
}

TEST_F(ImageContextTest, ReadsJustOutsideTheRegion) {
  auto image = patternImage(Size{40, 10});
  // Covers columns 20 to 29 and rows 3 to 6.
  ContextPtr context = contextOf(*image, 0, Size{10, 4}, Offset{20, 3});
  EXPECT_EQ(context->getPixel8(20, 3), patternAt(20, 3));
  EXPECT_EQ(contextCode([&] { context->getPixel8(19, 3); }), 2);
  EXPECT_EQ(contextMessage([&] { context->getPixel8(19, 3); }), "Out of bounds request");

  PixelValue outside(PixelTypeData8);
  // Every byte is different, so the result shows how many leading bytes a read took: 0x11 for 8
  // bits, 0x2211 for 16.
  outside.setWord64(0x8877665544332211);
  context->setStrictBounds(false);
  context->setOutsideValue(outside);
  struct Case {
    const char* what;
    std::function<std::uint64_t()> read;
    std::uint64_t expected;
  };
  // The columns lie one unit left of each view: column 20 is unit 10 of 16 bits, 5 of 32, 2 of 64
  // and 160 of 1 bit. The last case reads the region's far corner, which must still come from the
  // image.
  const Case cases[] = {
      {"8 bits left", [&] { return std::uint64_t{context->getPixel8(19, 3)}; }, 0x11},
      {"8 bits below", [&] { return std::uint64_t{context->getPixel8(20, 7)}; }, 0x11},
      {"16 bits", [&] { return std::uint64_t{context->getPixel16(9, 3)}; }, 0x2211},
      {"32 bits", [&] { return std::uint64_t{context->getPixel32(4, 3)}; }, 0x44332211},
      {"64 bits", [&] { return context->getPixel64(1, 3); }, 0x8877665544332211},
      {"1 bit: the whole first byte", [&] { return std::uint64_t(context->getPixel1(159, 3)); }, 0x11},
      {"inside", [&] { return std::uint64_t{context->getPixel8(29, 6)}; }, patternAt(29, 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;

  // Writes outside throw whatever the strictness.
  ContextPtr writer = contextOf(*image, 1, Size{10, 4}, Offset{20, 3});
  writer->setStrictBounds(false);
  EXPECT_EQ(contextCode([&] { writer->putPixel8(19, 3, 1); }), 2);
  // This pixel is inside the region, so the refusal is about the access mode and not the bounds.
  EXPECT_EQ(contextCode([&] { context->putPixel8(20, 3, 1); }), 1);
  EXPECT_EQ(contextMessage([&] { context->putPixel8(20, 3, 1); }),
            "Attempted Write with a ReadOnly Context");

  // Strictness clears the outside value: it is set after.
  context->setOutsideValue(outside);
  context->setStrictBounds(false);
  // With no outside value set since the last change of strictness, such a read gives 0.
  EXPECT_EQ(context->getPixel8(19, 3), 0);
}

TEST_F(ImageContextTest, RowsOfTheRegion) {
  // The region crosses the tile edge at column 128.
  const Size size{300, 20};
  const Offset at{100, 5};
  // Columns 100 to 159 and rows 5 to 14. Row and column arguments are those of the image, not
  // offsets into the region.
  const Size region{60, 10};
  auto image = patternImage(size);
  PixelValue outside(PixelTypeData8);
  outside.value[0] = 0xEE;

  {  // a span over two tiles, read as the image has it
    ContextPtr context = contextOf(*image, 0, region, at);
    Bytes row(60, 0);
    context->readRow(7, 100, 60, row.data());
    for (int i = 0; i < 60; ++i) ASSERT_EQ(row[i], patternAt(100 + i, 7)) << i;
    // Two bytes more than are asked for; their filler shows a read that runs too far.
    Bytes four(6, 0x55);
    context->readRow(7, 126, 4, four.data());
    EXPECT_EQ(four, (Bytes{patternAt(126, 7), patternAt(127, 7), patternAt(128, 7),
                           patternAt(129, 7), 0x55, 0x55}))
        << "no more than count pixels";
  }
  struct Case {
    const char* what;
    int mode;
    bool strict;
    std::function<void(ImageContext&)> call;
    int code;
  };
  Bytes buffer(20, 0);
  // The read-only cases stay inside the region, so code 1 is due to the mode alone. A fill that
  // overhangs and a negative count are refused even without strict bounds, while a non-strict
  // writeRow is clipped.
  const Case errors[] = {
      {"strict read overhang", 0, true, [&](ImageContext& c) { c.readRow(7, 150, 20, buffer.data()); }, 2},
      {"read of a row outside", 0, true, [&](ImageContext& c) { c.readRow(4, 100, 2, buffer.data()); }, 2},
      {"strict write overhang", 1, true, [&](ImageContext& c) { c.writeRow(7, 99, 2, buffer.data()); }, 2},
      {"read-only write", 0, false, [&](ImageContext& c) { c.writeRow(7, 100, 2, buffer.data()); }, 1},
      {"read-only fill", 0, false, [&](ImageContext& c) { c.fillRow(7, 100, 2, outside); }, 1},
      {"fill overhang", 1, false, [&](ImageContext& c) { c.fillRow(7, 150, 20, outside); }, 2},
      {"negative count", 0, false, [&](ImageContext& c) { c.readRow(7, 100, -1, buffer.data()); }, 2},
  };
  for (const Case& c : errors) {
    // A new context for each case, so neither strictness nor cached tiles carry over.
    ContextPtr context = contextOf(*image, c.mode, region, at);
    context->setStrictBounds(c.strict);
    EXPECT_EQ(contextCode([&] { c.call(*context); }), c.code) << c.what;
  }

  ContextPtr context = contextOf(*image, 1, region, at);
  // Strictness goes first, since changing it drops the outside value.
  context->setStrictBounds(false);
  context->setOutsideValue(outside);
  // A non-strict read that overhangs gives only the outside value, also for
  // the pixels inside the region.
  Bytes read(20, 0);
  context->readRow(7, 150, 20, read.data());
  EXPECT_EQ(read, Bytes(20, 0xEE));

  // A non-strict write three columns left of the region: source pixels 3 to
  // 9 go to the region's first seven columns.
  Bytes source(10);
  for (int i = 0; i < 10; ++i) source[i] = static_cast<std::uint8_t>(200 + i);
  // Columns 97 to 106 are asked for and 100 to 106 are in the region, so column 100 gets source
  // pixel 3, which is 203.
  context->writeRow(8, 97, 10, source.data());
  context->writeRow(3, 100, 10, source.data());  // a row outside: nothing
  PixelValue fill(PixelTypeData8);
  fill.value[0] = 0x7F;
  // Columns 126 and 127 lie in the first tile, 128 and 129 in the second.
  context->fillRow(9, 126, 4, fill);  // across the tile edge
  context->flush();
  const Bytes row8 = imageRow(*image, 8);
  // Looks a few columns to each side, so that both a shifted and an overlong write would show.
  for (int x = 95; x < 110; ++x) {
    const int expected = x >= 100 && x < 107 ? 200 + (x - 97) : patternAt(x, 8);
    EXPECT_EQ(row8[x], expected) << "column " << x;
  }
  EXPECT_EQ(imageRow(*image, 3)[100], patternAt(100, 3));
  const Bytes row9 = imageRow(*image, 9);
  // The pixels next to the fill, 125 and 130, keep the pattern.
  EXPECT_EQ(Bytes(row9.begin() + 125, row9.begin() + 131),
            (Bytes{patternAt(125, 9), 0x7F, 0x7F, 0x7F, 0x7F, patternAt(130, 9)}));
}

TEST_F(ImageContextTest, OldestCopyGoesBackWhenItLeavesTheCache) {
  auto image = patternImage(Size{384, 10});  // three tiles across
  ContextPtr context = contextOf(*image, 1, Size{384, 10}, Offset{0, 0}, 2);
  EXPECT_EQ(impOf(*context).getCacheCapacity(), 2);
  // Columns 5, 130 and 260 lie in tiles 0, 1 and 2. With room for two copies, the third tile
  // forces one out.
  context->putPixel8(5, 2, 0xC1);
  context->getPixel8(130, 2);
  EXPECT_EQ(seenByAnother(*image, 5, 2), patternAt(5, 2)) << "two copies: still cached";
  context->getPixel8(260, 2);  // the third copy takes the first one's place
  EXPECT_EQ(seenByAnother(*image, 5, 2), 0xC1) << "written back on eviction";
  EXPECT_EQ(context->getPixel8(5, 2), 0xC1) << "reloaded";

  // Capacities below 1 keep one copy; above the tile count, no more than it.
  EXPECT_EQ(impOf(*contextOf(*image, 1, Size{1, 1}, Offset{}, 0)).getCacheCapacity(), 1);
  EXPECT_EQ(impOf(*contextOf(*image, 1, Size{1, 1}, Offset{}, -5)).getCacheCapacity(), 1);
  // The image is 384 wide and one tile high, so it has 3 tiles.
  EXPECT_EQ(impOf(*contextOf(*image, 1, Size{1, 1}, Offset{}, 1 << 30)).getCacheCapacity(), 3);
  // With one copy, each of the next three writes is in another tile and pushes out the copy
  // changed before it. The reads that follow find the first two values back in the image.
  ContextPtr one = contextOf(*image, 1, Size{384, 10}, Offset{0, 0}, 0);
  one->putPixel8(300, 1, 0x21);
  one->putPixel8(10, 1, 0x22);
  one->putPixel8(200, 1, 0x23);
  EXPECT_EQ(one->getPixel8(300, 1), 0x21);
  EXPECT_EQ(seenByAnother(*image, 10, 1), 0x22);
}

TEST_F(ImageContextTest, AnotherContextSeesWritesAfterTheFlush) {
  // Both contexts cover the tile with column 150, each with its own copy of it.
  auto image = patternImage(Size{200, 10});
  ContextPtr writer = contextOf(*image, 1, Size{200, 10}, Offset{0, 0});
  ContextPtr reader = contextOf(*image, 0, Size{200, 10}, Offset{0, 0});
  EXPECT_EQ(reader->getPixel8(150, 4), patternAt(150, 4));  // a clean copy
  writer->putPixel8(150, 4, 0x99);
  // The write is still only in the writer's copy, so the reader goes on seeing the old pixel.
  EXPECT_EQ(reader->getPixel8(150, 4), patternAt(150, 4));
  writer->flush();
  EXPECT_EQ(reader->getPixel8(150, 4), 0x99) << "the clean copy is refreshed";
  // The writer's own copies went with the flush; it reads the image again.
  EXPECT_EQ(writer->getPixel8(150, 4), 0x99);
  // The image's own writes reach the reader too.
  image->paste(composetest::pattern8(Size{1, 1}), Offset{151, 4}, false);
  // The pasted source's only pixel is 0, where the pattern had 191, so the reader's copy must have
  // been refreshed.
  EXPECT_EQ(reader->getPixel8(151, 4), 0);
}

TEST_F(ImageContextTest, WholeTiles) {
  // 200 by 130 pixels in tiles of 128 make a grid of two by two. Tile (1, 1) holds columns 128 to
  // 199 and just rows 128 and 129 of the image.
  auto image = std::make_unique<Image>(Size{200, 130}, plainModel(DataType8Bit),
                                       PixelValue(PixelTypeData8), TileSize128);
  Oxel::TiledImage& tiled = dynamic_cast<Oxel::TiledImage&>(*Oxel::getHandleImp(*image));
  ContextPtr reader = contextOf(*image, 0, Size{200, 130}, Offset{0, 0});
  ContextPtr writer = contextOf(*image, 1, Size{200, 130}, Offset{0, 0});
  void* pixels = nullptr;

  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  // Tile arguments are row, then column. A commit with nothing acquired is no error: it returns
  // true.
  const Case errors[] = {
      {"tile row past the grid", [&] { reader->acquireTile(2, 0, &pixels); }, 2},
      {"negative tile column", [&] { reader->acquireTile(0, -1, &pixels); }, 2},
      {"allocation past the grid", [&] { reader->isTileAllocated(0, 2); }, 2},
      {"commit with nothing acquired", [&] { EXPECT_TRUE(reader->commitTile()); }, -1},
  };
  for (const Case& c : errors) EXPECT_EQ(contextCode(c.call), c.code) << c.what;

  // The image was made without a source, so this tile has no pixels stored until something is
  // committed to it.
  EXPECT_FALSE(writer->isTileAllocated(1, 1));
  PixelValue outside(PixelTypeData8);
  outside.value[0] = 0x3C;
  writer->setOutsideValue(outside);
  ASSERT_TRUE(writer->acquireTile(1, 1, &pixels));
  auto* tile = static_cast<std::uint8_t*>(pixels);
  EXPECT_EQ(tile[0], 0x3C) << "a blank tile comes filled with the outside value";
  // A context holds one tile at a time: while it has (1, 1), even a different tile is refused.
  EXPECT_EQ(contextCode([&] { writer->acquireTile(0, 0, &pixels); }), 0);
  EXPECT_EQ(contextMessage([&] { writer->acquireTile(0, 0, &pixels); }), "Tile Already Allocated");
  tile[1 * 128 + 2] = 0x42;  // pixel (130, 129)
  // Writes the pixels back and gives up the tile, so the same tile can be acquired again below.
  EXPECT_TRUE(writer->commitTile());
  EXPECT_TRUE(writer->isTileAllocated(1, 1));
  EXPECT_TRUE(tiled.isModified());
  // Both values are in the image now, the written pixel and the filler of the blank tile around
  // it.
  EXPECT_EQ(seenByAnother(*image, 130, 129), 0x42);
  EXPECT_EQ(seenByAnother(*image, 131, 129), 0x3C);

  // Released, nothing goes back.
  ASSERT_TRUE(writer->acquireTile(1, 1, &pixels));
  static_cast<std::uint8_t*>(pixels)[0] = 0x01;
  writer->releaseTile();
  EXPECT_EQ(seenByAnother(*image, 128, 128), 0x3C);

  // A read-only context may acquire a tile to look at it. Only the commit is refused, so the tile
  // is given up with releaseTile.
  ASSERT_TRUE(reader->acquireTile(0, 0, &pixels));
  EXPECT_EQ(contextCode([&] { reader->commitTile(); }), 1);
  reader->releaseTile();

  // A copy changed while its tile is acquired goes back only on release:
  // neither the flush, the eviction nor the image's flush waits for the read
  // lock the context itself holds.
  ContextPtr single = contextOf(*image, 1, Size{200, 130}, Offset{0, 0}, 1);
  ASSERT_TRUE(single->acquireTile(0, 0, &pixels));
  single->putPixel8(3, 3, 0x61);
  // Column 130 is in the next tile, and the only place in the cache is needed for it.
  single->getPixel8(130, 3);  // evicts the changed copy
  single->putPixel8(4, 3, 0x62);
  single->flush();
  // A paste makes the image flush its contexts. It lands in tile (1, 1), away from the acquired
  // tile (0, 0).
  image->paste(composetest::pattern8(Size{1, 1}), Offset{199, 129}, false);
  // The context still sees its own change although the copy was evicted before it could go back;
  // another context sees the old 0 until the release.
  EXPECT_EQ(single->getPixel8(3, 3), 0x61);
  EXPECT_EQ(seenByAnother(*image, 3, 3), 0);
  single->releaseTile();
  EXPECT_EQ(seenByAnother(*image, 3, 3), 0x61);
  EXPECT_EQ(seenByAnother(*image, 4, 3), 0x62);
}

TEST_F(ImageContextTest, StaticImageWithAnOddStride) {
  // 13 gray pixels a row, 13 bytes apart: no padding at all.
  Bytes memory(39);
  // Each byte holds its own index, so a value read tells which byte it came from.
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
  // The image uses this memory in place; memory is declared first and so outlives it.
  Image image(memory.data(), 39, 13, Size{13, 3}, plainModel(DataType8Bit));
  ContextPtr context = contextOf(image, 0, Size{13, 3}, Offset{0, 0});  // writable all the same
  // Row 2, column 5 is byte 2 * 13 + 5 = 31.
  EXPECT_EQ(context->getPixel8(5, 2), 31);
  // Shows in the caller's memory at once, with no flush.
  context->putPixel8(12, 1, 0xF0);
  EXPECT_EQ(memory[25], 0xF0);
  EXPECT_EQ(context->getPixel16(3, 1), 0x1413);  // bytes 19 and 20
  Bytes source{0xA1, 0xA2, 0xA3};
  context->writeRow(2, 10, 3, source.data());
  // Columns 10 to 12 of row 2 are the last three bytes, 36 to 38.
  EXPECT_EQ(Bytes(memory.begin() + 36, memory.end()), source);
  Bytes row(13);
  context->readRow(1, 0, 13, row.data());
  EXPECT_EQ(row[0], 13);
  EXPECT_EQ(row[12], 0xF0);
  void* pixels = nullptr;
  EXPECT_TRUE(context->acquireTile(0, 0, &pixels));
  // The acquired tile is the caller's memory itself and not a copy, so the commit has nothing to
  // carry back.
  EXPECT_EQ(pixels, memory.data());
  EXPECT_TRUE(context->commitTile());
  EXPECT_TRUE(context->isTileAllocated(0, 0));
  // The whole image is a single tile, so tile column 1 is outside.
  EXPECT_EQ(contextCode([&] { context->acquireTile(0, 1, &pixels); }), 2);
  // The last 32-bit unit of the last row would pass the buffer's end.
  EXPECT_EQ(context->getPixel32(2, 2), 0xA2A12322u);
  EXPECT_EQ(contextCode([&] { context->getPixel32(3, 2); }), 2);
  // Would need bytes 26 to 41 of a buffer of 39. The last byte, checked next, shows that nothing
  // was written before the refusal.
  EXPECT_EQ(contextCode([&] { context->putPixel128(0, 2, memory.data()); }), 2);
  EXPECT_EQ(memory[38], 0xA3);
}

TEST_F(ImageContextTest, ContextOutlivingItsImageIsDetached) {
  for (bool isStatic : {false, true}) {
    SCOPED_TRACE(isStatic ? "static" : "tiled");
    // Declared before the image and the context, so that it is still there when either is
    // destroyed.
    Bytes memory(200 * 130, 7);
    auto image = isStatic ? std::make_unique<Image>(memory.data(), 200 * 130, 200, Size{200, 130},
                                                    plainModel(DataType8Bit))
                          : patternImage(Size{200, 130});
    ContextPtr context = contextOf(*image, 1, Size{200, 130}, Offset{0, 0});
    context->putPixel8(3, 3, 1);       // a modified copy
    context->getPixel8(150, 129);      // and a clean one
    void* pixels = nullptr;
    // The static image has tile (0, 0) alone; the tiled one holds (1, 1), a different tile from
    // the one with the modified copy.
    const int t = isStatic ? 0 : 1;
    context->acquireTile(t, t, &pixels);  // a held tile and its lock
    // The image goes first, while the context still has a changed copy and a held tile. It has to
    // detach the context instead of waiting for the release.
    image.reset();

    std::uint8_t bytes[16] = {};
    PixelValue value;
    const std::vector<std::function<void()>> calls = {
        [&] { context->getPixel8(3, 3); },
        [&] { context->putPixel8(3, 3, 2); },
        [&] { context->getPixel(value, 0, 0); },
        [&] { context->readRow(0, 0, 4, bytes); },
        [&] { context->flush(); },
        [&] { context->releaseTile(); },
        [&] { context->commitTile(); },
        [&] { context->isTileAllocated(0, 0); },
        [&] { context->setStrictBounds(false); },
        [&] { context->getPixelType(); },
    };
    // Calls that need no pixels, such as setStrictBounds and getPixelType, are refused too, and so
    // is the release of the tile that was held.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(contextCode(calls[i]), 3) << "call " << i;
    context.reset();  // frees its copies and touches nothing of the image
  }
}

namespace {
class ContextThreadsTest : public SessionTest {};
}  // namespace

// Two threads write through their own contexts while a third reads the image,
// which flushes both contexts from its own thread.
TEST_F(ContextThreadsTest, ContextsOnThreadsMeetOnlyThroughTheImage) {
  // Declared before the threads and joined before its end, as the contexts inside them refer to
  // it.
  Image image(Size{256, 256}, plainModel(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  // k picks the tile on the grid's diagonal, (0, 0) or (1, 1), so the two threads do not write to
  // the same tile.
  auto work = [&](int k) {
    ContextPtr context = contextOf(image, 1, Size{256, 256}, Offset{0, 0}, 1);
    for (int round = 1; round <= 20; ++round)
      for (int i = 0; i < 64; ++i) {
        // The remainder keeps y inside the tile: k = 1, i = 10, round = 3 gives (138, 128 + 73 =
        // 201).
        const int x = 128 * k + i, y = 128 * k + (i * 7 + round) % 128;
        context->putPixel8(x, y, static_cast<std::uint8_t>(round));
        // Lies in another tile column, so with a capacity of 1 this read pushes out the copy just
        // changed. It happens at i = 0, 16, 32 and 48.
        if (i % 16 == 0) context->getPixel8(255 - x, y);  // the other thread's tile
        if (i == 63) context->flush();
      }
    // No flush follows: these last values reach the image when the context is destroyed at the end
    // of work, if a read on the main thread has not fetched them before.
    for (int i = 0; i < 64; ++i) context->putPixel8(128 * k + i, 128 * k, static_cast<std::uint8_t>(100 + k));
  };
  std::thread first(work, 0), second(work, 1);
  // The rows are thrown away, since their content depends on how far the threads have come. What
  // counts is that reading while they write neither hangs nor loses a write.
  for (int i = 0; i < 10; ++i) composetest::readAll(Oxel::getHandleImp(image)->read(Size{256, 256}, Offset{}));
  first.join();
  second.join();
  // Read only after both joins, when the contexts are gone and the image holds the final values.
  const Bytes top = imageRow(image, 0), middle = imageRow(image, 128);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(top[i], 100);
    EXPECT_EQ(middle[128 + i], 101);
  }
}
