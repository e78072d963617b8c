/*
 * Pastes generated patterns into tiled images, reads them back through row composers and compares
 * the pixels with the positions worked out by orientedPixel. Data goes from a PatternSource
 * through a decomposer job into the tiles, and from there through a RowComposer into the rows that
 * readAll collects. The images delete the sources given to them, which PatternSource::live
 * confirms by returning to zero. The fixture's session holds the state that the jobs share: the
 * job manager, whose tile heap limits the grants, and the progress callback. Orientation codes run
 * from 0 to 7.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/image/ComposeTestSupport.h"
#include "core/image/DeadmanImageRowProvider.h"
#include "core/image/RowComposer.h"
#include "core/image/TiledImage.h"
#include "core/image/TiledImageDecomposer.h"
#include "core/session/SessionFixture.h"
#include "oxel/BitonalModel.h"
#include "oxel/Exceptions.h"
#include "oxel/Image.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RgbModel.h"
#include "runtime/JobManager.h"

namespace {

using namespace composetest;
using Oxel::TiledImage;

// Pairs a pixel type with the tile size used for it, so that one loop can cover both.
struct TypeCase {
  DataType type;
  TileSizeCode tile;
};

// Computes the pixel expected at (x, y), so that tests need no stored picture. The 8-bit pattern
// wraps at 256: x = 9 in row 0 gives 280, stored as 24. The 32-bit pattern sets the top bit, so it
// is never zero and never looks blank, and puts x above the low 12 bits that hold y: (3, 2) gives
// 0x80003002. Positions stay distinct while y is below 4096.
std::uint32_t patternOf(DataType type, int x, int y) {
  switch (type) {
    case DataType1Bit:
      return ((x * 7 + y * 3) % 5) < 2 ? 1u : 0u;
    case DataType8Bit:
      return static_cast<std::uint32_t>(x * 31 + y * 17 + 1) & 0xFF;
    default:
      return 0x80000000u | static_cast<std::uint32_t>(x) << 12 | static_cast<std::uint32_t>(y);
  }
}

// The side doubles with each step of the code: 0 gives 64, 1 gives 128 and 3 gives 512.
int sideOf(TileSizeCode code) { return 64 << code; }

// Makes an image filled with a default PixelValue. The tests count on its pixels reading as 0
// until something is pasted.
std::unique_ptr<TiledImage> blankImage(DataType type, TileSizeCode tile, Size size) {
  auto image = std::make_unique<TiledImage>();
  const Oxel::DataModel model = plainModel(type);
  image->construct(size, model, PixelValue(model.getPixelType()), tile);
  return image;
}

// Returns a raw pointer because the image it is pasted into takes it over. The type is captured by
// value, as the function runs long after this call has returned.
PatternSource* pattern(DataType type, Size size) {
  return new PatternSource(plainModel(type), size, [type](int x, int y) { return patternOf(type, x, y); });
}

// A job that only asks for a grant, to see what the manager hands out.
class ProbeJob : public Oxel::Job {
 public:
  explicit ProbeJob(int unitBytes, int tiles) : unitBytes_(unitBytes), tiles_(tiles) {}
  int getUnitBytes() override { return unitBytes_; }
  // One tile wide and tiles_ high.
  void getExtent(Size& out) override { out = Size{1, tiles_}; }
  bool isBackward() override { return false; }

 private:
  int unitBytes_, tiles_;
};

class ComposeTest : public SessionTest {
 protected:
  // A budget of one 16-KiB block: jobs over several tiles get short grants.
  void shortenGrants() { session->getJobManager()->createTileHeap(16); }
};

// Pasting a source in every orientation puts source pixel (c, r) where an
// oriented read of the footprint delivers it, leaves the rest blank, and the
// oriented read gives the source back; under full and short grants alike.
TEST_F(ComposeTest, OrientedPasteAndReadRoundTripInEveryOrientation) {
  const TypeCase types[] = {{DataType1Bit, TileSize512}, {DataType8Bit, TileSize128},
                            {DataType32Bit, TileSize64}};
  for (bool shortGrants : {false, true}) {
    if (shortGrants) shortenGrants();
    for (const TypeCase& t : types) {
      const int s = sideOf(t.tile);
      struct Region {
        Offset at;
        Size size;
      };
      // Across three tiles ending exactly on a tile edge; inside one tile.
      const Region regions[] = {{{s - 28, s - 28}, {2 * s + 28, 70}}, {{s + 5, 3}, {20, 9}}};
      for (const Region& region : regions)
        for (int code = 0; code < 8; ++code) {
          SCOPED_TRACE(::testing::Message() << "type " << t.type << " code " << code << " short "
                                            << shortGrants << " at " << region.at.x);
          const Size imageSize{3 * s, 3 * s};
          auto image = blankImage(t.type, t.tile, imageSize);
          image->pasteOriented(pattern(t.type, region.size), region.at, code);
          // The source must be gone as soon as the paste returns, before anything is read.
          EXPECT_EQ(PatternSource::live, 0);
          // The area the source covers in the image; width and height change places in the
          // orientations that turn rows into columns.
          const Size footprint = Oxel::orientedSize(code, region.size);

          // Starts as a blank image and receives only the pasted pixels, so comparing the whole
          // image also catches writes outside the footprint.
          std::vector<std::uint32_t> expected(static_cast<std::size_t>(imageSize.width) * imageSize.height, 0);
          for (int r = 0; r < region.size.height; ++r)
            for (int c = 0; c < region.size.width; ++c) {
              const Offset p = Oxel::orientedPixel(code, footprint, region.at, c, r);
              expected[static_cast<std::size_t>(p.y) * imageSize.width + p.x] = patternOf(t.type, c, r);
            }
          const auto whole = readAll(image->read(imageSize, Offset{0, 0}));
          ASSERT_EQ(whole.size(), static_cast<std::size_t>(imageSize.height));
          // Wrong pixels are counted and checked once. With 512-pixel tiles the image has 1536 x
          // 1536 pixels, and a check for each could flood the output with over two million
          // failures.
          int wrong = 0;
          for (int y = 0; y < imageSize.height; ++y)
            for (int x = 0; x < imageSize.width; ++x)
              wrong += pixelAt(whole[y].data(), x, t.type) != expected[static_cast<std::size_t>(y) * imageSize.width + x];
          EXPECT_EQ(wrong, 0);

          // Reading the footprint with the same code must undo the paste: pixel (c, r) of the
          // result is source pixel (c, r) again, with as many rows as the source had.
          const auto back = readAll(image->readOriented(footprint, region.at, code));
          ASSERT_EQ(back.size(), static_cast<std::size_t>(region.size.height));
          wrong = 0;
          for (int r = 0; r < region.size.height; ++r)
            for (int c = 0; c < region.size.width; ++c)
              wrong += pixelAt(back[r].data(), c, t.type) != patternOf(t.type, c, r);
          EXPECT_EQ(wrong, 0);
        }
    }
  }
}

// Guards the short-grant half of the round trip: if the small heap still granted all three tiles,
// that half would repeat the first without testing anything new.
TEST_F(ComposeTest, ShortGrantSetupReallyGrantsFewerTilesThanARowCrosses) {
  shortenGrants();
  // One unit of 128 x 128 bytes fills the 16-KiB block, while all three would need 48 KiB.
  ProbeJob probe(128 * 128, 3);
  Oxel::JobManager* manager = session->getJobManager();
  // The job needs its manager and its registration before it can ask for a grant, and gives the
  // grant back before it goes out of scope.
  probe.setJobManager(manager);
  manager->registerJob(&probe);
  Oxel::JobGrant* grant = probe.acquireGrant();
  EXPECT_GE(grant->units, 1);
  EXPECT_LT(grant->units, 3);
  probe.releaseGrant(grant);
}

// The image takes its size from the turned rows: a source of 150 x 70 in code 5 makes an image 70
// wide and 150 high.
TEST_F(ComposeTest, ConstructionFromRowsWritesInTheOrientation) {
  const Size size{150, 70};
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    TiledImage image;
    image.construct(pattern(DataType8Bit, size), code, TileSize128);
    EXPECT_EQ(PatternSource::live, 0);
    const Size footprint = Oxel::orientedSize(code, size);
    EXPECT_EQ(image.getSize(), footprint);
    const auto back = readAll(image.readOriented(footprint, Offset{0, 0}, code));
    ASSERT_EQ(back.size(), 70u);
    int wrong = 0;
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c) wrong += back[r][c] != patternOf(DataType8Bit, c, r);
    EXPECT_EQ(wrong, 0);
  }
}

// A 10 x 10 paste at (60, 60) with 64-pixel tiles touches four tiles and
// keeps every other pixel of them.
TEST_F(ComposeTest, SmallPasteAcrossFourTilesKeepsTheirOtherPixels) {
  const Size imageSize{192, 192};
  auto image = blankImage(DataType32Bit, TileSize64, imageSize);
  // Covers the image with a value other than blank, so that a tile wrongly started from zeros
  // instead of its old pixels would show.
  image->paste(new PatternSource(plainModel(DataType32Bit), imageSize, [](int, int) { return 0x11111111u; }),
               Offset{0, 0}, false);
  {
    // Drives the decomposer directly instead of through paste, which allows a look at its extent
    // and unit size before it runs. The block ends the job before the image is read.
    Oxel::TiledImageTopDownRowDecomposer job(*image, pattern(DataType32Bit, Size{10, 10}), Offset{60, 60},
                                             false, false, PixelValue(PixelTypeData1));
    Size extent;
    job.getExtent(extent);
    // Columns 60 to 63 lie in the first tile and 64 to 69 in the second, and the rows split in the
    // same way.
    EXPECT_EQ(extent, (Size{2, 2}));
    EXPECT_FALSE(job.isBackward());
    EXPECT_EQ(job.getUnitBytes(), 64 * 64 * 4);
    EXPECT_GE(job.getJobId(), 0);  // registered when made
    job.run();
  }
  const auto rows = readAll(image->read(imageSize, Offset{0, 0}));
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 192; ++x) {
      const bool inside = x >= 60 && x < 70 && y >= 60 && y < 70;
      const std::uint32_t want = inside ? patternOf(DataType32Bit, x - 60, y - 60) : 0x11111111u;
      wrong += pixelAt(rows[y].data(), x, DataType32Bit) != want;
    }
  EXPECT_EQ(wrong, 0);
}

// Only the pixels inside the source's runs are written, also mirrored.
TEST_F(ComposeTest, SourceRunsLeaveThePixelsBetweenThemAlone) {
  const std::vector<std::pair<int, int>> runs{{2, 3}, {8, 1}, {130, 5}};
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    const Size imageSize{384, 128};
    auto image = blankImage(DataType8Bit, TileSize128, imageSize);
    // The source values run from 1 to 200 and are never 0, so a 0 in the result can only be a
    // pixel that was left alone.
    image->pasteOriented(new PatternSource(plainModel(DataType8Bit), Size{200, 4}, [](int x, int) { return 1 + x % 200; }, runs),
                         Offset{100, 10}, code);
    const auto rows = readAll(image->read(Size{200, 4}, Offset{100, 10}));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 200; ++x) {
        // Code 1 mirrors each row: the run at source pixels 2 to 4 lands at 195 to 197 of the
        // region, which is image columns 295 to 297, in the third tile instead of the first.
        const int sourceX = code == 1 ? 199 - x : x;
        bool inRun = false;
        for (auto [start, length] : runs) inRun |= sourceX >= start && sourceX < start + length;
        EXPECT_EQ(rows[y][x], inRun ? 1 + sourceX : 0) << x << "," << y;
      }
  }
}

TEST_F(ComposeTest, SkippedRowsAreNotDeliveredAndTheRestAreRight) {
  const Size imageSize{300, 300};
  auto image = blankImage(DataType8Bit, TileSize128, imageSize);
  image->paste(pattern(DataType8Bit, imageSize), Offset{0, 0}, false);
  for (int code : {0, 2, 4, 7}) {
    SCOPED_TRACE(code);
    const Size region{250, 200};
    std::unique_ptr<Oxel::RowProviderInterface> provider(image->readOriented(region, Offset{20, 40}, code));
    // The cast gives a second view of the object that provider owns, since skipRow is not part of
    // the provider interface.
    auto* composer = dynamic_cast<Oxel::RowComposer*>(provider.get());
    ASSERT_NE(composer, nullptr);
    const Size out = Oxel::orientedSize(code, region);
    Oxel::DataBuffer row(provider->getRowBytes());
    for (int r = 0; r < out.height; ++r) {
      // Delivers rows 1, 4, 7 and so on. Row 0 is skipped before anything has been read, and two
      // skips lie between deliveries, so each delivered row depends on the skips having moved the
      // position on.
      if (r % 3 != 1) {
        composer->skipRow();
        continue;
      }
      provider->getNextRow(row);
      int wrong = 0;
      for (int c = 0; c < out.width; ++c) {
        const Offset p = Oxel::orientedPixel(code, region, Offset{20, 40}, c, r);
        wrong += row.getData()[c] != patternOf(DataType8Bit, p.x, p.y);
      }
      EXPECT_EQ(wrong, 0) << r;
    }
    // Skipped rows count as used up, just like delivered ones.
    EXPECT_EQ(provider->getRowsRemaining(), 0);
  }
  // Skipping every row and deleting the composer is fine too.
  std::unique_ptr<Oxel::RowProviderInterface> provider(image->read(imageSize, Offset{0, 0}));
  auto* composer = dynamic_cast<Oxel::RowComposer*>(provider.get());
  while (provider->getRowsRemaining() > 0) composer->skipRow();
}

TEST_F(ComposeTest, ComposerAnswersAsARowProvider) {
  auto image = blankImage(DataType8Bit, TileSize128, Size{300, 300});
  // Code 8 is one past the last orientation and gives null instead of a composer.
  EXPECT_EQ(Oxel::createRowComposer(image.get(), Size{10, 20}, Offset{0, 0}, 8), nullptr);
  std::unique_ptr<Oxel::RowProviderInterface> provider(image->readOriented(Size{10, 200}, Offset{5, 100}, 5));
  Size size;
  provider->getSize(size);
  // Code 5 turns the region of 10 x 200 into 10 rows of 200 pixels.
  EXPECT_EQ(size, (Size{200, 10}));
  EXPECT_EQ(provider->getRowBytes(), 200);
  EXPECT_FALSE(provider->hasRuns());
  EXPECT_EQ(provider->getRunCount(), 1);
  int start = -1, length = -1;
  EXPECT_TRUE(provider->getNextRun(start, length));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 200);
  auto* job = dynamic_cast<Oxel::Job*>(provider.get());
  Size extent;
  job->getExtent(extent);
  // Columns 5 to 14 stay within the first tile, while rows 100 to 299 cross the tile edges at 128
  // and 256.
  EXPECT_EQ(extent, (Size{1, 3}));  // one tile column, three tile rows
  EXPECT_TRUE(job->isBackward());
  EXPECT_EQ(job->getJobId(), -1);  // registers on its first row
  Oxel::DataBuffer row(provider->getRowBytes());
  provider->getNextRow(row);
  EXPECT_GE(job->getJobId(), 0);
}

// Keeps the arguments of each progress call and replies with answer; false asks the running job to
// stop.
class Recorder : public ProgressCallback {
 public:
  bool reportProgress(int done, int total) override {
    calls.emplace_back(done, total);
    return answer;
  }
  std::vector<std::pair<int, int>> calls;
  bool answer = true;
};

// With 100 rows the calls come at 1, 3, 5 up to 99, which makes 50. With 1000 rows they come at
// 10, 21, 32 up to 989, in steps of 11, which makes 90. The steps are one larger than the first
// value because the interval must be exceeded, not just reached. A final call with all rows done
// is added to both.
TEST_F(ComposeTest, ProgressIsAskedWhenTheRowsSinceTheLastCallExceedTheInterval) {
  struct Case {
    int rows;
    std::vector<int> firstDone;
    std::size_t calls;  // with the final one
  };
  const Case cases[] = {{100, {1, 3, 5}, 50 + 1}, {1000, {10, 21, 32}, 90 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Recorder recorder;
    session->setProgressCallback(&recorder);
    auto image = blankImage(DataType8Bit, TileSize128, Size{16, c.rows});
    image->paste(pattern(DataType8Bit, Size{16, c.rows}), Offset{0, 0}, false);
    // Takes the callback out while the recorder is still alive; the session would otherwise keep a
    // pointer to a dead local.
    session->setProgressCallback(nullptr);
    ASSERT_GE(recorder.calls.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(recorder.calls[i], std::make_pair(c.firstDone[i], c.rows));
    EXPECT_EQ(recorder.calls.back(), std::make_pair(c.rows, c.rows));
    EXPECT_EQ(recorder.calls.size(), c.calls);
  }
}

TEST_F(ComposeTest, AStopFromTheCallbackEndsAfterTheBandWithoutAFinalCall) {
  Recorder recorder;
  recorder.answer = false;
  session->setProgressCallback(&recorder);
  const Size size{16, 300};
  auto image = blankImage(DataType8Bit, TileSize128, size);
  image->paste(pattern(DataType8Bit, size), Offset{0, 0}, false);
  session->setProgressCallback(nullptr);
  EXPECT_EQ(recorder.calls.size(), 1u);
  // The three rows read before the stop were still written, so the image counts as changed.
  EXPECT_TRUE(image->isModified());
  const auto rows = readAll(image->read(size, Offset{0, 0}));
  // Interval 3: asked before the fourth row, which is not read; nothing
  // below the rows already read is written.
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], std::make_pair(3, 300));
  // The pattern is 128 here, and it would be 145 at (3, 3) and 57 at (3, 299), so the zeros below
  // really mean that nothing was written.
  EXPECT_EQ(rows[2][3], patternOf(DataType8Bit, 3, 2));
  EXPECT_EQ(rows[3][3], 0);
  EXPECT_EQ(rows[299][3], 0);
}

// Both models have 32 bits, but only a transparent paste from the RGB source leaves the image's
// pixel in place where the source is zero. The test is on the whole pixel and not on alpha:
// 0x00000007 has alpha 0 and is still written.
TEST_F(ComposeTest, TransparentPastesFollowTheSourceKind) {
  const Size size{20, 2};
  const Oxel::RgbModel rgba;  // 32 bits
  const Oxel::DataModel plain32 = plainModel(DataType32Bit);
  struct Case {
    const Oxel::DataModel* model;
    bool skipsZero;
  };
  const Case cases[] = {{&rgba, true}, {&plain32, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model->getBitsPerPixel());
    auto image = std::make_unique<TiledImage>();
    image->construct(Size{64, 64}, *c.model, PixelValue(c.model->getPixelType()), TileSize64);
    // Lays down a base colour first, so that a skipped zero pixel reads as 0x55555555 and a
    // written one as 0.
    image->paste(new PatternSource(*c.model, size, [](int, int) { return 0x55555555u; }), Offset{0, 0}, false);
    // Zero pixels and an alpha-0 pixel that is not zero.
    image->paste(new PatternSource(*c.model, size, [](int x, int) { return x % 2 ? 0u : x == 4 ? 0x00000007u : 0xFF000007u; }),
                 Offset{0, 0}, true);
    const auto rows = readAll(image->read(size, Offset{0, 0}));
    EXPECT_EQ(pixelAt(rows[0].data(), 1, DataType32Bit), c.skipsZero ? 0x55555555u : 0u);
    EXPECT_EQ(pixelAt(rows[0].data(), 2, DataType32Bit), 0xFF000007u);
    EXPECT_EQ(pixelAt(rows[0].data(), 4, DataType32Bit), 0x00000007u);
  }
}

TEST_F(ComposeTest, PasteOutsideTheImageDeletesTheSourceAndChangesNothing) {
  auto image = blankImage(DataType8Bit, TileSize128, Size{100, 100});
  // Column 100 is the first one past the right edge, so nothing overlaps. The source is deleted
  // all the same, and the image does not count as modified.
  image->paste(pattern(DataType8Bit, Size{10, 10}), Offset{100, 0}, false);
  EXPECT_EQ(PatternSource::live, 0);
  EXPECT_FALSE(image->isModified());
  // One shared row is kept.
  image->paste(pattern(DataType8Bit, Size{10, 10}), Offset{-5, 99}, false);
  EXPECT_EQ(PatternSource::live, 0);
  const auto rows = readAll(image->read(Size{5, 1}, Offset{0, 99}));
  // With the left 5 columns cut off, image column 0 shows source column 5, and only source row 0
  // falls inside, on image row 99.
  EXPECT_EQ(rows[0][0], patternOf(DataType8Bit, 5, 0));
  // An oriented paste hanging over the left and bottom edges is cropped in
  // the source's frame.
  auto other = blankImage(DataType8Bit, TileSize128, Size{100, 100});
  other->pasteOriented(pattern(DataType8Bit, Size{30, 20}), Offset{-4, 90}, 5);
  const Size footprint{20, 30};
  const auto all = readAll(other->read(Size{100, 100}, Offset{0, 0}));
  int wrong = 0;
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 30; ++c) {
      const Offset p = Oxel::orientedPixel(5, footprint, Offset{-4, 90}, c, r);
      // The footprint covers columns -4 to 15 and rows 90 to 119, so the left and bottom edges are
      // the only ones it crosses and the only ones tested.
      if (p.x >= 0 && p.y < 100) wrong += all[p.y][p.x] != patternOf(DataType8Bit, c, r);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(PatternSource::live, 0);
}

}  // namespace

namespace {

TEST_F(ComposeTest, BlendWritesThroughTheBlendSplitterIntoRgbImagesOnly) {
  auto gray = blankImage(DataType8Bit, TileSize128, Size{20, 20});
  // Blending into an image that is not RGB throws code 3 with the name of the operation as its
  // message, and the source is deleted even so.
  try {
    gray->blend(pattern(DataType8Bit, Size{4, 4}), Offset{0, 0}, 255, false);
    ADD_FAILURE() << "no exception";
  } catch (Oxel::ImageException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 3);
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()), "TiledImage:blend");
  }
  EXPECT_EQ(PatternSource::live, 0);

  const Oxel::RgbModel rgba;
  TiledImage image;
  image.construct(Size{150, 20}, rgba, PixelValue(rgba.getPixelType()), TileSize64);
  // Fully opaque at full opacity: the source colour replaces the image's,
  // across tiles (the image's alpha is the blend splitter's business).
  image.blend(new PatternSource(rgba, Size{100, 3}, [](int x, int) { return 0xFF000000u | x; }), Offset{20, 5}, 255,
              false);
  const auto rows = readAll(image.read(Size{150, 20}, Offset{0, 0}));
  image.blend(new PatternSource(rgba, Size{1, 1}, [](int, int) { return 0xFF123456u; }), Offset{0, 0}, 255, false);
  // The mask drops the alpha byte and compares the colour alone.
  EXPECT_EQ(pixelAt(rows[5].data(), 21, DataType32Bit) & 0xFFFFFF, 1u);
  EXPECT_EQ(pixelAt(rows[7].data(), 119, DataType32Bit) & 0xFFFFFF, 99u);
  EXPECT_EQ(pixelAt(readAll(image.read(Size{1, 1}, Offset{0, 0}))[0].data(), 0, DataType32Bit) & 0xFFFFFF,
            0x123456u);
  // Row 8 is the first one below the blended rows 5 to 7 and must still be blank.
  EXPECT_EQ(pixelAt(rows[8].data(), 50, DataType32Bit), 0u);
  EXPECT_TRUE(image.isModified());
}

}  // namespace

namespace {

// Two threads read one image through their own composers while a copy
// shares its tiles.
TEST_F(ComposeTest, ComposersReadOneImageFromTwoThreads) {
  const Size size{300, 300};
  auto image = blankImage(DataType8Bit, TileSize128, size);
  image->paste(pattern(DataType8Bit, size), Offset{0, 0}, false);
  TiledImage copy;
  copy.construct(*image);
  // Each thread adds only to its own element, and the test reads them after both joins, so the
  // counters need no lock.
  int wrong[2] = {0, 0};
  auto reader = [&](int which) {
    // One thread reads the image in its own orientation and the other in code 5, so they go
    // through the same tiles in different orders.
    const int code = which == 0 ? 0 : 5;
    const auto rows = readAll(image->readOriented(size, Offset{0, 0}, code));
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c) {
        const Offset p = Oxel::orientedPixel(code, size, Offset{0, 0}, c, r);
        wrong[which] += rows[r][c] != patternOf(DataType8Bit, p.x, p.y);
      }
  };
  std::thread first(reader, 0), second(reader, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

}  // namespace

namespace {

// Uses plain TEST without the session fixture, because the job must have no manager. A grant of
// zero units would let a caller go round without ever advancing, so bad_alloc is thrown instead.
TEST(UsableGrant, AGrantWithoutMemoryIsRefusedInsteadOfLooping) {
  ProbeJob unmanaged(4096, 3);  // no manager: the grant stays empty
  EXPECT_THROW(Oxel::acquireUsableGrant(unmanaged), std::bad_alloc);
}

}  // namespace


namespace {

TEST_F(ComposeTest, DeadmanProviderDeliversItsImageAndDeletesIt) {
  const Oxel::DataModel model = plainModel(DataType8Bit);
  // The provider takes over this image, so the test never deletes it; the session's image count
  // shows when it goes.
  auto* image = new Oxel::Image(Size{140, 3}, model, PixelValue(model.getPixelType()), TileSize128);
  Oxel::getHandleImp(*image)->paste(pattern(DataType8Bit, Size{140, 3}), Offset{0, 0}, false);
  EXPECT_EQ(session->getImageCount(), 1);
  {
    Oxel::DeadmanImageRowProvider provider(image);
    EXPECT_TRUE(provider.isValid());
    EXPECT_EQ(provider.getDataModel()->getDataType(), DataType8Bit);
    const auto rows = readAll(&provider, false);
    ASSERT_EQ(rows.size(), 3u);
    // The last pixel of the last row lies in the second tile, as the first one ends at column 127.
    EXPECT_EQ(rows[2][139], patternOf(DataType8Bit, 139, 2));
  }
  EXPECT_EQ(session->getImageCount(), 0);

  // An image that was never constructed gives an invalid provider, which answers with zeros and no
  // runs instead of failing. The session counts no image even while this provider is alive.
  Oxel::DeadmanImageRowProvider empty(new Oxel::Image());
  EXPECT_FALSE(empty.isValid());
  EXPECT_EQ(empty.getRowsRemaining(), 0);
  EXPECT_EQ(empty.getRowBytes(), 0);
  int start = 0, length = 0;
  EXPECT_FALSE(empty.getNextRun(start, length));
  EXPECT_EQ(session->getImageCount(), 0);
}

}  // namespace


namespace {

// Bitonal column writes skip zero pixels, which blank tiles already hold.
TEST_F(ComposeTest, BitonalConstructionInColumnOrientations) {
  const Oxel::BitonalModel bitonal;
  // A row of 600 pixels becomes a column in the image, so writing it crosses the tile edge at 512.
  const Size size{600, 40};
  for (int code : {4, 5, 6, 7}) {
    SCOPED_TRACE(code);
    TiledImage image;
    image.construct(new PatternSource(bitonal, size, [](int x, int y) { return patternOf(DataType1Bit, x, y); }),
                    code, TileSize512);
    const Size footprint = Oxel::orientedSize(code, size);
    const auto back = readAll(image.readOriented(footprint, Offset{0, 0}, code));
    ASSERT_EQ(back.size(), 40u);
    int wrong = 0;
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c) wrong += pixelAt(back[r].data(), c, DataType1Bit) != patternOf(DataType1Bit, c, r);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
