// Rendering through an image pipe: BMP files rendered to windows, scales and
// formats against pixels Pillow decoded, the colouring of bitonal images,
// placement in the host's buffer, turned renders, the first-render cache and
// the checks of a request.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "core/filters/RowListProvider.h"
#include "core/session/SessionFixture.h"
#include "data/render/RenderReference.inc"
#include "facade/OxelImagePipe.h"
#include "facade/PipeRendering.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/RgbModel.h"
#include "platform/OutsideTools.h"
#include "platform/TestPaths.h"

namespace {

// Pi / 2 in radians, as near as a double gets. Its cosine comes out around 6e-17 rather than zero,
// so the turned tests, which compare whole pixels, also require that this residue moves nothing.
constexpr double kQuarterTurn = 1.5707963267948966;
// 205 is none of the channel values that the transparency and placement tests paint, so a pixel of
// four such bytes there can only be one the render skipped.
constexpr std::uint8_t kUntouched = 0xCD;

std::string dataDir() {
  return OutsideTools::fixtureDir("render");
}

// A request for the whole raster of width x height at the frame's size.
RenderParameters request(int frameWidth, int frameHeight, int width, int height, int format) {
  // Fields not set here keep the defaults of RenderParameters; a test changes origin, angle,
  // quality or buffer fields on the returned value before rendering.
  RenderParameters p;
  p.width = width;
  p.height = height;
  p.format = format;
  // The request only points at the frame, so the two ints must outlive this function. Each call on
  // the same thread overwrites them: a request kept from an earlier call then sees the newer frame
  // size, so use one up before making the next.
  static thread_local int frame[2];
  frame[0] = frameWidth;
  frame[1] = frameHeight;
  p.frameSize = frame;
  return p;
}

// The host's buffer of one render, prefilled so that untouched bytes show.
struct Rendered {
  HRESULT result = E_FAIL;
  // Bytes from one row to the next, padding included; set by renderInto.
  int stride = 0;
  std::vector<std::uint8_t> bytes;

  // Per pixel as the reference lists it: format 0 the bit, 1 and 2 the
  // byte, 3 and 4 the four bytes.
  std::vector<int> pixels(int format, int width, int height) const {
    // Walks the buffer from its top left corner and steps by the stride, so the padding at the row
    // ends never reaches the list. Placement offsets are not taken into account.
    std::vector<int> out;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit of a byte: x = 10 reads byte 1 shifted right by 5.
        // The shift binds tighter than the mask, so no parentheses are needed.
        if (format == 0)
          out.push_back(row[x / 8] >> (7 - x % 8) & 1);
        else if (format <= 2)
          out.push_back(row[x]);
        else
          out.insert(out.end(), row + 4 * x, row + 4 * x + 4);
      }
    }
    return out;
  }
  // Holds for the four-byte formats 3 and 4 only. The coordinates are those of the buffer, not of
  // the raster, and are not checked against its size.
  const std::uint8_t* pixel(int x, int y) const {
    return bytes.data() + static_cast<std::size_t>(y) * stride + 4 * x;
  }
};

// Allocates a buffer that fits the request, renders into it and hands both back. The request is
// taken by value, so the bits pointer set below never reaches the caller's copy and one request
// can serve several renders, each with a freshly filled buffer.
Rendered renderInto(ImagePipe& pipe, RenderParameters p) {
  Rendered out;
  // Used only to size the allocation. The pipe is given the request as the test wrote it, so it
  // has to work out an unset buffer size by itself.
  const RenderParameters sized = PipeRendering::withBufferSize(p);
  const bool rgba = p.format == 3 || p.format == 4;
  const int rows = rgba ? sized.bufferHeight : p.height;
  // Rows are padded to a multiple of 8 bytes. A width of 13 gives 2 bytes and a stride of 8 in
  // format 0, and a stride of 16 in formats 1 and 2; a buffer width of 5 in formats 3 and 4 gives
  // 20 bytes and a stride of 24. The pipe must use the same rule, since the stride is not passed
  // to it.
  if (p.format == 0)
    out.stride = (((p.width + 7) / 8) + 7) / 8 * 8;
  else if (p.format <= 2)
    out.stride = (p.width + 7) / 8 * 8;
  else
    out.stride = (4 * sized.bufferWidth + 7) / 8 * 8;
  // At least one row is counted, so that a zero or negative height neither leaves the buffer empty
  // nor turns into a huge unsigned size.
  out.bytes.assign(static_cast<std::size_t>(out.stride) * std::max(rows, 1), kUntouched);
  void* buffer = out.bytes.data();
  // The request takes the address of the pointer, not the pointer itself. The local variable only
  // has to last until render returns.
  p.bits = &buffer;
  out.result = pipe.render(p);
  return out;
}

// Looks at every byte, padding included.
bool untouched(const Rendered& r) {
  for (std::uint8_t b : r.bytes)
    if (b != kUntouched) return false;
  return true;
}

// Builds pipes in two ways, from a BMP fixture through the codec member or from pixel rows in
// memory. The pipes are locals of the test bodies, so they are gone before the fixture and its
// codec are destroyed.
class PipeRenderTest : public SessionTest {
 protected:
  std::unique_ptr<OxelImagePipe> pipeOf(const std::string& file, bool transparent = false) {
    // The descriptor lives only for this call, while the codec it points to is a member and lasts
    // as long as the test. The Image is passed on as a raw pointer that no test deletes.
    Oxel::FileReadDescriptor descriptor(widePath(dataDir() + "/" + file), &codec);
    return std::make_unique<OxelImagePipe>(
        std::u16string(), new Oxel::Image(descriptor, kAutomaticTileSize), transparent);
  }

  // A pipe over 32-bit RGBA rows of one pixel value per entry.
  static std::unique_ptr<OxelImagePipe> rgbaPipe(const std::vector<std::vector<RgbaColor>>& grid,
                                                 bool transparent) {
    // The grid needs at least one row, because the width is read from the first, and all rows
    // should be equally long.
    std::vector<OxelTest::RowListProvider::Row> rows;
    for (const auto& line : grid) {
      OxelTest::RowListProvider::Row bytes;
      // Each colour is split by shifts, lowest byte of the value first, so the row layout does not
      // depend on the byte order of the machine.
      for (RgbaColor c : line)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(c.value >> 8 * i));
      rows.push_back(bytes);
    }
    Oxel::RgbModel rgba(32);
    auto* image = new Oxel::Image(
        new OxelTest::RowListProvider(rgba, static_cast<int>(grid[0].size()), rows),
        kAutomaticTileSize);
    return std::make_unique<OxelImagePipe>(std::u16string(), image, transparent);
  }

  // The ink grid of a bitonal fixture, from its format-0 reference.
  static std::vector<int> inkOf(const std::string& file) {
    // The first format 0 case of the file wins. Callers index the result as 13 x 6, row by row, so
    // that case has to show the whole image at its own size.
    for (const auto& c : RenderReference::kCases)
      if (c.file == file && c.format == 0) return c.pixels;
    // A file without a format 0 case gives an empty grid, which must not be indexed.
    return {};
  }

  // Descriptors hold its address, so it has to outlive the reading of every image opened through
  // pipeOf.
  BmpFormatCodec codec;
};

TEST_F(PipeRenderTest, RendersMatchPillowsDecodingAndTheNearestNeighbourRule) {
  for (const auto& c : RenderReference::kCases) {
    SCOPED_TRACE(testing::Message() << c.file << " frame " << c.frameWidth << "x" << c.frameHeight
                                    << " at " << c.originX << "," << c.originY << " raster "
                                    << c.width << "x" << c.height << " quality " << c.quality
                                    << " format " << c.format);
    // A new pipe for each case, so that no image cached at another scale or origin can influence
    // the result.
    auto pipe = pipeOf(c.file);
    RenderParameters p = request(c.frameWidth, c.frameHeight, c.width, c.height, c.format);
    p.originX = c.originX;
    p.originY = c.originY;
    p.quality = c.quality;
    const Rendered r = renderInto(*pipe, p);
    ASSERT_EQ(r.result, S_OK);
    EXPECT_EQ(r.pixels(c.format, c.width, c.height), c.pixels);
    // A second render reads the cached image and gives the same pixels.
    EXPECT_EQ(renderInto(*pipe, p).pixels(c.format, c.width, c.height), c.pixels);
  }
}

// The 32 x 24 frame is twice the size of the 16 x 12 file, so the exchange is checked on scaled
// pixels. Both renders share a pipe, which shows that the cache is not tied to the format it was
// first rendered in.
TEST_F(PipeRenderTest, FormatFourIsFormatThreeWithRedAndBlueExchanged) {
  auto pipe = pipeOf("rgb24_16x12.bmp");
  const Rendered three = renderInto(*pipe, request(32, 24, 32, 24, 3));
  const Rendered four = renderInto(*pipe, request(32, 24, 32, 24, 4));
  ASSERT_EQ(three.result, S_OK);
  ASSERT_EQ(four.result, S_OK);
  std::vector<int> swapped = three.pixels(3, 32, 24);
  // Steps over whole pixels of four entries and exchanges the first and third; green and alpha
  // stay where they are.
  for (std::size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
  EXPECT_EQ(four.pixels(4, 32, 24), swapped);
}

// Colour 0 is the background and takes the 0 bits of the reference, colour 1 is the foreground and
// takes the 1 bits. The same expectation holds for both files.
TEST_F(PipeRenderTest, BitonalImagesTakeThePipesColours) {
  const unsigned char paper[4] = {255, 255, 0, 255};
  const unsigned char ink[4] = {0, 0, 128, 255};
  for (const char* file : {"bw_white_first_13x6.bmp", "bw_black_first_13x6.bmp"}) {
    SCOPED_TRACE(file);
    const std::vector<int> bits = inkOf(file);
    auto pipe = pipeOf(file);
    ASSERT_EQ(pipe->setColor(0, paper), S_OK);
    ASSERT_EQ(pipe->setColor(1, ink), S_OK);
    // Both formats are rendered from one pipe, so the colours must survive from one render to the
    // next.
    for (int format : {3, 4}) {
      SCOPED_TRACE(format);
      const Rendered r = renderInto(*pipe, request(13, 6, 13, 6, format));
      ASSERT_EQ(r.result, S_OK);
      std::vector<int> expected;
      for (int bit : bits) {
        // The same two colours serve both formats; only the order in which the channels are
        // written differs, and alpha is 255 in each.
        const unsigned char* c = bit ? ink : paper;
        if (format == 3)
          expected.insert(expected.end(), {c[0], c[1], c[2], 255});
        else
          expected.insert(expected.end(), {c[2], c[1], c[0], 255});
      }
      EXPECT_EQ(r.pixels(format, 13, 6), expected);
    }
    // Gray is inverted only for a black foreground: this ink is white.
    const Rendered gray = renderInto(*pipe, request(13, 6, 13, 6, 1));
    ASSERT_EQ(gray.result, S_OK);
    std::vector<int> levels;
    for (int bit : bits) levels.push_back(bit ? 255 : 0);
    EXPECT_EQ(gray.pixels(1, 13, 6), levels);
  }
}

TEST_F(PipeRenderTest, TransparentBitonalPaperKeepsTheBuffer) {
  auto pipe = pipeOf("bw_white_first_13x6.bmp");
  // Alpha 0 in the background is what makes the pipe transparent. The foreground is never set
  // here, so the ink below is the pipe's initial black.
  const unsigned char clearPaper[4] = {10, 20, 30, 0};
  ASSERT_EQ(pipe->setColor(0, clearPaper), S_OK);
  ASSERT_TRUE(pipe->isTransparent());
  const std::vector<int> bits = inkOf("bw_white_first_13x6.bmp");
  RenderParameters p = request(13, 6, 13, 6, 3);
  const Rendered kept = renderInto(*pipe, p);
  ASSERT_EQ(kept.result, S_OK);
  // The same request again, now into a new buffer: paper pixels that kept the prefill before must
  // now carry the background with its alpha of 0.
  p.clearBackground = 1;
  const Rendered cleared = renderInto(*pipe, p);
  ASSERT_EQ(cleared.result, S_OK);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const std::vector<int> ink = {0, 0, 0, 255};
      const std::vector<int> left = {kUntouched, kUntouched, kUntouched, kUntouched};
      const std::vector<int> paper = {10, 20, 30, 0};
      // Row by row over a width of 13, so pixel (2, 1) is entry 15.
      const bool isInk = bits[static_cast<std::size_t>(y * 13 + x)] != 0;
      EXPECT_EQ(std::vector<int>(kept.pixel(x, y), kept.pixel(x, y) + 4), isInk ? ink : left);
      EXPECT_EQ(std::vector<int>(cleared.pixel(x, y), cleared.pixel(x, y) + 4),
                isInk ? ink : paper);
    }
}

// A 2 x 2 checkerboard is placed in a 5 x 4 buffer. Pixels outside it keep the prefill unless the
// pipe is transparent and clearing is asked for; either condition alone changes nothing.
TEST_F(PipeRenderTest, FormatsThreeAndFourPlaceTheRasterInTheBuffer) {
  const RgbaColor a(1, 2, 3, 255);
  const RgbaColor b(4, 5, 6, 255);
  struct Case {
    int format;
    int offsetX, offsetY;
    bool transparent;
    bool clearBackground;
  };
  // Offset (3, 2) puts the raster exactly in the bottom right corner, since 3 + 2 = 5 and 2 + 2 =
  // 4. Offset -1 leaves only the second source column, shown at x = 0.
  const Case cases[] = {
      {3, 1, 1, false, false}, {3, 3, 2, false, true},  // opaque pipe: no clearing
      {3, -1, 0, false, false},                          // clipped on the left
      {3, 1, 2, true, true},   {4, 1, 2, true, true},   {4, 2, 0, false, false},
  };
  const unsigned char background[4] = {70, 80, 90, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " at " << c.offsetX << ","
                                    << c.offsetY << (c.transparent ? " transparent" : "")
                                    << (c.clearBackground ? " cleared" : ""));
    auto pipe = rgbaPipe({{a, b}, {b, a}}, false);
    // The pipe is created opaque in every case; setting a background with alpha 0 is what turns it
    // transparent.
    if (c.transparent) {
      ASSERT_EQ(pipe->setColor(0, background), S_OK);
    }
    RenderParameters p = request(2, 2, 2, 2, c.format);
    p.bufferWidth = 5;
    p.bufferHeight = 4;
    p.offsetX = c.offsetX;
    p.offsetY = c.offsetY;
    p.clearBackground = c.clearBackground ? 1 : 0;
    const Rendered r = renderInto(*pipe, p);
    ASSERT_EQ(r.result, S_OK);
    // Five pixels take 20 bytes, padded to 24. A wrong stride would shift every row after the
    // first.
    ASSERT_EQ(r.stride, 24);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // Back from buffer to source: with offset (3, 2), buffer pixel (4, 3) is source (1, 1),
        // whose even sum selects colour a.
        const int sx = x - c.offsetX;
        const int sy = y - c.offsetY;
        std::vector<int> want(4, kUntouched);
        if (sx >= 0 && sx < 2 && sy >= 0 && sy < 2) {
          const RgbaColor s = (sx + sy) % 2 ? b : a;
          want = {s.red(), s.green(), s.blue(), s.alpha()};
        } else if (c.transparent && c.clearBackground) {
          want = {70, 80, 90, 0};
        }
        // The exchange applies to the cleared background as well as to the raster. On untouched
        // pixels it has no effect, since their four bytes are equal.
        if (c.format == 4) std::swap(want[0], want[2]);
        EXPECT_EQ(std::vector<int>(r.pixel(x, y), r.pixel(x, y) + 4), want);
      }
  }
}

TEST_F(PipeRenderTest, TurnedRenderOfAQuarterTurnShowsTheTurnedImage) {
  const RenderReference::Case* own = nullptr;
  // There is no break, so the last match is kept. The comparison below reads it as 16 pixels per
  // row and four values per pixel, so it must be a format 3 case of the unscaled image.
  for (const auto& c : RenderReference::kCases)
    if (std::string(c.file) == "rgb24_16x12.bmp" && c.frameWidth == 16 && c.originX == 0)
      own = &c;
  ASSERT_NE(own, nullptr);
  // Over the 16 x 12 image the scale is W / (|cos| x 16 + |sin| x 12) when the
  // frame's W is the larger side, else H / (|sin| x 16 + |cos| x 12); the
  // image's x axis then points up from (0, 16 x scale), its y axis right.
  struct Case {
    int frame[2];
    int zoom;
  };
  // With a sine of 1, frame 24 x 16 takes the width rule, 24 / 12 = 2, and 8 x 32 the height rule,
  // 32 / 16 = 2. The square frame also falls under the height rule, 16 / 16 = 1; the width rule
  // would give 16 / 12.
  const Case cases[] = {{{16, 16}, 1}, {{24, 16}, 2}, {{8, 32}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame[0] << "x" << c.frame[1]);
    auto pipe = pipeOf("rgb24_16x12.bmp");
    EXPECT_FALSE(pipe->isTransparent());
    // A quarter turn exchanges the sides, so the raster is 12 wide and 16 high before zooming.
    const int width = 12 * c.zoom;
    const int height = 16 * c.zoom;
    RenderParameters p = request(c.frame[0], c.frame[1], width, height, 3);
    // The turned x axis runs upwards from the origin, so the origin has to sit at the bottom edge;
    // at 0 the image would lie above the raster.
    p.originY = height;
    p.angle = kQuarterTurn;
    const Rendered r = renderInto(*pipe, p);
    ASSERT_EQ(r.result, S_OK);
    // The pipe was opaque before the render, so the turn itself made it transparent.
    EXPECT_TRUE(pipe->isTransparent());
    // At zoom 2, output (5, 3) shows image row 2, column 15 - 1 = 14, which is pixel 46 and starts
    // at entry 184 of the reference.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        // Output (x, y) shows image row x / zoom, column 15 - y / zoom.
        const int* want = own->pixels.data() + 4 * ((x / c.zoom) * 16 + (15 - y / c.zoom));
        // Asserts rather than expects, so a misplaced image stops at its first wrong pixel.
        ASSERT_EQ(std::vector<int>(r.pixel(x, y), r.pixel(x, y) + 4),
                  std::vector<int>(want, want + 4));
      }
  }
}

TEST_F(PipeRenderTest, TurnedBitonalImageKeepsThePipesColours) {
  const std::vector<int> bits = inkOf("bw_black_first_13x6.bmp");
  const unsigned char paper[4] = {255, 255, 0, 255};
  const unsigned char ink[4] = {0, 0, 128, 255};
  auto pipe = pipeOf("bw_black_first_13x6.bmp");
  ASSERT_TRUE(pipe->isBitonal());
  // The 13 x 6 image stands 6 wide and 13 high after the turn. The square frame takes the height
  // rule, 13 / 13 = 1, so each output pixel is exactly one image pixel.
  RenderParameters p = request(13, 13, 6, 13, 1);
  p.originY = 13;
  p.angle = kQuarterTurn;
  // Gray with the first (black) foreground: ink black.
  const Rendered gray = renderInto(*pipe, p);
  ASSERT_EQ(gray.result, S_OK);
  // Turning promotes the bitonal image, yet the pipe must still colour it with its own two
  // colours, including ones set only after the promotion.
  EXPECT_FALSE(pipe->isBitonal());
  EXPECT_TRUE(pipe->isTransparent());
  ASSERT_EQ(pipe->setColor(0, paper), S_OK);
  ASSERT_EQ(pipe->setColor(1, ink), S_OK);
  p.format = 3;
  const Rendered colored = renderInto(*pipe, p);
  ASSERT_EQ(colored.result, S_OK);
  p.format = 2;  // the cached image is no longer bitonal
  EXPECT_EQ(renderInto(*pipe, p).result, E_FAIL);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // Output (2, 0) shows image row 2, column 12, which is entry 38.
      const bool isInk = bits[static_cast<std::size_t>(x * 13 + (12 - y))] != 0;
      EXPECT_EQ(gray.bytes[static_cast<std::size_t>(y) * gray.stride + x], isInk ? 0 : 255);
      const unsigned char* want = isInk ? ink : paper;
      const std::uint8_t* got = colored.pixel(x, y);
      // The colour ramp ends one level short of the foreground.
      for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(got[i] - want[i]), 1) << i;
      EXPECT_EQ(got[3], 255);
    }
}

// Holes in a transparent image are filled with the background when the cache is built, so a new
// background needs a new cache. The test reads the cached fill by making the pipe opaque
// afterwards.
TEST_F(PipeRenderTest, BackgroundChangeOnATransparentRgbPipeRebuildsTheCache) {
  const RgbaColor opaque(200, 100, 50, 255);
  const RgbaColor hole(9, 9, 9, 0);
  const unsigned char first[4] = {10, 20, 30, 0};
  const unsigned char second[4] = {40, 50, 60, 0};
  struct Case {
    const char* name;
    bool changeColour;
    // What the cached second pixel must hold: the background in force when the cache was last
    // built, with alpha 0.
    std::vector<int> hole;
  };
  const Case cases[] = {{"same colour", false, {10, 20, 30, 0}},
                        {"new colour", true, {40, 50, 60, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pipe = rgbaPipe({{opaque, hole}}, true);
    ASSERT_EQ(pipe->setColor(0, first), S_OK);
    ASSERT_EQ(renderInto(*pipe, request(2, 1, 2, 1, 3)).result, S_OK);
    if (c.changeColour) {
      ASSERT_EQ(pipe->setColor(0, second), S_OK);
      // Rendered while the pipe is still transparent, so the cache holds the second colour before
      // the next step makes the pipe opaque.
      ASSERT_EQ(renderInto(*pipe, request(2, 1, 2, 1, 3)).result, S_OK);
    }
    // The same colour made opaque: the pipe is no longer transparent, the
    // cache stays, and the opaque paste shows what the cache holds.
    const unsigned char* now = c.changeColour ? second : first;
    // Only the alpha differs from the current background. If this step rebuilt the cache, the test
    // could no longer tell which colour had been stored.
    const unsigned char opaqueNow[4] = {now[0], now[1], now[2], 255};
    ASSERT_EQ(pipe->setColor(0, opaqueNow), S_OK);
    ASSERT_FALSE(pipe->isTransparent());
    const Rendered r = renderInto(*pipe, request(2, 1, 2, 1, 3));
    ASSERT_EQ(r.result, S_OK);
    EXPECT_EQ(r.pixels(3, 2, 1), (std::vector<int>{200, 100, 50, 255, c.hole[0], c.hole[1],
                                                   c.hole[2], c.hole[3]}));
  }
}

// The first clear colour makes the pipe transparent, and the second changes the background of a
// transparent pipe, the step that calls for a rebuild in the test above. Here the first render has
// already taken over the source, so the cached pixels are the only ones left and must not be
// dropped.
TEST_F(PipeRenderTest, ColourChangeAfterTheSourceMovedIntoTheCacheKeepsIt) {
  auto pipe = rgbaPipe({{RgbaColor(1, 2, 3, 255), RgbaColor(4, 5, 6, 255)}}, false);
  ASSERT_EQ(renderInto(*pipe, request(2, 1, 2, 1, 3)).result, S_OK);
  const unsigned char clear1[4] = {1, 1, 1, 0};
  const unsigned char clear2[4] = {2, 2, 2, 0};
  ASSERT_EQ(pipe->setColor(0, clear1), S_OK);
  ASSERT_EQ(pipe->setColor(0, clear2), S_OK);
  const Rendered r = renderInto(*pipe, request(2, 1, 2, 1, 3));
  ASSERT_EQ(r.result, S_OK);
  EXPECT_EQ(r.pixels(3, 2, 1), (std::vector<int>{1, 2, 3, 255, 4, 5, 6, 255}));
  // The size must still be known too, although the source is no longer there to ask.
  int size[2] = {};
  pipe->getSize(size);
  EXPECT_EQ(size[0], 2);
  EXPECT_EQ(size[1], 1);
}

TEST_F(PipeRenderTest, BadRequestsAreRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything; that is why zeroSide
    // is static.
    void (*change)(RenderParameters&);
  };
  static int zeroSide[2] = {0, 6};
  // The large sizes aim at overflow: 2^20 x 2^12 is 2^32 pixels, and 0x20000000 pixels of four
  // bytes make a row of 2^31 bytes, one more than a 32-bit int holds. Setting only the buffer
  // width leaves the height at its default, which gives the one-sided case.
  const Case cases[] = {
      {"format 5", [](RenderParameters& p) { p.format = 5; }},
      {"format -1", [](RenderParameters& p) { p.format = -1; }},
      {"no frame", [](RenderParameters& p) { p.frameSize = nullptr; }},
      {"frame side 0", [](RenderParameters& p) { p.frameSize = zeroSide; }},
      {"width 0", [](RenderParameters& p) { p.width = 0; }},
      {"height -3", [](RenderParameters& p) { p.height = -3; }},
      {"angle NaN", [](RenderParameters& p) { p.angle = std::numeric_limits<double>::quiet_NaN(); }},
      {"angle infinite", [](RenderParameters& p) { p.angle = std::numeric_limits<double>::infinity(); }},
      {"one buffer side 0", [](RenderParameters& p) { p.bufferWidth = 13; }},
      {"buffer side negative", [](RenderParameters& p) { p.bufferWidth = -2; p.bufferHeight = 6; }},
      {"buffer too large", [](RenderParameters& p) { p.bufferWidth = 1 << 20; p.bufferHeight = 1 << 12; }},
      {"stride too large", [](RenderParameters& p) { p.bufferWidth = 0x20000000; p.bufferHeight = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pipe = pipeOf("bw_white_first_13x6.bmp");
    RenderParameters p = request(13, 6, 13, 6, 3);
    p.angle = 0.5;  // would promote the image and make the pipe transparent
    c.change(p);
    // A real render of 13 x 6 pixels needs 6 rows of 56 bytes, 336 in all. These 64 serve only to
    // show that a refused request writes nothing.
    std::vector<std::uint8_t> buffer(64, kUntouched);
    void* bits = buffer.data();
    p.bits = &bits;
    EXPECT_EQ(pipe->render(p), E_INVALIDARG);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, kUntouched));
    EXPECT_TRUE(pipe->isBitonal());
    EXPECT_FALSE(pipe->isTransparent());
  }
  // Called directly, because renderInto always supplies a buffer.
  auto pipe = pipeOf("bw_white_first_13x6.bmp");
  RenderParameters p = request(13, 6, 13, 6, 3);
  EXPECT_EQ(pipe->render(p), E_INVALIDARG);  // no bits
  void* none = nullptr;
  p.bits = &none;
  EXPECT_EQ(pipe->render(p), E_INVALIDARG);  // no buffer
}

// The request is valid in itself and only the image does not suit it, hence E_FAIL and not
// E_INVALIDARG.
TEST_F(PipeRenderTest, FormatTwoNeedsABitonalImage) {
  auto pipe = pipeOf("rgb24_16x12.bmp");
  const Rendered r = renderInto(*pipe, request(16, 12, 16, 12, 2));
  EXPECT_EQ(r.result, E_FAIL);
  EXPECT_TRUE(untouched(r));
}

TEST_F(PipeRenderTest, AFrameThatShowsNothingIsAFailure) {
  auto pipe = pipeOf("rgb24_16x12.bmp");
  RenderParameters p = request(16, 12, 16, 12, 3);
  // The raster is only 16 pixels wide, so nothing of the image reaches it. The request still
  // passes the argument checks and fails later, when there is nothing to paste.
  p.originX = 1000;  // the image lies outside the raster
  const Rendered r = renderInto(*pipe, p);
  EXPECT_EQ(r.result, E_FAIL);
}

}  // namespace

namespace {

class PipeRenderPlainDataTest : public SessionTest {};

TEST_F(PipeRenderPlainDataTest, ImagesWithoutColoursKeepTheirModelAndFailToPaste) {
  // 16-bit samples can be had neither as RGBA nor as gray: the turned render
  // keeps the cached image, and each render answers E_FAIL, not an exception.
  const Oxel::DataModel samples(SampleFormatUnsigned, DataType16Bit, 16);
  // Three rows of 8 bytes, which is four samples of two bytes each.
  std::vector<OxelTest::RowListProvider::Row> rows(3, OxelTest::RowListProvider::Row(8, 0x40));
  auto* image =
      new Oxel::Image(new OxelTest::RowListProvider(samples, 4, rows), kAutomaticTileSize);
  OxelImagePipe pipe(std::u16string(), image, false);
  // The turned render comes first, so the plain one also shows that the failed turn left the pipe
  // usable. The size must stay 4 x 3 after both.
  for (double angle : {kQuarterTurn, 0.0}) {
    SCOPED_TRACE(angle);
    RenderParameters p = request(4, 3, 4, 3, 1);
    p.angle = angle;
    EXPECT_EQ(renderInto(pipe, p).result, E_FAIL);
    int size[2] = {};
    pipe.getSize(size);
    EXPECT_EQ(size[0], 4);
    EXPECT_EQ(size[1], 3);
  }
}

}  // namespace
