/*
 * Tests the tiled image as a whole: choice of tile size, construction errors, copies, tile locks,
 * reactors, contexts, and images backed by files. The tests create images through the public
 * handle where they can and reach the implementation behind it to look at tiles and paging
 * systems. Tiles are read and written between a lock and an unlock call, and the helpers keep to
 * that pairing. The file tests use a test codec with known pixels and check which paging system
 * serves an image, whether its pages are kept, and what detaching from the file does to copies.
 */
#include "core/image/TiledImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/TestCodec.h"
#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "core/image/NullImageImp.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/ImageContext.h"
#include "oxel/ImageReactorInterface.h"
#include "oxel/RowProviderInterface.h"

namespace {

using Oxel::DataModel;
using Oxel::Image;
using Oxel::TiledImage;
using Bytes = std::vector<std::uint8_t>;

DataModel plain(DataType type) {
  return DataModel(SampleFormatUnsigned, type, bitsPerPixelForDataType(type));
}

// Returns the code and message of a thrown E, or -1 and an empty string when the call returns. The
// message is copied into a std::string before the guard object is destroyed, so the result does
// not depend on the exception. Exceptions of other types are passed on.
template <class E, class F>
std::pair<int, std::string> thrown(F&& f) {
  try {
    f();
  } catch (E* e) {
    Oxel::CaughtException owned(e);
    return {e->getCode(), static_cast<const char*>(e->getMessage().getData())};
  }
  return {-1, ""};
}

// A cast to a reference throws std::bad_cast if the handle holds another kind of image, so a wrong
// set-up fails at once.
TiledImage& tiled(const Image& image) { return dynamic_cast<TiledImage&>(*Oxel::getHandleImp(image)); }

// The paging system and set of a tile, read under its read lock.
std::pair<Oxel::PagingSystemInterface*, Oxel::PageSetHandle> pageOf(TiledImage& t, Offset tile) {
  Oxel::PagingSystemInterface* system = nullptr;
  Oxel::PageSetHandle set = -1;
  Oxel::PageHandle page = -1;
  Oxel::TileEntry* entry = t.lockTileForRead(tile);
  entry->getPage(system, set, page);
  t.unlockTileRead(entry);
  return {system, set};
}

class TiledImageTest : public SessionTest {};

// Needs no session, because the choice depends only on the width, the height and the data model.
TEST(TileSizeChoice, FollowsWidthWasteAndHeight) {
  struct Case {
    DataType type;
    int width, height;
    int expected;  // -1: the model's own code
  };
  // Half a tile of 128 is 64 rows, so a height of 100 counts as tall and 50 as low. For 1000 x
  // 1000, 16 tiles of 64 and 8 tiles of 128 both cover 1024 pixels, so the smaller size saves
  // nothing and 128 is kept.
  const Case cases[] = {
      {DataType8Bit, 100, 50, TileSize128},     // 0 not allowed; s = 0
      {DataType8Bit, 100, 100, TileSize128},    // taller than half a tile
      {DataType32Bit, 100, 50, TileSize64},     // 64 allowed and the image is low
      {DataType32Bit, 1000, 1000, TileSize128}, // equal waste keeps 128
      {DataType32Bit, 3000, 3000, -1},          // wide: the model's code
      {DataType1Bit, 100, 100, TileSize512},    // only 512 and 1024 allowed
      {DataType16Bit, 5000, 40, TileSize128},   // low: the smallest allowed by s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.width << "x" << c.height);
    const DataModel model = plain(c.type);
    const int expected = c.expected < 0 ? model.getTileSizeCode() : c.expected;
    EXPECT_EQ(TiledImage::chooseTileSize(c.width, c.height, model), expected);
  }
}

TEST_F(TiledImageTest, BlankImagesAndTheirConstructionErrors) {
  const DataModel gray = plain(DataType8Bit);
  struct Case {
    Size size;
    TileSizeCode code;
    PixelType clear;
    int error;
  };
  // The first case has both an empty size and a bad tile code, and error 2 shows that the size is
  // checked before the code. The last has an allowed code but a 16-bit clear colour for 8-bit
  // pixels.
  const Case cases[] = {
      {{0, 10}, static_cast<TileSizeCode>(9), PixelTypeData8, 2},  // the size comes first
      {{10, 10}, static_cast<TileSizeCode>(9), PixelTypeData8, 0},
      {{10, 10}, TileSize64, PixelTypeData8, 0},  // not allowed for 8 bits
      {{10, 10}, TileSize128, PixelTypeData16, 1},
  };
  for (const Case& c : cases) {
    auto [code, message] = thrown<Oxel::ImageConstructionException>(
        [&] { Image image(c.size, gray, PixelValue(c.clear), c.code); });
    EXPECT_EQ(code, c.error);
    EXPECT_EQ(message, "TiledImage::construct");
  }
  // None of the failed constructions may stay registered with the session.
  EXPECT_EQ(session->getImageCount(), 0);

  Image image(Size{300, 130}, gray, PixelValue(PixelTypeData8), TileSize128);
  EXPECT_TRUE(image.isConstructed());
  EXPECT_EQ(session->getImageCount(), 1);
  TiledImage& t = tiled(image);
  int down = 0, across = 0;
  // 300 columns need 3 tiles of 128 and 130 rows need 2, so the count is 6.
  EXPECT_EQ(t.getTileCount(down, across), 6);
  EXPECT_EQ(down, 2);
  EXPECT_EQ(across, 3);
  Size tile;
  t.getTileSize(tile);
  EXPECT_EQ(tile, (Size{128, 128}));
  EXPECT_EQ(t.getTileRowBytes(), 128);
  EXPECT_EQ(t.getTileBytes(), 128 * 128);
  EXPECT_FALSE(t.isModified());
  EXPECT_FALSE(t.isSameImage(t));
  EXPECT_EQ(t.getTileSource(), session->getPageVolume());
  Offset index;
  // The row is passed before the column. 129 / 128 is 1 and 300 / 128 is 2, and the result holds
  // the column first, hence (2, 1).
  t.getTileIndex(index, 129, 300);
  EXPECT_EQ(index, (Offset{2, 1}));
}

TEST_F(TiledImageTest, ClearColourAndModelChangesKeepTheirTypes) {
  Image image(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  TiledImage& t = tiled(image);
  // The tag of the clear colour has to match the pixel depth of the image. The colour set earlier
  // stays in force until a matching one arrives.
  EXPECT_EQ(thrown<Oxel::ImageException>([&] { image.setClearColor(PixelValue(PixelTypeData16)); }),
            (std::pair<int, std::string>{4, "TiledImage::setClearColor"}));
  PixelValue red(PixelTypeData8);
  red.value[0] = 0x42;
  image.setClearColor(red);
  EXPECT_EQ(t.getClearColor().value[0], 0x42);
  EXPECT_EQ(thrown<Oxel::ImageException>([&] { t.setDataModel(plain(DataType16Bit)); }),
            (std::pair<int, std::string>{1, "TiledImage::setDataModel"}));
  // A new model may change the sample format as long as the pixel depth stays the same, since the
  // stored tiles are then still of the right size.
  const DataModel signedGray(SampleFormatSigned, DataType8Bit, 8);
  t.setDataModel(signedGray);
  EXPECT_EQ(t.getDataModel()->getSampleFormat(), SampleFormatSigned);
}

TEST_F(TiledImageTest, BlankTilesAreFilledWithTheClearColour) {
  struct Case {
    DataType type;
    PixelType tag;
    std::vector<std::uint8_t> value;
    Bytes expected;  // of 16 bytes
  };
  // A 1-bit value is spread over whole bytes, so 1 becomes 0xFF and not 0x01. Wider values are
  // repeated byte by byte in the order in which they are stored.
  const Case cases[] = {
      {DataType1Bit, PixelTypeData1, {1}, Bytes(16, 0xFF)},
      {DataType1Bit, PixelTypeData1, {0}, Bytes(16, 0x00)},
      {DataType8Bit, PixelTypeData8, {0x5C}, Bytes(16, 0x5C)},
      {DataType16Bit, PixelTypeData16, {1, 2}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
      {DataType32Bit, PixelTypeData32, {1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
      {DataType64Bit, PixelTypeData64, {1, 2, 3, 4, 5, 6, 7, 8},
       {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PixelValue clear(c.tag);
    std::memcpy(clear.value, c.value.data(), c.value.size());
    TiledImage t;
    // Code 5 is accepted for every depth in the table, whereas a fixed size may be refused for
    // some: 64, for example, is not allowed for 8 bits.
    t.construct(Size{10, 10}, plain(c.type), clear, static_cast<TileSizeCode>(5));
    // The buffer starts with a value that none of the cases produces, so bytes the fill left out
    // would show.
    Bytes buffer(16, 0xEE);
    t.fillWithClearColor(buffer.data(), 16);
    EXPECT_EQ(buffer, c.expected);
  }
}

class RecordingReactor : public Oxel::ImageReactorInterface {
 public:
  void tileModified(int tileRow, int tileColumn) override { heard.push_back({tileRow, tileColumn}); }
  std::vector<std::pair<int, int>> heard;
};

TEST_F(TiledImageTest, ReactorsHearEveryWrittenTileInOrder) {
  Image image(Size{4 * 128, 2 * 128}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  TiledImage& t = tiled(image);
  RecordingReactor a, b;
  t.addReactor(&a);
  t.addReactor(&b);
  const Bytes three(3 * 128 * 128, 7);
  // Starts at row 1, column 1 and writes three tiles, which is the rest of that row. One report is
  // due for each tile, from left to right, and both reactors must get the same list.
  t.writeTileRow(1, 1, 3, three.data());
  const std::vector<std::pair<int, int>> row = {{1, 1}, {1, 2}, {1, 3}};
  EXPECT_EQ(a.heard, row);
  EXPECT_EQ(b.heard, row);
  EXPECT_TRUE(t.isModified());
  t.removeReactor(&b);
  // Two more tiles bring the first reactor to 3 + 2 = 5 reports. The removed one stays at 3. Only
  // the first two tiles of the buffer are used here.
  t.writeTileColumn(0, 0, 2, three.data());
  EXPECT_EQ(a.heard.size(), 5u);
  EXPECT_EQ(a.heard[3], (std::pair<int, int>{0, 0}));
  EXPECT_EQ(a.heard[4], (std::pair<int, int>{1, 0}));
  EXPECT_EQ(b.heard.size(), 3u);

  // A clear tells of every tile: contexts must drop their copies.
  a.heard.clear();
  t.clear();
  // The grid is 4 across and 2 down, so all 8 tiles are reported, including those that were never
  // written.
  EXPECT_EQ(a.heard.size(), 8u);
  Oxel::TileEntry* entry = t.lockTileForRead(Offset{2, 1});
  EXPECT_TRUE(entry->isBlank());
  t.unlockTileRead(entry);
}

TEST_F(TiledImageTest, WriteByEntryHandsBackTheEntryInTheSlot) {
  Image source(Size{128, 128}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  Image copy(source);  // shares the one tile
  TiledImage& t = tiled(copy);
  Oxel::TileEntry* entry = t.lockTileForWrite(Offset{0, 0});
  const Bytes pixels(128 * 128, 9);
  // The entry is shared with the source image, so the write puts a private one into the copy's
  // slot. The write lock passes to the returned entry, and that is the one to unlock. Unlocking
  // the old pointer would leave the new entry locked and release a lock that is no longer held.
  Oxel::TileEntry* now = t.writeTile(entry, pixels.data());
  EXPECT_NE(now, entry);  // unshared
  t.unlockTileWrite(now);
  // Both tiles can be locked again: no lock was left behind.
  t.unlockTileWrite(t.lockTileForWrite(Offset{0, 0}));
  tiled(source).unlockTileWrite(tiled(source).lockTileForWrite(Offset{0, 0}));
  Oxel::DataBuffer back(128 * 128);
  EXPECT_TRUE(now->readInto(back));
  EXPECT_EQ(back.getData()[5], 9);
  Oxel::TileEntry* theirs = tiled(source).lockTileForRead(Offset{0, 0});
  // The write to the copy must not be seen through the source, whose tile has stayed blank.
  EXPECT_TRUE(theirs->isBlank());
  tiled(source).unlockTileRead(theirs);
}

TEST_F(TiledImageTest, CopiesAndTheirErrors) {
  Image source(Size{200, 100}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  const Bytes pixels(128 * 128, 3);
  tiled(source).writeTileAt(Offset{1, 0}, pixels.data());
  Image copy(source);
  TiledImage& c = tiled(copy);
  EXPECT_TRUE(c.isConstructed());
  // The copy itself has not been written. It takes the modified state over from its source, which
  // was.
  EXPECT_TRUE(c.isModified());
  EXPECT_EQ(c.getSize(), (Size{200, 100}));
  // Images that come from one another share an identity, and an unrelated image gets a different
  // one, as the end of the test checks.
  EXPECT_EQ(c.getSourceIdentity(), tiled(source).getSourceIdentity());
  EXPECT_EQ(session->getImageCount(), 2);
  Oxel::DataBuffer back(128 * 128);
  Oxel::TileEntry* shared = c.lockTileForRead(Offset{1, 0});
  EXPECT_TRUE(shared->readInto(back));
  c.unlockTileRead(shared);
  EXPECT_EQ(back.getData()[0], 3);

  TiledImage t;
  Oxel::NullImageImp null;
  // An implementation that is not a usable source is refused with the same code as the copy of a
  // static image.
  EXPECT_EQ(thrown<Oxel::ImageConstructionException>([&] { t.construct(null); }).first, 3);
  Image blank(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  EXPECT_NE(tiled(blank).getSourceIdentity(), c.getSourceIdentity());
}

TEST_F(TiledImageTest, TileLockingCanBeTurnedOffExceptOnTemporaryImages) {
  Image image(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  TiledImage& t = tiled(image);
  // The result is the state after the call: true means that locking is off. A temporary image
  // therefore answers true even when asked to turn it on again.
  EXPECT_TRUE(t.disableTileLocking(true));
  EXPECT_FALSE(t.disableTileLocking(false));
  TiledImage temporary;
  temporary.constructTemporary(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8),
                               TileSize128);
  EXPECT_TRUE(temporary.disableTileLocking(false));  // off for good
  EXPECT_TRUE(temporary.isConstructed());
}

TEST_F(TiledImageTest, RegionsMustLieInsideTheImage) {
  Image image(Size{100, 50}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  TiledImage& t = tiled(image);
  struct Case {
    Size size;
    Offset origin;
  };
  // The first two reach past the right edge, by one column and by starting at column 100 when the
  // last is 99. The size of -5 at column 10 would end at 5, inside the image, so checking the far
  // end alone is not enough. A negative origin is refused in the same way.
  const Case cases[] = {{{100, 50}, {1, 0}}, {{1, 1}, {100, 0}}, {{0, 5}, {0, 0}},
                        {{-5, 3}, {10, 0}}, {{2, 2}, {-1, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(thrown<Oxel::ImageException>([&] { t.read(c.size, c.origin); }),
              (std::pair<int, std::string>{0, "Image::read: Region Out Of Bounds"}));
    EXPECT_EQ(thrown<Oxel::ImageException>([&] { t.createContext(0, c.size, c.origin, 4); }),
              (std::pair<int, std::string>{0, "Image::createContext: Region Out Of Bounds"}));
  }
  // Orientation codes run from 0 to 7. A code beyond them gives null instead of an exception, so
  // callers have to test the result.
  EXPECT_EQ(t.readOriented(Size{1, 1}, Offset{}, 8), nullptr);
}

TEST_F(TiledImageTest, BlendNeedsAnRgbImage) {
  Image image(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  // The source is null, so the data model has to be checked before the source is touched.
  EXPECT_EQ(thrown<Oxel::ImageException>([&] { tiled(image).blend(nullptr, Offset{}, 128, false); }),
            (std::pair<int, std::string>{3, "TiledImage:blend"}));
}

// Counts flushes; every pixel operation is unused.
class FlushCountingContext : public Oxel::ImageContextRep {
 public:
  int flushes = 0;
  void flush() override { ++flushes; }
  PixelType getPixelType() override { return PixelTypeData8; }
  void setStrictBounds(bool) override {}
  void setOutsideValue(PixelValue) override {}
  int getPixel1(int, int) override { return 0; }
  std::uint8_t getPixel8(int, int) override { return 0; }
  std::uint16_t getPixel16(int, int) override { return 0; }
  std::uint32_t getPixel32(int, int) override { return 0; }
  std::uint64_t getPixel64(int, int) override { return 0; }
  void getPixel128(std::uint8_t*, int, int) override {}
  void putPixel1(int, int, int) override {}
  void putPixel8(int, int, std::uint8_t) override {}
  void putPixel16(int, int, std::uint16_t) override {}
  void putPixel32(int, int, std::uint32_t) override {}
  void putPixel64(int, int, std::uint64_t) override {}
  void putPixel128(int, int, const std::uint8_t*) override {}
  void getPixel(PixelValue&, int, int) override {}
  void putPixel(int, int, PixelValue) override {}
  void readRow(int, int, int, void*) override {}
  void writeRow(int, int, int, const void*) override {}
  void fillRow(int, int, int, PixelValue) override {}
  bool acquireTile(int, int, void**) override { return false; }
  void releaseTile() override {}
  bool commitTile() override { return false; }
  bool isTileAllocated(int, int) override { return false; }
};

TEST_F(TiledImageTest, ContextsAreFlushedBeforeClearsAndDetachingUntilRemoved) {
  // The contexts outlive the image, which lets go of those still entered.
  FlushCountingContext first, second, third;
  Image image(Size{10, 10}, plain(DataType8Bit), PixelValue(PixelTypeData8), TileSize128);
  TiledImage& t = tiled(image);
  // The returned number is needed later to take this context out again, so it is kept, unlike
  // those of the other two.
  const int a = t.addContext(&first);
  t.addContext(&second);
  t.clear();
  t.moveTilesToVolume();
  // One flush comes from the clear and one from moving the tiles. Pixels still held in a context
  // would otherwise miss either step.
  EXPECT_EQ(first.flushes, 2);
  EXPECT_EQ(second.flushes, 2);
  t.removeContext(a);
  t.clear();
  EXPECT_EQ(first.flushes, 2);
  // The removed context stays at 2 while the other one goes on to 3, so removing one must not drop
  // or skip its neighbour.
  EXPECT_EQ(second.flushes, 3);
  t.addContext(&third);  // entered after one was removed: still flushed
  t.clear();
  EXPECT_EQ(third.flushes, 1);
}

// ---- images of files ------------------------------------------------------------------

class FileImageTest : public TiledImageTest {
 protected:
  void TearDown() override {
    descriptors.clear();  // made in the session's memory
    TiledImageTest::TearDown();
  }

  // Keeps the frame for expected(), tells the codec about the file, and holds the descriptor until
  // teardown. The reference stays valid when the vector grows, because only the pointers are
  // moved. Using a name again replaces the stored frame, so expected() then describes the newer
  // one.
  Oxel::FileReadDescriptor& file(const std::u16string& name, TestCodecs::FrameSpec frame) {
    frames[name] = frame;
    codec.addFile(name, {IdentifyResultThisFormat, {frame}});
    descriptors.push_back(
        std::make_unique<Oxel::FileReadDescriptor>(TestCodecs::pathOf(name), &codec));
    return *descriptors.back();
  }

  static TestCodecs::FrameSpec grayFrame(int width, int height) {
    TestCodecs::FrameSpec f;
    f.width = width;
    f.height = height;
    return f;
  }

  // The tile at (column, row) of a side as the file holds it, 0 outside.
  Bytes expected(const std::u16string& name, int side, int column, int row) {
    const TestCodecs::FrameSpec& f = frames[name];
    const Bytes pixels = TestCodecs::storedPixels(f);
    Bytes tile(static_cast<std::size_t>(side) * side, 0);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        // For a 300 x 200 frame and a side of 128, tile (2, 1) starts at pixel (256, 128). It has
        // 44 real columns and 72 real rows, and the rest stays 0.
        const int iy = row * side + y, ix = column * side + x;
        if (iy < f.height && ix < f.width)
          tile[static_cast<std::size_t>(y * side + x)] = pixels[static_cast<std::size_t>(iy * f.width + ix)];
      }
    return tile;
  }

  // Returns an empty vector for a blank tile. The lock is given back before the result is looked
  // at, so neither way out leaves it held.
  Bytes tileOf(TiledImage& t, int column, int row) {
    Oxel::DataBuffer buffer(t.getTileBytes());
    Oxel::TileEntry* e = t.lockTileForRead(Offset{column, row});
    const bool read = e->readInto(buffer);
    t.unlockTileRead(e);
    if (!read) return {};
    return Bytes(buffer.getData(), buffer.getData() + buffer.getSize());
  }

  // The codec is declared before the descriptors that are built on it, so it is destroyed after
  // them.
  TestCodecs::TestCodec codec;
  std::map<std::u16string, TestCodecs::FrameSpec> frames;
  std::vector<std::unique_ptr<Oxel::FileReadDescriptor>> descriptors;
};

TEST_F(FileImageTest, TiledFilesAreReadTileByTileStraightFromTheFile) {
  TestCodecs::FrameSpec f = grayFrame(300, 200);
  f.directTileSide = 128;
  Oxel::FileReadDescriptor& d = file(u"tiled.tst", f);
  Image image(d, TileSize128);
  TiledImage& t = tiled(image);
  EXPECT_EQ(t.getTileSource(), session->getDirectReadPagingSystem());
  // No clear colour is passed for a file image, so its type has to follow from the model read from
  // the file.
  EXPECT_EQ(t.getClearColor().tag, t.getDataModel()->getPixelType());
  EXPECT_EQ(tileOf(t, 2, 1), expected(u"tiled.tst", 128, 2, 1));
  // The codec's log names the row first, so this is the tile at column 2, row 1 that was just
  // read.
  EXPECT_GE(codec.count("readTile 1 2"), 1);
  // Direct reading turned off, or tiles of another side: not read directly.
  session->disableDirectRead(true);
  TestCodecs::FrameSpec big = grayFrame(1100, 1000);
  big.directTileSide = 128;
  Image notDirect(file(u"big.tst", big), TileSize128);
  EXPECT_EQ(tiled(notDirect).getTileSource(), session->getDelayLoadPageSystem());
  // Direct reading is turned on again so that only the tile side, 256 against 128 in the file, can
  // be the reason for delay loading in what follows.
  session->disableDirectRead(false);
  Image otherSide(file(u"big.tst", big), TileSize256);
  EXPECT_EQ(tiled(otherSide).getTileSource(), session->getDelayLoadPageSystem());
}

TEST_F(FileImageTest, LargeFilesAreDelayLoadedAndRetainedByTheRule) {
  struct Case {
    bool cheapRereads;
    int pagingMode;
    TileSizeCode code;
    int expectedCode;
    bool stored;
  };
  // Pages are stored only where rereading the file is costly and the paging mode is 0. A file with
  // cheap rereads also changes the tile size, but only when the caller has not named one.
  const Case cases[] = {
      {false, 0, TileSize128, TileSize128, true},
      {false, 1, TileSize128, TileSize128, false},   // paging mode 1 keeps nothing
      {true, 0, static_cast<TileSizeCode>(5), TileSize512, false},  // cheap rereads: 512
      {true, 0, TileSize256, TileSize256, false},    // the caller's code stays
  };
  Oxel::FileReadDescriptor& d = file(u"large.tst", grayFrame(1025, 1024));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cheapRereads << " " << c.pagingMode << " " << c.code);
    TestCodecs::FrameSpec f = grayFrame(1025, 1024);
    f.cheapRereads = c.cheapRereads;
    Oxel::FileReadDescriptor& source = c.cheapRereads ? file(u"cheap.tst", f) : d;
    session->setPagingMode(c.pagingMode);  // refused while images exist
    // The codec counts over the whole test, so each case compares with the number before its own
    // image was made.
    const int iterators = codec.count("createRowIterator");
    // The image lives for one pass of the loop only. The next pass could not change the paging
    // mode if it were still there.
    Image image(source, c.code);
    TiledImage& t = tiled(image);
    EXPECT_EQ(codec.count("createRowIterator"), iterators);  // nothing read until touched
    Oxel::DelayLoadPageSystem* delay = session->getDelayLoadPageSystem();
    ASSERT_EQ(t.getTileSource(), delay);
    Size tile;
    t.getTileSize(tile);
    int side = 0;
    tileSizeForCode(static_cast<TileSizeCode>(c.expectedCode), &side, &side);
    EXPECT_EQ(tile.width, side);
    EXPECT_EQ(delay->isInPageVolume(pageOf(t, Offset{}).second), c.stored);
    // With a side of 128 this is 1024 / 128 = 8, and tile 8 starts at column 1024. It holds a
    // single real column, which makes it the hardest test of the padding.
    const int last = (1025 - 1) / side;
    EXPECT_EQ(tileOf(t, last, 0), expected(c.cheapRereads ? u"cheap.tst" : u"large.tst", side, last, 0));
    // Retention 1 (the default) keeps the descriptor copy.
    EXPECT_NE(t.getFileReadDescriptor(), nullptr);
  }
  session->setPagingMode(0);
  session->setDescriptorRetention(0);
  // With retention set to 0 the image must not hold on to a descriptor, even for a file that is
  // delay loaded.
  Image dropped(d, TileSize128);
  EXPECT_EQ(tiled(dropped).getFileReadDescriptor(), nullptr);
}

TEST_F(FileImageTest, UnmodifiedImagesWithCheapRereadsAreReadFromTheFile) {
  TestCodecs::FrameSpec f = grayFrame(1025, 1024);
  f.cheapRereads = true;
  Image image(file(u"cheap.tst", f), TileSize128);
  // Columns 1020 to 1024 are the last five of the image, so the region ends exactly at the right
  // edge.
  std::unique_ptr<Oxel::RowProviderInterface> rows(tiled(image).read(Size{5, 3}, Offset{1020, 2}));
  ASSERT_NE(rows, nullptr);
  Size size;
  rows->getSize(size);
  EXPECT_EQ(size, (Size{5, 3}));
  Oxel::DataBuffer row(rows->getRowBytes());
  rows->getNextRow(row);
  const Bytes pixels = TestCodecs::storedPixels(f);
  // Rows of the stored frame are 1025 pixels long, so the first pixel of the region is number 2 *
  // 1025 + 1020 = 3070.
  EXPECT_EQ(row.getData()[0], pixels[2 * 1025 + 1020]);
}

TEST_F(FileImageTest, DetachingMovesEveryImageOfTheFileIntoTheVolume) {
  Oxel::FileReadDescriptor& d = file(u"large.tst", grayFrame(1025, 1024));
  Image image(d, TileSize256);
  // The copy shares the file's page set, so two files make two sets although there are three
  // images.
  Image copy(image);
  Image other(file(u"other.tst", grayFrame(1100, 1000)), TileSize256);
  Oxel::DelayLoadPageSystem* delay = session->getDelayLoadPageSystem();
  EXPECT_EQ(delay->getSetCount(), 2);
  // Gives the copy a tile of its own before detaching. Detaching must keep that tile and not
  // replace it with the file's content. The temporary vector lives until the end of the statement,
  // which is long enough for the call.
  tiled(copy).writeTileAt(Offset{1, 1}, Bytes(256 * 256, 4).data());
  // Only one image is named, but every image made from the same file has to be moved, or the copy
  // would go on needing a file that is closed.
  session->detachFromFile(image);
  for (Image* i : {&image, &copy}) {
    TiledImage& t = tiled(*i);
    EXPECT_TRUE(t.isDetachedFromFile());
    EXPECT_NE(t.getFileReadDescriptor(), nullptr);  // closed, not dropped
    // 1025 columns need 5 tiles of 256 and 1024 rows need 4, so these loops visit the whole grid.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c) EXPECT_EQ(pageOf(t, Offset{c, r}).first, session->getPageVolume());
  }
  EXPECT_EQ(delay->getSetCount(), 1);  // the other file's set stays
  EXPECT_FALSE(tiled(other).isDetachedFromFile());
  EXPECT_EQ(tileOf(tiled(image), 4, 3), expected(u"large.tst", 256, 4, 3));
  EXPECT_EQ(tileOf(tiled(copy), 1, 1), Bytes(256 * 256, 4));
  EXPECT_EQ(tileOf(tiled(copy), 0, 0), expected(u"large.tst", 256, 0, 0));

  // Clearing the copy afterwards leaves the detached original as it was.
  tiled(copy).clear();
  EXPECT_TRUE(tileOf(tiled(copy), 4, 3).empty());
  EXPECT_EQ(tileOf(tiled(image), 4, 3), expected(u"large.tst", 256, 4, 3));
  Image later(image);  // a copy of a detached image is detached too
  EXPECT_TRUE(tiled(later).isDetachedFromFile());
}

}  // namespace
