/*
 * Tests an image laid over one block of memory that the caller supplies: its construction checks,
 * clearing, pasting by rows and by columns, and reading a region back in eight orientations. The
 * paste tests let a pattern source push rows through the image and then compare the raw bytes, so
 * padding and pixels outside the paste are checked as well. The sources keep a count of live
 * instances, which shows who deletes them. Other tests go through the public handle and through an
 * orienting row provider that picks its own working image. Exceptions arrive as pointers, so the
 * handlers here take them over.
 */
#include "core/image/StaticImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/image/ComposeTestSupport.h"
#include "core/image/DeadmanImageRowProvider.h"
#include "core/image/Orient.h"
#include "core/session/SessionFixture.h"
#include "oxel/Exceptions.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RgbModel.h"

using namespace composetest;
using Oxel::StaticImage;

namespace {

class StaticImageTest : public SessionTest {};

// The image writes straight into this memory and keeps no pixels of its own, so the buffer has to
// outlive it. The tests declare the buffer first, which makes it the last to be destroyed. The
// length passed on is that of the whole vector.
std::unique_ptr<StaticImage> overBuffer(Bytes& memory, int stride, Size size,
                                        const Oxel::DataModel& model) {
  auto image = std::make_unique<StaticImage>();
  image->construct(memory.data(), static_cast<int>(memory.size()), stride, size, model);
  return image;
}

// A source that records where each row was asked to go.
class WhereSource : public PatternSource {
 public:
  using PatternSource::PatternSource;
  // The address is noted before the base class fills the buffer. It tells whether the paste
  // offered the final destination row or some other memory.
  void getNextRow(Oxel::DataBuffer& out) override {
    targets.push_back(out.getData());
    PatternSource::getNextRow(out);
  }
  // These are only compared with addresses inside the image's memory and not read through, because
  // a buffer that belonged to the paste may be gone by then.
  std::vector<const std::uint8_t*> targets;
};

class Recorder : public ProgressCallback {
 public:
  bool reportProgress(int done, int total) override {
    calls.emplace_back(done, total);
    return true;
  }
  std::vector<std::pair<int, int>> calls;
};

}  // namespace

// A case may break several rules at once, so the code that comes back also shows which check runs
// first. The null buffer case, for instance, has an empty size too, and 7 rather than 2 is
// expected.
TEST_F(StaticImageTest, ConstructionChecksInOrder) {
  struct Case {
    const char* what;
    bool nullBuffer;
    int bytes, stride;
    Size size;
    int code;
    const char* message;
  };
  const char* stride = "TiledImage::construct:: The set row stride is insufficient for a row of data.";
  const char* small = "TiledImage::construct:: Allocated buffer is too small for the image";
  // A stride of 2 with 2 bytes fails both the stride and the length check, and code 6 shows that
  // the stride is looked at first. Three rows of 3 bytes need 9, so 8 is one short. In the last
  // case 65536 x 65536 is 2^32, which is 0 in 32 bits, so a product taken in 32 bits would seem to
  // fit into 64 bytes.
  const Case cases[] = {
      {"null buffer before size", true, 0, 0, Size{0, 0}, 7, "TiledImage::construct"},
      {"empty size before stride", false, 64, 0, Size{0, 3}, 2, "TiledImage::construct"},
      {"stride 2 for 3 pixels", false, 2, 2, Size{3, 3}, 6, stride},
      {"8 bytes for 3 rows of 3", false, 8, 3, Size{3, 3}, 5, small},
      {"stride x height wraps in 32 bits", false, 64, 65536, Size{3, 65536}, 5, small},
  };
  Bytes memory(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StaticImage image;
    try {
      // The length is a separate argument, so a case can claim fewer bytes than the 64 that are
      // really there.
      image.construct(c.nullBuffer ? nullptr : memory.data(), c.bytes, c.stride, c.size,
                      plainModel(DataType8Bit));
      ADD_FAILURE() << "no exception";
    } catch (Oxel::ImageConstructionException* e) {
      std::unique_ptr<Oxel::ImageConstructionException> owned(e);
      EXPECT_EQ(e->getCode(), c.code);
      EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(c.message));
    }
    // A refused construction must leave the object unconstructed, not half set up.
    EXPECT_FALSE(image.isConstructed());
  }
  // Exactly 9 bytes for 3 rows of 3 is the smallest length that passes. The whole image then
  // counts as one tile, so the tile size equals the image size.
  StaticImage fits;
  fits.construct(memory.data(), 9, 3, Size{3, 3}, plainModel(DataType8Bit));
  EXPECT_TRUE(fits.isConstructed());
  Size tile;
  fits.getTileSize(tile);
  EXPECT_EQ(tile, (Size{3, 3}));
}

TEST_F(StaticImageTest, SettingsAndReactorsAreRefusedWithTheirCodes) {
  Bytes memory(32);
  auto image = overBuffer(memory, 8, Size{2, 4}, plainModel(DataType32Bit));
  Size tile;
  image->getTileSize(tile);
  EXPECT_EQ(tile, (Size{2, 4}));
  EXPECT_FALSE(image->isSameImage(*image));  // unregistered
  // Runs the call and compares the code of the exception. The pointer goes into a unique_ptr
  // before anything is checked, so it is freed on every way out of the handler. A call that
  // returns normally is recorded as a failure.
  auto expectCode = [](auto&& call, int code) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (Oxel::ImageException* e) {
      std::unique_ptr<Oxel::ImageException> owned(e);
      EXPECT_EQ(e->getCode(), code);
    }
  };
  // The image has 32-bit pixels, so both a 1-bit clear colour and an 8-bit data model are of the
  // wrong depth. They are refused with different codes.
  expectCode([&] { image->setClearColor(PixelValue(PixelTypeData1)); }, 4);
  expectCode([&] { image->setDataModel(plainModel(DataType8Bit)); }, 1);
  expectCode([&] { image->addReactor(nullptr); }, 2);
  expectCode([&] { image->removeReactor(nullptr); }, 2);
  // Three columns do not fit into an image 2 wide, so the read throws and the delete is not
  // reached. It is there to free the reader if the call should return one.
  expectCode([&] { delete image->read(Size{3, 1}, Offset{0, 0}); }, 0);
}

TEST_F(StaticImageTest, ClearFillsEveryRowWithTheClearColor) {
  // Rows are 4 pixels wide but 5 bytes apart. The fifth byte of each row is padding and has to
  // keep its 0xAA after the clear.
  Bytes memory(3 * 5, 0xAA);
  auto image = overBuffer(memory, 5, Size{4, 3}, plainModel(DataType8Bit));
  PixelValue seven(PixelTypeData8);
  seven.value[0] = 7;
  image->setClearColor(seven);
  image->clear();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(memory[y * 5 + x], x < 4 ? 7 : 0xAA) << x << "," << y;
}

TEST_F(StaticImageTest, PasteWritesInPlaceOnlyForFullAlignedRows) {
  struct Case {
    const char* what;
    int stride, sourceWidth;
    bool inPlace;
  };
  const Case cases[] = {{"stride 8", 8, 8, true},
                        {"stride 12", 12, 8, false},
                        {"narrower source", 8, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker 0xEE shows up wherever the paste wrote nothing. With stride 12 that is bytes 8 to
    // 11 of each row, and with the source 3 wide it is bytes 3 to 7. The pattern gives at most 17,
    // so it cannot be mistaken for the marker.
    Bytes memory(static_cast<std::size_t>(c.stride) * 2, 0xEE);
    auto image = overBuffer(memory, c.stride, Size{8, 2}, plainModel(DataType8Bit));
    auto* source = new WhereSource(plainModel(DataType8Bit), Size{c.sourceWidth, 2},
                                   [](int x, int y) { return 10 * y + x; });
    image->paste(source, Offset{0, 0}, false);  // deleted by the paste
    EXPECT_EQ(PatternSource::live, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.stride; ++x)
        EXPECT_EQ(memory[y * c.stride + x], x < c.sourceWidth ? 10 * y + x : 0xEE)
            << x << "," << y;
  }
}

// Looks at the addresses the source was given, not at the pixels. With stride 8 a row of 8 pixels
// fills its line, and both rows must arrive at their final place in the buffer. With stride 12
// that must not be so.
TEST_F(StaticImageTest, InPlaceRowsGoStraightIntoTheBuffer) {
  for (int stride : {8, 12}) {
    SCOPED_TRACE(stride);
    Bytes memory(static_cast<std::size_t>(stride) * 2);
    auto image = overBuffer(memory, stride, Size{8, 2}, plainModel(DataType8Bit));
    std::vector<const std::uint8_t*> seen;
    class Spy : public WhereSource {
     public:
      Spy(std::vector<const std::uint8_t*>& out)
          : WhereSource(plainModel(DataType8Bit), Size{8, 2}, [](int x, int) { return x; }),
            out_(out) {}
      // The paste deletes its source, so the addresses have to be copied out while the source is
      // being destroyed. Assigning through the reference fills the caller's vector, which
      // therefore has to live longer than the source.
      ~Spy() override { out_ = targets; }
      std::vector<const std::uint8_t*>& out_;
    };
    image->paste(new Spy(seen), Offset{0, 0}, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0] == memory.data() && seen[1] == memory.data() + stride, stride == 8);
  }
}

TEST_F(StaticImageTest, PasteBottomUpFillsFromTheLastRow) {
  Bytes memory(4 * 8, 0xEE);
  auto image = overBuffer(memory, 8, Size{8, 4}, plainModel(DataType8Bit));
  image->pasteBottomUp(pattern8(Size{8, 2}), Offset{0, 0}, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const int expected = y == 3 ? x : y == 2 ? 10 + x : 0xEE;
      EXPECT_EQ(memory[y * 8 + x], expected) << x << "," << y;
    }
}

TEST_F(StaticImageTest, TransparentRgbaPasteKeepsPixelsUnderAlphaZero) {
  const Oxel::RgbModel rgb;
  Bytes memory(4 * 4 * 2);
  auto image = overBuffer(memory, 16, Size{4, 2}, rgb);
  // One running index can cover both rows because the stride of 16 is exactly 4 pixels of 4 bytes,
  // which leaves no gap between the lines.
  for (int i = 0; i < 8; ++i) setPixel(memory.data(), i, DataType32Bit, 0xFF112233);
  // Pixels form a chessboard. Where x + y is odd the alpha is 0 and the colour is a distinct
  // 0xABCDEF, so copying such a pixel by mistake would show. Where it is even the pixel is opaque
  // and must replace the old one.
  auto* source = new PatternSource(rgb, Size{4, 2}, [](int x, int y) {
    return (x + y) % 2 ? 0x00ABCDEFu : 0xFF000000u | static_cast<std::uint32_t>(x);
  });
  image->paste(source, Offset{0, 0}, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixelAt(memory.data() + 16 * y, x, DataType32Bit),
                (x + y) % 2 ? 0xFF112233u : 0xFF000000u | static_cast<std::uint32_t>(x))
          << x << "," << y;
}

TEST_F(StaticImageTest, EachWriteReportsProgressByItsOwnRule) {
  const Oxel::RgbModel rgb;
  Bytes memory(4 * 4 * 3);
  auto image = overBuffer(memory, 16, Size{4, 3}, rgb);
  // Each write deletes the source it is given, so every case needs a new one.
  auto source = [&] { return new PatternSource(rgb, Size{4, 3}, [](int, int) { return 0u; }); };
  using Calls = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    std::function<void()> write;
    Calls expected;
  };
  // All three writes cover 3 rows, yet the reports differ. The blend passes the index of the row
  // just done, 0 to 2, and then 3 of 3. The paste reports 1 and then the final 3, while the
  // bottom-up paste reports only the 1 and stops short of the total.
  const Case cases[] = {
      {"paste: after rows past the interval, then a final report",
       [&] { image->paste(source(), Offset{0, 0}, false); }, Calls{{1, 3}, {3, 3}}},
      {"pasteBottomUp: before rows past the interval, no final report",
       [&] { image->pasteBottomUp(source(), Offset{0, 0}, false); }, Calls{{1, 3}}},
      {"blend: after every row, then a final report",
       [&] { image->blend(source(), Offset{0, 0}, 128, false); },
       Calls{{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    session->setProgressCallback(&recorder);
    c.write();
    // The recorder is local to this pass of the loop, so the session must let go of it before it
    // is destroyed.
    session->setProgressCallback(nullptr);
    EXPECT_EQ(recorder.calls, c.expected);
  }
}

// A handler for pointers is matched by the static type of the thrown expression. Here that is a
// pointer to the root class, so the inner handler for ImageException must be passed over even
// though the object is one. Code that catches this paste has to catch the root class.
TEST_F(StaticImageTest, UnconvertiblePasteIsThrownAsTheRootClass) {
  Bytes memory(16);
  auto image = overBuffer(memory, 8, Size{2, 2}, plainModel(DataType32Bit));
  bool subclassHandlerSaw = false;
  try {
    try {
      image->paste(pattern8(Size{2, 2}), Offset{0, 0}, false);
      ADD_FAILURE() << "no exception";
    } catch (Oxel::ImageException* e) {
      subclassHandlerSaw = true;
      delete e;
    }
  } catch (Oxel::OXELException* e) {
    std::unique_ptr<Oxel::OXELException> owned(e);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("StaticImage::paste"));
    // The object behind the root pointer is still the subclass. This has to be fatal, because the
    // cast on the following line is valid only then.
    ASSERT_NE(dynamic_cast<Oxel::ImageException*>(e), nullptr);
    EXPECT_EQ(static_cast<Oxel::ImageException*>(e)->getCode(), 1);
  }
  EXPECT_FALSE(subclassHandlerSaw);
  // The source is deleted even though the paste failed.
  EXPECT_EQ(PatternSource::live, 0);
}

// Every code reads the region as the orientation table says, for a stride
// that is a whole number of pixels and one that is not.
TEST_F(StaticImageTest, ComposerReadsAllEightCodes) {
  struct Case {
    DataType type;
    int stride;
  };
  // An image 7 pixels wide needs 7, 28 and 1 bytes a row for these types. So 28 has no padding, 30
  // is not a multiple of 4 and puts every other row at an address off the 4-byte grid relative to
  // the first, and 9 and 2 leave spare bytes.
  const Case cases[] = {{DataType8Bit, 9}, {DataType32Bit, 28}, {DataType32Bit, 30},
                        {DataType1Bit, 2}};
  const Size imageSize{7, 5};
  // The region covers columns 2 to 5 and rows 1 to 3, with image pixels left over on every side.
  // It is not square, so a mix-up of width and height is noticed.
  const Size region{4, 3};
  const Offset origin{2, 1};
  for (const Case& c : cases) {
    Bytes memory(static_cast<std::size_t>(c.stride) * imageSize.height);
    // For the wider types the values run from 1 at (0, 0) to 71 at (6, 4). They fit into 8 bits,
    // no two pixels share one, and none is 0, so an unwritten zero cannot pass for a pixel.
    auto f = [&](int x, int y) -> std::uint32_t {
      if (c.type == DataType1Bit) return (x * 3 + y) % 2;
      return static_cast<std::uint32_t>(16 * y + x + 1);
    };
    for (int y = 0; y < imageSize.height; ++y)
      for (int x = 0; x < imageSize.width; ++x)
        setPixel(memory.data() + c.stride * y, x, c.type, f(x, y));
    auto image = overBuffer(memory, c.stride, imageSize, plainModel(c.type));
    for (int code = 0; code < 8; ++code) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " stride " << c.stride
                                      << " code " << code);
      std::unique_ptr<Oxel::RowProviderInterface> reader(
          image->readOriented(region, origin, code));
      ASSERT_NE(reader, nullptr);
      Size delivered;
      reader->getSize(delivered);
      ASSERT_EQ(delivered, Oxel::orientedSize(code, region));
      const auto rows = readAll(reader.get(), false);
      ASSERT_EQ(static_cast<int>(rows.size()), delivered.height);
      for (int r = 0; r < delivered.height; ++r)
        for (int col = 0; col < delivered.width; ++col) {
          // Goes backwards from the delivered position to the image pixel it must have come from,
          // and compares with the formula that filled the image.
          const Offset p = Oxel::orientedPixel(code, region, origin, col, r);
          ASSERT_EQ(pixelAt(rows[r].data(), col, c.type), f(p.x, p.y)) << col << "," << r;
        }
    }
  }
}

TEST_F(StaticImageTest, ColumnPasteMatchesTheFootprintAndCrops) {
  for (int stride : {28, 30}) {  // whole pixels, and not
    SCOPED_TRACE(stride);
    const Size imageSize{7, 4};
    Bytes memory(static_cast<std::size_t>(stride) * imageSize.height);
    auto image = overBuffer(memory, stride, imageSize, plainModel(DataType32Bit));
    // 5 x 2 source: footprint 2 wide, 5 tall at (5, 1): rows 1..3 and
    // columns 5..6 are kept.
    const Size source{5, 2};
    const Offset at{5, 1};
    image->pasteColumns(new PatternSource(plainModel(DataType32Bit), source,
                                          [](int x, int y) { return 100u * y + x + 1; }),
                        at);
    for (int y = 0; y < imageSize.height; ++y)
      for (int x = 0; x < imageSize.width; ++x) {
        std::uint32_t expected = 0;
        // Source rows become columns, with the start of each row at the bottom. For y = 1, j is 5
        // + 1 - 1 - 1 = 4, so pixel (5, 1) is 0 + 4 + 1 = 5, and pixel (6, 3) is 100 + 2 + 1 =
        // 103. Source columns 0 and 1 would fall on rows 5 and 4, below the image, and are
        // dropped. Pixels outside the footprint stay 0, a value the pattern never gives.
        const int i = x - at.x, j = at.y + source.width - 1 - y;
        if (i >= 0 && i < source.height && j >= 0 && j < source.width)
          expected = 100u * i + j + 1;
        EXPECT_EQ(pixelAt(memory.data() + stride * y, x, DataType32Bit), expected)
            << x << "," << y;
      }
  }
}

TEST_F(StaticImageTest, FacadeBottomUpPasteLeavesRefusedSourcesWithTheCaller) {
  Bytes memory(16);
  Oxel::Image target(memory.data(), 16, 8, Size{8, 2}, plainModel(DataType8Bit));
  // The unique_ptr keeps ownership while the function refuses, first for a tiled target and then
  // for none at all. The same source is then used once more, and only the accepted call gets it
  // for good through release().
  std::unique_ptr<PatternSource> kept(pattern8(Size{8, 1}));
  Oxel::Image tiled(Size{8, 2}, plainModel(DataType8Bit), PixelValue(PixelTypeData8),
                    TileSize128);
  EXPECT_FALSE(Oxel::pasteIntoImageBottomUp(&tiled, kept.get(), Offset{0, 0}, false));
  EXPECT_FALSE(Oxel::pasteIntoImageBottomUp(nullptr, kept.get(), Offset{0, 0}, false));
  EXPECT_TRUE(Oxel::pasteIntoImageBottomUp(&target, kept.release(), Offset{0, 0}, false));
  // The only source row goes to the bottom line, which starts at byte 8, so its pixel 3 is at byte
  // 11.
  EXPECT_EQ(memory[8 + 3], 3);
  EXPECT_EQ(PatternSource::live, 0);
}

TEST_F(StaticImageTest, OrientPicksItsImageByTheTileThreshold) {
  struct Case {
    Size size;
    Oxel::OrientationCode code;
    bool image, isStatic;
  };
  // One more column than 1024 x 1024 is enough to switch from the static image to the other kind.
  // Code 0 needs no image at all, even at the larger size.
  const Case cases[] = {{Size{1024, 1024}, 5, true, true},
                        {Size{1025, 1024}, 5, true, false},
                        {Size{1025, 1024}, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << " code " << c.code);
    Oxel::Orient orient(pattern8(c.size), c.code);
    EXPECT_EQ(orient.hasImage(), c.image);
    EXPECT_EQ(orient.usesStaticImage(), c.isStatic);
    EXPECT_TRUE(orient.isValid());
    Size size;
    orient.getSize(size);
    EXPECT_EQ(size, Oxel::orientedSize(c.code, c.size));
    EXPECT_EQ(orient.getRowsRemaining(), size.height);
  }
}

TEST_F(StaticImageTest, OrientDeliversTheSourceOriented) {
  const Size source{6, 4};
  for (int code : {0, 3, 5, 6}) {
    SCOPED_TRACE(code);
    Oxel::Orient orient(pattern8(source), code);
    Size size;
    orient.getSize(size);
    // Reading to the end must bring the remaining count down to 0. The provider is destroyed at
    // the end of each pass and takes its source with it, which the live count after the loop
    // confirms.
    const auto rows = readAll(&orient, false);
    ASSERT_EQ(static_cast<int>(rows.size()), size.height);
    for (int r = 0; r < size.height; ++r)
      for (int col = 0; col < size.width; ++col) {
        const Offset p = Oxel::orientedPixel(code, source, Offset{0, 0}, col, r);
        ASSERT_EQ(rows[r][col], 10 * p.y + p.x) << col << "," << r;
      }
    EXPECT_EQ(orient.getRowsRemaining(), 0);
  }
  EXPECT_EQ(PatternSource::live, 0);
}

TEST_F(StaticImageTest, HandleRegistersTheImageAndRefusesCopies) {
  Bytes memory(16);
  for (int i = 0; i < 16; ++i) memory[i] = static_cast<std::uint8_t>(i);
  // The handle is made with new and is not deleted here, because the row provider further down
  // takes it over.
  auto* handle = new Oxel::Image(memory.data(), 16, 8, Size{8, 2}, plainModel(DataType8Bit));
  Oxel::ImageImp* imp = Oxel::getHandleImp(*handle);
  ASSERT_TRUE(imp->isStatic());
  EXPECT_GE(imp->getRegistrationId(), 0);
  // An image made through the handle is registered and recognises itself, unlike the unregistered
  // one built directly in an earlier test.
  EXPECT_TRUE(imp->isSameImage(*imp));
  try {
    Oxel::Image copy(*handle);
    ADD_FAILURE() << "no exception";
  } catch (Oxel::ImageConstructionException* e) {
    std::unique_ptr<Oxel::ImageConstructionException> owned(e);
    EXPECT_EQ(e->getCode(), 3);
  }
  // The refused copy must not leave an entry behind in the session.
  EXPECT_EQ(session->getImageCount(), 1);
  {
    // When the provider goes out of scope it destroys the image as well, and the session's count
    // drops to 0.
    Oxel::DeadmanImageRowProvider provider(handle);
    const auto rows = readAll(&provider, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][7], 15);
  }
  EXPECT_EQ(session->getImageCount(), 0);
  EXPECT_EQ(memory[15], 15);  // the buffer is never the image's to free
}

TEST_F(StaticImageTest, PasteBottomUpStopsWhenAPartlyReadSourceRunsOut) {
  Bytes memory(4 * 8, 0xEE);
  auto image = overBuffer(memory, 8, Size{8, 4}, plainModel(DataType8Bit));
  PatternSource* source = pattern8(Size{8, 4});
  Oxel::DataBuffer skipped(8);
  source->getNextRow(skipped);
  source->getNextRow(skipped);
  image->pasteBottomUp(source, Offset{0, 0}, true);  // 8-bit plain: never transparent
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const int expected = y == 3 ? 20 + x : y == 2 ? 30 + x : 0xEE;
      EXPECT_EQ(memory[y * 8 + x], expected) << x << "," << y;
    }
}
