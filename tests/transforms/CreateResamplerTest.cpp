/*
 * Pins down which filters createResampler stacks for a given input, target size, kernel and mode,
 * and what pixels the stack delivers. The route test walks a finished chain from its output end to
 * the input and compares class names and sizes, without pulling rows. The later tests do pull
 * rows: first through a Scale on its own, then through whole chains compared with stored reference
 * images, and last through a file descriptor whose scaled reads must give the same pixels as fast
 * mode. The routes explain the pixel tests, since they show when fast mode falls back to a plain
 * Scale.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/TestCodec.h"
#include "core/converters/ModelConverter.h"
#include "core/filters/RowListProvider.h"
#include "data/resample/ResampleReference.inc"
#include "oxel/ColorModels.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileReadDescriptorRep.h"
#include "transforms/CreateResampler.h"
#include "transforms/Scale.h"
#include "transforms/ResampleFilters.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;
namespace Ref = ResampleReference;

// The chain from the top down to the input, one "Class WxH" per link.
std::vector<std::string> describe(RowProviderInterface* rows) {
  std::vector<std::string> links;
  // Starts at the filter that delivers the final rows, so the last pass comes first in the list
  // and the input last.
  for (RowProviderInterface* p = rows; p;) {
    std::string name = "other";
    if (dynamic_cast<RowListProvider*>(p)) name = "input";
    else if (dynamic_cast<Scale*>(p)) name = "Scale";
    else if (dynamic_cast<BitonalXResampler*>(p)) name = "BitonalX";
    else if (dynamic_cast<GrayXResampler*>(p)) name = "GrayX";
    else if (dynamic_cast<Data16XResampler*>(p)) name = "Data16X";
    else if (dynamic_cast<Float32XResampler*>(p)) name = "Float32X";
    else if (auto* rgb = dynamic_cast<RgbXResampler*>(p)) name = rgb->hasAlphaHandling() ? "RgbXa" : "RgbX";
    else if (dynamic_cast<GrayYResampler*>(p)) name = "GrayY";
    else if (dynamic_cast<Data16YResampler*>(p)) name = "Data16Y";
    else if (dynamic_cast<Float32YResampler*>(p)) name = "Float32Y";
    else if (auto* rgb = dynamic_cast<RgbYResampler*>(p)) name = rgb->hasAlphaHandling() ? "RgbYa" : "RgbY";
    else if (dynamic_cast<ModelConverter*>(p)) name = "Convert";
    // The size is the link's output size, so neighbouring links show which axis a pass changed:
    // "GrayX 50x500" over "Scale 500x500" shrinks the width alone.
    Size size{};
    p->getSize(size);
    links.push_back(name + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
    auto* filter = dynamic_cast<ImageFilter*>(p);
    // Follows the first input only. A link that is no ImageFilter, or has no input, ends the walk.
    p = filter && filter->getInputCount() > 0 ? filter->getInput(0) : nullptr;
  }
  return links;
}

using ModelFactory = std::function<std::unique_ptr<DataModel>()>;

ModelFactory gray() {
  return [] { return std::make_unique<RgbGrayModel>(); };
}

// One call of createResampler and the chain it must return. Sizes are width by height, and kernel
// is cast to ResampleKernel just before the call.
struct RouteCase {
  const char* name;
  ModelFactory model;
  Size input;
  Size target;
  int kernel;
  bool fast;
  bool alphaAware;
  std::vector<std::string> chain;  // empty: null
};

TEST(CreateResampler, BuildsTheChainEachRuleAsksFor) {
  // The two palettes differ in the alpha of entry 0 alone, which decides whether the RGB passes
  // must handle alpha.
  const RgbaColor opaque[2] = {RgbaColor(1, 2, 3, 255), RgbaColor(4, 5, 6, 255)};
  const RgbaColor clear[2] = {RgbaColor(1, 2, 3, 0), RgbaColor(4, 5, 6, 255)};
  // Routes depend on the ratio of target to input on each axis. In fast mode 50 / 1000 = 0.05 is
  // below 0.1, so a Scale halves to 500 first; 80 / 4000 = 0.02 is below 0.025, so it quarters to
  // 1000. 800 / 40 = 20 is above 15, so the passes stop at 400 and a Scale doubles the result. For
  // 150 x 500 from 100 x 100 the width ratio 1.5 is left to a Scale and the height ratio 5 to
  // GrayY, yet GrayX still runs at 150 to 150.
  const std::vector<RouteCase> cases = {
      {"own size", gray(), {30, 20}, {30, 20}, 6, false, false, {"input 30x20"}},
      {"kernel 0", gray(), {30, 20}, {90, 60}, 0, false, false, {"Scale 90x60", "input 30x20"}},
      {"both changes below a tenth", gray(), {100, 100}, {105, 95}, 6, false, false,
       {"Scale 105x95", "input 100x100"}},
      {"a tenth is not below a tenth", gray(), {100, 100}, {110, 100}, 6, false, false,
       {"GrayX 110x100", "input 100x100"}},
      {"small input, small target", gray(), {200, 20}, {50, 1}, 5, false, false,
       {"Scale 50x1", "input 200x20"}},
      {"small input in width, large target", gray(), {10, 2000}, {1000, 1000}, 5, false, false,
       {"GrayX 1000x1000", "GrayY 39x1000", "Scale 39x39", "input 10x2000"}},
      {"small input in height, large target", gray(), {2000, 10}, {1000, 1000}, 5, false, false,
       {"GrayX 1000x1000", "GrayY 21x1000", "Scale 21x21", "input 2000x10"}},
      {"fast between 0.3 and 3 on both axes", gray(), {100, 100}, {150, 60}, 6, true, false,
       {"Scale 150x60", "input 100x100"}},
      {"fast below 0.1 halves first", gray(), {1000, 1000}, {50, 50}, 6, true, false,
       {"GrayY 50x50", "GrayX 50x500", "Scale 500x500", "input 1000x1000"}},
      {"fast below 0.025 quarters first", gray(), {4000, 4000}, {80, 80}, 6, true, false,
       {"GrayY 80x80", "GrayX 80x1000", "Scale 1000x1000", "input 4000x4000"}},
      {"fast above 15 resamples to half, then doubles", gray(), {40, 40}, {800, 800}, 6, true,
       false, {"Scale 800x800", "GrayX 400x400", "GrayY 40x400", "input 40x40"}},
      {"fast: a near axis by nearest neighbour, the other resampled at scale 1 too", gray(),
       {100, 100}, {150, 500}, 6, true, false,
       {"GrayY 150x500", "GrayX 150x100", "Scale 150x100", "input 100x100"}},
      {"only the changed axis gets a pass", gray(), {100, 100}, {100, 300}, 6, false, false,
       {"GrayY 100x300", "input 100x100"}},
      {"shrinking width: X first", gray(), {64, 48}, {29, 21}, 6, false, false,
       {"GrayY 29x21", "GrayX 29x48", "input 64x48"}},
      {"growing width with a height change: Y first", gray(), {20, 15}, {50, 40}, 6, false, false,
       {"GrayX 50x40", "GrayY 20x40", "input 20x15"}},
      {"bitonal: X first whatever the order", [] { return std::make_unique<BitonalModel>(); },
       {20, 15}, {50, 40}, 6, false, false, {"GrayY 50x40", "BitonalX 50x15", "input 20x15"}},
      {"bitonal, height only: gray Y over a converter",
       [] { return std::make_unique<BitonalModel>(); }, {20, 15}, {20, 40}, 6, false, false,
       {"GrayY 20x40", "Convert 20x15", "input 20x15"}},
      {"gray with a transparent level and alpha handling: RGB without it",
       [] {
         // Asking for alpha handling turns this gray input into RGB, but the passes themselves
         // must report no alpha handling, hence "RgbX" and not "RgbXa".
         auto m = std::make_unique<RgbGrayModel>();
         m->setTransparent(0);
         return m;
       },
       {20, 15}, {40, 30}, 6, false, true,
       {"RgbX 40x30", "RgbY 20x30", "Convert 20x15", "input 20x15"}},
      {"gray with a transparent level, no alpha handling",
       [] {
         // The same model as in the case before, but without alpha handling the transparent level
         // has no effect on the route: plain gray passes and no converter.
         auto m = std::make_unique<RgbGrayModel>();
         m->setTransparent(0);
         return m;
       },
       {20, 15}, {40, 30}, 6, false, false, {"GrayX 40x30", "GrayY 20x30", "input 20x15"}},
      {"palette with a transparent entry",
       [&] { return std::make_unique<RgbPaletteModel>(2, clear); }, {60, 40}, {30, 80}, 6, false,
       true, {"RgbYa 30x80", "RgbXa 30x40", "Convert 60x40", "input 60x40"}},
      {"opaque palette connects as 24-bit RGB: no alpha handling",
       [&] { return std::make_unique<RgbPaletteModel>(2, opaque); }, {60, 40}, {30, 80}, 6, false,
       true, {"RgbY 30x80", "RgbX 30x40", "Convert 60x40", "input 60x40"}},
      {"RGB", [] { return std::make_unique<RgbModel>(32); }, {60, 40}, {30, 80}, 6, false, true,
       {"RgbYa 30x80", "RgbXa 30x40", "input 60x40"}},
      {"plain 8-bit data", [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType8Bit, 8); },
       {60, 40}, {30, 80}, 6, false, false, {"GrayY 30x80", "GrayX 30x40", "input 60x40"}},
      {"plain 16-bit data",
       [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16); },
       {60, 40}, {30, 80}, 6, false, false, {"Data16Y 30x80", "Data16X 30x40", "input 60x40"}},
      {"plain float data",
       [] { return std::make_unique<DataModel>(SampleFormatFloat, DataType32Bit, 32); },
       {60, 40}, {30, 80}, 6, false, false, {"Float32Y 30x80", "Float32X 30x40", "input 60x40"}},
      {"signed 16-bit data: none",
       [] { return std::make_unique<DataModel>(SampleFormatSigned, DataType16Bit, 16); },
       {60, 40}, {30, 80}, 6, false, false, {}},
      {"64-bit data: none",
       [] { return std::make_unique<DataModel>(SampleFormatFloat, DataType64Bit, 64); },
       {60, 40}, {30, 80}, 6, false, false, {}},
      {"16-bit RGB: none", [] { return std::make_unique<RgbModel5b>(PixelTypeRgb, PackedLayout555); }, {60, 40}, {30, 80}, 6,
       false, false, {}},
      {"a side below 1: none", gray(), {20, 15}, {0, 30}, 6, false, false, {}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the chain so that it is destroyed after it, because the input still writes
    // to this counter when the chain frees it.
    int deletions = 0;
    // The rows are empty vectors, one for each line of the input. That is enough here, as the
    // chain is built and measured but no row is pulled.
    auto* input = new RowListProvider(*c.model(), c.input.width,
                                      std::vector<RowListProvider::Row>(
                                          static_cast<std::size_t>(c.input.height)));
    // Has to be set before the call, since createResampler deletes the input itself when it finds
    // no route.
    input->deletions = &deletions;
    const int size[2] = {c.target.width, c.target.height};
    std::unique_ptr<RowProviderInterface> chain(
        createResampler(input, size, static_cast<ResampleKernel>(c.kernel), c.fast, c.alphaAware));
    if (c.chain.empty()) {
      EXPECT_EQ(chain, nullptr);
      EXPECT_EQ(deletions, 1);  // nothing is left behind
      continue;
    }
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(describe(chain.get()), c.chain);
    EXPECT_TRUE(chain->isValid());
    // On success the input must still be alive, as the chain goes on reading from it.
    EXPECT_EQ(deletions, 0);
  }
  const int size[2] = {4, 4};
  // A null input gives a null chain instead of a crash.
  EXPECT_EQ(createResampler(nullptr, size, ResampleKernelMitchell, false, false), nullptr);
}

TEST(CreateResampler, NearestStepPicksRowsAndColumnsByTheScalersRules) {
  // Columns trunc(i * 10 / 4 + 0.5) = 0, 3, 5, 8; rows floor((r + 0.5) * 4 / 3) = 0, 2, 3.
  // Bitonal rows are shrunk by OR: output row 1 ORs input rows 1 and 2, and
  // each output bit sees its source bit's neighbours through the triples
  // masks (source bit 5 covers bits 2 to 5).
  struct Case {
    const char* name;
    ModelFactory model;
    std::vector<RowListProvider::Row> rows;
    Bytes expected;  // the first bytes of each output row, back to back
    int bytesPerRow;
  };
  // Builds ten 16-bit pixels, low byte first: the low byte tells row and column, the high byte is
  // a constant 0x80. A step that treated the samples as single bytes would mix the two.
  const auto row16 = [](int base) {
    Bytes r;
    for (int x = 0; x < 10; ++x) {
      r.push_back(static_cast<std::uint8_t>(base + x));
      r.push_back(0x80);
    }
    return r;
  };
  // In the 1-bit case output row 0 comes from source bits 0 and 3. Columns 0 and 3 hit them
  // directly, column 5 sees bit 3 through its mask and column 8 sees nothing, which gives 1110 or
  // 0xE0. In the 16-bit case rows are picked, not merged, so the values from 20 to 29 of input row
  // 1 never appear.
  const std::vector<Case> cases = {
      {"1-bit", [] { return std::make_unique<BitonalModel>(); },
       // Set bits: 0 and 3; all; 5 and 8; 3 and 8.
       {{0x90, 0x00}, {0xFF, 0xC0}, {0x04, 0x80}, {0x10, 0x80}}, {0xE0, 0xF0, 0x70}, 1},
      {"16-bit", [] { return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16); },
       {row16(0), row16(20), row16(40), row16(60)},
       {0, 0x80, 3, 0x80, 5, 0x80, 8, 0x80, 40, 0x80, 43, 0x80, 45, 0x80, 48, 0x80,
        60, 0x80, 63, 0x80, 65, 0x80, 68, 0x80},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    // Scale is built directly here, so these picking rules are tested apart from the choice of
    // route.
    Scale scale(new RowListProvider(*c.model(), 10, c.rows, &reads), Size{4, 3});
    ASSERT_TRUE(scale.isValid());
    Bytes got;
    for (const Bytes& row : pullRows(scale))
      got.insert(got.end(), row.begin(), row.begin() + c.bytesPerRow);
    EXPECT_EQ(got, c.expected);
    // Both cases need input row 3 for their last output row, so all four rows are read exactly
    // once.
    EXPECT_EQ(reads, 4);  // nothing past the last row
  }
}

// The reference tables hold pixels as int, while rows are bytes. Each value must lie within 0 to
// 255 or it would be cut to its low byte.
Bytes bytesOf(const std::vector<int>& values) { return Bytes(values.begin(), values.end()); }

// Cuts a flat pixel list into rows. The list's length must be a multiple of width, because the
// last slice also takes a full width.
std::vector<RowListProvider::Row> rowsOf(const std::vector<int>& pixels, int width) {
  std::vector<RowListProvider::Row> rows;
  for (std::size_t i = 0; i < pixels.size(); i += static_cast<std::size_t>(width))
    rows.emplace_back(pixels.begin() + static_cast<long>(i),
                      pixels.begin() + static_cast<long>(i) + width);
  return rows;
}

// The image's rows, without the padding of each row.
Bytes pixelsOf(RowProviderInterface& rows, int width) {
  // The width is used as a byte count, so this suits rows with one byte per pixel.
  Bytes out;
  for (const Bytes& row : pullRows(rows)) out.insert(out.end(), row.begin(), row.begin() + width);
  return out;
}

TEST(CreateResampler, WholeImagesMatchTheReferenceChain) {
  struct Case {
    const char* name;
    const std::vector<int>& input;
    Size in, out;
    bool fast;
    const std::vector<int>& expected;
  };
  // All ratios here lie between 0.3 and 3, for example 29 / 64 = 0.45 and 50 / 20 = 2.5. That is
  // the range in which the route test expects fast mode to use a single Scale, so each size pair
  // needs two reference images. The first pair shrinks and the second grows, which also covers
  // both orders of the X and Y passes.
  const Case cases[] = {
      {"64x48 to 29x21", Ref::kPattern64x48, {64, 48}, {29, 21}, false, Ref::kPattern64x48To29x21},
      {"64x48 to 29x21, fast", Ref::kPattern64x48, {64, 48}, {29, 21}, true,
       Ref::kPattern64x48To29x21Fast},
      {"20x15 to 50x40", Ref::kPattern20x15, {20, 15}, {50, 40}, false, Ref::kPattern20x15To50x40},
      {"20x15 to 50x40, fast", Ref::kPattern20x15, {20, 15}, {50, 40}, true,
       Ref::kPattern20x15To50x40Fast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int size[2] = {c.out.width, c.out.height};
    std::unique_ptr<RowProviderInterface> chain(
        createResampler(new RowListProvider(RgbGrayModel(), c.in.width, rowsOf(c.input, c.in.width)),
                        size, ResampleKernelMitchell, c.fast, false));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pixelsOf(*chain, c.out.width), bytesOf(c.expected));
  }
}

// Scaled reads of a file's frame go through createResampler in fast mode.
TEST(CreateResampler, ScaledReadsResampleFast) {
  TestCodecs::TestCodec codec;
  struct Case {
    const char16_t* file;
    const std::vector<int>& pixels;
    Size stored;
    double scale;
    Size target;
    const std::vector<int>& expected;
  };
  // The target follows from one factor for both axes, and fractions are dropped: 48 * 29 / 64 =
  // 21.75 gives 21 rows. The small image is 16 rows high here, so that 16 * 2.5 comes to exactly
  // 40.
  const Case cases[] = {
      {u"big.tst", Ref::kPattern64x48, {64, 48}, 29.0 / 64.0, {29, 21},
       Ref::kPattern64x48To29x21Fast},
      {u"small.tst", Ref::kPattern20x16, {20, 16}, 2.5, {50, 40}, Ref::kPattern20x16To50x40Fast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.width);
    TestCodecs::FrameSpec frame;
    frame.width = c.stored.width;
    frame.height = c.stored.height;
    frame.rows = TestCodecs::RowKind::Plain;
    frame.pixels.assign(c.pixels.begin(), c.pixels.end());
    // The codec must know the file before the descriptor below is opened on its path.
    codec.addFile(c.file, {IdentifyResultThisFormat, {frame}});
    FileReadDescriptor descriptor(TestCodecs::pathOf(c.file), &codec);
    // The reference comes from the descriptor's handle, so the descriptor has to stay alive while
    // rep is in use.
    FileReadDescriptorRep& rep = *getHandleImp(descriptor);
    std::unique_ptr<RowProviderInterface> rows(
        rep.createScaledRowProvider(c.scale, ResampleKernelMitchell));
    ASSERT_NE(rows, nullptr);
    Size size{};
    EXPECT_EQ(rows->getSize(size), c.target);
    // No fast flag is passed in this call. Matching the fast reference image is what shows that
    // the read chose that mode.
    EXPECT_EQ(pixelsOf(*rows, c.target.width), bytesOf(c.expected));
  }
}

}  // namespace
