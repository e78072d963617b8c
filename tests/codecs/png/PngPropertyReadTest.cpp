// Reading the ancillary chunks as properties: each chunk's mapping (a
// table), the order of a frame's property set, and the queries by kind
// and by name.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/PngDecoder.h"
#include "codecs/png/PngFormatCodec.h"
#include "codecs/png/PngProperties.h"
#include "codecs/png/PngTestSupport.h"
#include "core/base/StringBufferText.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "platform/TestPaths.h"

namespace {

// Opens a fixture by its base name and holds the codec, the file and its frame 0 together. Members
// are destroyed in reverse order of declaration, so the frame goes before the file and the file
// before the codec; keep the declarations in this order. Properties that a test takes from the
// frame are declared after the Opened object and so are gone before it.
struct Opened {
  PngFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame;
  explicit Opened(const std::string& name) {
    file.reset(codec.openReadFileNoResolver(widePath(PngTest::fixture(name + ".png"))));
    frame.reset(file->openFrame(0));
  }
};

// Asks the frame for one property by kind and hands it to the caller as T. The result is null both
// when the frame has no such property and when the property it returns is of another class, so a
// null check in a test covers both cases.
template <class T>
std::unique_ptr<T> propertyOfKind(Oxel::ReadImageFileFrameInterface& frame, int kind) {
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(frame.getProperty(kind));
  auto* typed = dynamic_cast<T*>(p.get());
  // Ownership passes to the returned pointer only when the cast succeeds. Without the release the
  // object would be deleted twice; on a failed cast p keeps it and frees it here.
  if (typed) p.release();
  return std::unique_ptr<T>(typed);
}

// The frame's property set, as clones.
std::vector<std::unique_ptr<Oxel::FormatCodecPropertyInterface>> propertiesOf(
    Oxel::ReadImageFileFrameInterface& frame) {
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame.getProperties());
  std::vector<std::unique_ptr<Oxel::FormatCodecPropertyInterface>> out;
  // The current item is cloned before releaseCurrent gives it back, so the vector owns its
  // properties and stays usable after the iterator is destroyed. The order of the vector is the
  // order of the iteration, which the set-order checks depend on.
  for (set->reset(); !set->isDone(); set->next()) {
    out.emplace_back(set->getCurrent()->clone());
    set->releaseCurrent();
  }
  return out;
}

// Returns the first property of type T in set order, or null. The pointer is borrowed from the
// vector, so the vector must stay alive for as long as the result is used.
template <class T>
const T* first(const std::vector<std::unique_ptr<Oxel::FormatCodecPropertyInterface>>& set) {
  for (const auto& p : set)
    if (auto* t = dynamic_cast<const T*>(p.get())) return t;
  return nullptr;
}

std::u16string textOf(const PngText& text) {
  Oxel::StringBuffer value;
  text.getValue(value);
  // The text is copied into a string of its own because value is local and ends with this
  // function.
  return std::u16string(Oxel::wideText(value));
}

std::vector<std::uint8_t> grayTable(const Oxel::FormatCodecTransparency& t) {
  std::vector<std::uint8_t> table(256);
  // EXPECT is used because ASSERT needs a function returning void. A failed call is recorded, and
  // the table is still returned for the caller to compare.
  EXPECT_TRUE(t.getGrayAlpha(table.data()));
  return table;
}

// A table of 255s with one entry 0.
std::vector<std::uint8_t> oneTransparent(int level) {
  std::vector<std::uint8_t> table(256, 255);
  table[static_cast<std::size_t>(level)] = 0;
  return table;
}

// Returns the background colour as a word and its pixel type through tag. When the frame has no
// colour property the failure is recorded, 0 is returned and tag is left as the caller had it.
std::uint32_t backgroundWord(Oxel::ReadImageFileFrameInterface& frame, PixelType& tag) {
  auto background = propertyOfKind<Oxel::FormatCodecColorProperty>(frame, PropertyKindColor);
  EXPECT_NE(background, nullptr);
  if (!background) return 0;
  EXPECT_EQ(background->getColorRole(), ColorRoleBackground);
  tag = background->getColor().tag;
  return background->getColor().getWord32();
}

// One fixture and the checks to run on its frame. The fixture string serves both as the base name
// of the file and as the suffix of the test name, so it must be unique in the table and hold only
// letters, digits and underscores. The check returns void, which lets its body use ASSERT macros.
struct ReadCase {
  const char* fixture;
  std::function<void(Oxel::ReadImageFileFrameInterface&)> check;
};

const ReadCase kReadCases[] = {
    {"np_gray8_trns",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(t->getType(), TransparencyGrayAlpha);
       // The expected level is read from the file's own tRNS chunk and not written here as a
       // constant. For grey images the chunk holds one two-byte sample, high byte first, so
       // data[1] is the whole level at 8 bits.
       const auto chunks = PngTest::chunksOf(PngTest::readBytes(PngTest::fixture("np_gray8_trns.png")));
       const PngTest::Chunk* trns = PngTest::findChunk(chunks, "tRNS");
       ASSERT_NE(trns, nullptr);
       EXPECT_EQ(grayTable(*t), oneTransparent(trns->data[1]));
     }},
    // 2- and 4-bit grey samples are scaled as the rows are; 1-bit ones inverted.
    {"own_gray2_trns_bkgd",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       // A 2-bit sample is scaled by 255 / 3 = 85, so the transparent entry 85 stands for sample 1
       // and the background 170 below for sample 2.
       EXPECT_EQ(grayTable(*t), oneTransparent(85));
       PixelType tag;
       EXPECT_EQ(backgroundWord(frame, tag), 170u);
       EXPECT_EQ(tag, PixelTypeGray);
     }},
    {"own_gray4_trns",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       // A 4-bit sample is scaled by 255 / 15 = 17, so entry 85 stands for sample 5.
       EXPECT_EQ(grayTable(*t), oneTransparent(85));
     }},
    {"own_gray1_trns_bkgd",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(grayTable(*t), oneTransparent(1));  // sample 0 is black: bitonal 1
       PixelType tag;
       EXPECT_EQ(backgroundWord(frame, tag), 0u);  // sample 1 is white: bitonal 0
       EXPECT_EQ(tag, PixelTypeBitonal);
     }},
    {"np_rgb8_trns",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(t->getType(), TransparencyKeys);
       std::uint8_t key[3] = {};
       ASSERT_TRUE(t->getKeys24(key));
       EXPECT_EQ(std::vector<int>(key, key + 3), (std::vector<int>{233, 162, 91}));
     }},
    {"own_rgb16_trns",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       std::uint8_t key[3] = {};
       ASSERT_TRUE(t->getKeys24(key));
       // 16-bit samples are reduced to their high byte, not rounded: 741, 926 and 1111 give 2, 3
       // and 4.
       EXPECT_EQ(std::vector<int>(key, key + 3), (std::vector<int>{741 >> 8, 926 >> 8, 1111 >> 8}));
       PixelType tag;
       EXPECT_EQ(backgroundWord(frame, tag), 0x9A5612u);
       EXPECT_EQ(tag, PixelTypeRgb);
     }},
    {"pil_pal8_trns",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(t->getType(), TransparencyPaletteAlpha);
       // The table starts as zeros, so each 255 expected below must have been written by
       // getPaletteAlpha. Entries with no alpha of their own are opaque, up to the full 256.
       std::vector<std::uint8_t> table(256);
       ASSERT_TRUE(t->getPaletteAlpha(table.data()));
       std::vector<std::uint8_t> want(256, 255);
       want[0] = 0;
       want[1] = 128;
       want[3] = 7;
       EXPECT_EQ(table, want);
     }},
    {"im_rgba8",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto t = propertyOfKind<Oxel::FormatCodecTransparency>(frame, PropertyKindTransparency);
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(t->getType(), TransparencyAlphaChannel);
     }},
    {"np_gray8",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       // Each of these kinds must be absent from a plain grey file. The unique_ptr frees a
       // property that turns up against expectation, and the streamed kind tells which one it was.
       for (int kind : {PropertyKindTransparency, PropertyKindDensity, PropertyKindColor, PropertyKindCorrelation,
                        PropertyKindCompression})
         EXPECT_EQ(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame.getProperty(kind)), nullptr) << kind;
     }},
    // pHYs 3780 per metre; sCAL, oFFs, sBIT, gAMA and texts of the chunk writer.
    {"own_gray8_chunks",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto density = propertyOfKind<Oxel::FormatCodecDensity>(frame, PropertyKindDensity);
       ASSERT_NE(density, nullptr);
       double x = 0, y = 0;
       // Starts at a value that is not expected, so a getUnit that wrote nothing would show.
       int unit = -1;
       density->getDensity(x, y);
       density->getUnit(unit);
       // 3780 per metre divided by 100 is 37.8 per centimetre.
       EXPECT_DOUBLE_EQ(x, 37.8);
       EXPECT_DOUBLE_EQ(y, 37.8);
       EXPECT_EQ(unit, DensityUnitCentimetre);
       // The pointers taken with first() below point into this vector, so it has to outlive them.
       const auto set = propertiesOf(frame);
       const PngGamma* gamma = first<PngGamma>(set);
       ASSERT_NE(gamma, nullptr);
       double g = 0;
       gamma->getValue(g);
       EXPECT_DOUBLE_EQ(g, 0.5);
       const PngScale* scale = first<PngScale>(set);
       ASSERT_NE(scale, nullptr);
       double w = 0, h = 0;
       scale->get(w, h, unit);
       EXPECT_EQ(unit, 1);
       EXPECT_DOUBLE_EQ(w, 0.5);
       EXPECT_DOUBLE_EQ(h, 0.25);
       const PngPageOffset* offset = first<PngPageOffset>(set);
       ASSERT_NE(offset, nullptr);
       int ox = 0, oy = 0;
       offset->get(ox, oy, unit);
       EXPECT_EQ(ox, 10);
       EXPECT_EQ(oy, 20);
       EXPECT_EQ(unit, 1);
       const PngGraySignificantBits* bits = first<PngGraySignificantBits>(set);
       ASSERT_NE(bits, nullptr);
       EXPECT_EQ(bits->getValue(), 5);
       // Known keywords choose the type, others become titles; iTXt is skipped.
       std::vector<std::pair<int, std::u16string>> texts;
       // Type and text are collected in set order, so the comparison also fixes the order of the
       // texts.
       for (const auto& p : set)
         if (auto* t = dynamic_cast<const PngText*>(p.get())) texts.emplace_back(t->getTextType(), textOf(*t));
       // The numbers index the keyword table checked in KeywordTableAndIds: 7 is Warning, 0 is
       // Title and 9 is Comment.
       const std::vector<std::pair<int, std::u16string>> want = {
           {7, u"caf\u00e9 hot"}, {0, u"vanilla"}, {9, u"zipped words"}};
       EXPECT_EQ(texts, want);
       // Set order: gamma, density, scale, page offset, significant bits, texts.
       ASSERT_EQ(set.size(), 8u);
       EXPECT_NE(dynamic_cast<const PngGamma*>(set[0].get()), nullptr);
       EXPECT_NE(dynamic_cast<const PngDensity*>(set[1].get()), nullptr);
       EXPECT_NE(dynamic_cast<const PngScale*>(set[2].get()), nullptr);
       EXPECT_NE(dynamic_cast<const PngPageOffset*>(set[3].get()), nullptr);
       EXPECT_NE(dynamic_cast<const PngGraySignificantBits*>(set[4].get()), nullptr);
     }},
    {"np_pal4_hist",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       // Not in the frame's set: asked for by name.
       const auto set = propertiesOf(frame);
       EXPECT_EQ(first<PngHistogram>(set), nullptr);
       // The histogram is built by id straight from a second decoder on the same file, since that
       // call needs the decoder's png and info. The property is declared after the decoder and is
       // therefore destroyed first.
       std::unique_ptr<PngDecoder> decoder(PngDecoder::openFile(PngTest::fixture("np_pal4_hist.png")));
       std::unique_ptr<Oxel::FormatCodecPropertyInterface> made(
           makePngCustomProperty(decoder->png(), decoder->info(), PngIdHistogram));
       const auto* hist = dynamic_cast<const PngHistogram*>(made.get());
       ASSERT_NE(hist, nullptr);
       // A histogram has one frequency for each palette entry.
       ASSERT_EQ(static_cast<int>(hist->getFrequencies().size()), frame.getPaletteSize());
       int total = 0;
       for (int f : hist->getFrequencies()) total += f;
       // Only the sum is tested: a table of zeros fails, while the single counts are left open.
       EXPECT_GT(total, 0);
       PixelType tag;
       // Only the tag matters here, so the returned word is ignored; the checks inside the helper
       // for presence and role still count.
       backgroundWord(frame, tag);
       EXPECT_EQ(tag, PixelTypePalette);
       EXPECT_NE(first<PngGamma>(set), nullptr);
     }},
    {"pil_rgb8_dpi_text",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       auto density = propertyOfKind<Oxel::FormatCodecDensity>(frame, PropertyKindDensity);
       ASSERT_NE(density, nullptr);
       double x = 0, y = 0;
       density->getDensity(x, y);
       // Per centimetre again: 37.79 times 2.54 is about 96 per inch.
       EXPECT_NEAR(x, 37.79, 0.01);
       const auto set = propertiesOf(frame);
       std::vector<std::pair<int, std::u16string>> texts;
       for (const auto& p : set)
         if (auto* t = dynamic_cast<const PngText*>(p.get())) texts.emplace_back(t->getTextType(), textOf(*t));
       const std::vector<std::pair<int, std::u16string>> want = {{3, u"Pillow 2026"}, {2, u"squeezed words"}};
       EXPECT_EQ(texts, want);
     }},
    // libpng 1.6 reports sRGB files as gamma 0.45455.
    {"own_srgb_only",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       const auto set = propertiesOf(frame);
       const PngSRGB* srgb = first<PngSRGB>(set);
       ASSERT_NE(srgb, nullptr);
       EXPECT_EQ(srgb->getSelectedIndex(), 2);
       // A gamma property is optional here. Its value is checked only when the set has one, and
       // 0.45455 is 1 / 2.2 rounded.
       if (const PngGamma* gamma = first<PngGamma>(set)) {
         double g = 0;
         gamma->getValue(g);
         EXPECT_NEAR(g, 0.45455, 1e-5);
       }
     }},
    {"np_gray8_adam7",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       const auto set = propertiesOf(frame);
       const PngInterlacing* interlacing = first<PngInterlacing>(set);
       ASSERT_NE(interlacing, nullptr);
       bool on = false;
       interlacing->getValue(on);
       EXPECT_TRUE(on);
     }},
    // No sBIT: the depth of a low-depth grey.
    {"np_gray4",
     [](Oxel::ReadImageFileFrameInterface& frame) {
       const auto set = propertiesOf(frame);
       const PngGraySignificantBits* bits = first<PngGraySignificantBits>(set);
       ASSERT_NE(bits, nullptr);
       const bool hasSbit = PngTest::findChunk(PngTest::chunksOf(PngTest::readBytes(PngTest::fixture("np_gray4.png"))),
                                               "sBIT") != nullptr;
       // The property must exist in either case, but the value 4, the bit depth, is expected only
       // when the file has no sBIT chunk to supply another one.
       if (!hasSbit) {
         EXPECT_EQ(bits->getValue(), 4);
       }
     }},
};

class PngPropertyReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PngPropertyReadTest, MapsTheChunks) {
  Opened opened(GetParam().fixture);
  // Stops before the check, which takes the frame by reference and could not be given a null one.
  ASSERT_NE(opened.frame, nullptr);
  GetParam().check(*opened.frame);
}

// Names each test after its fixture, as in Chunks/PngPropertyReadTest.MapsTheChunks/np_gray8, so
// that one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Chunks, PngPropertyReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.fixture); });

TEST(PngPropertyRead, ByNameAnswersWhatTheFileHolds) {
  Opened chunks("own_gray8_chunks");
  Oxel::StringBuffer name;
  // The name is obtained from the id and not spelled out here, so the test holds whatever text the
  // codec uses for it.
  ASSERT_TRUE(getPngCustomPropertyName(PngIdGamma, name));
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(chunks.frame->getPropertyByName(name));
  // Names come from the codec texts; where they coincide the first match wins.
  ASSERT_NE(p, nullptr);
  // The same name asked of a file without that property must give null.
  Opened plain("np_rgb8");
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> none(plain.frame->getPropertyByName(name));
  EXPECT_EQ(none, nullptr);
}

TEST(PngPropertyNames, KeywordTableAndIds) {
  const char* want[] = {"Title",    "Author",     "Description", "Copyright", "Creation Time",
                        "Software", "Disclaimer", "Warning",     "Source",    "Comment"};
  // Types 0 to 9 are the valid range, and the first value past it gives null.
  for (int t = 0; t < 10; ++t) EXPECT_STREQ(pngTextKeyword(t), want[t]);
  EXPECT_EQ(pngTextKeyword(10), nullptr);
  // Ids do not simply follow the types: type 1 has id 6 and type 9 has id 14, which fits type + 5,
  // but type 0 has id 15.
  EXPECT_EQ(PngText(PngText::idOfType(0)).getCustomId(), 15);
  EXPECT_EQ(PngText(PngText::idOfType(9)).getCustomId(), 14);
  EXPECT_EQ(PngText(6).getTextType(), 1);
  Oxel::StringBuffer name;
  EXPECT_FALSE(getPngCustomPropertyName(17, name));
  EXPECT_EQ(PngCompression(9).getSelectedLevel(), 9);
  // A level is not always kept as given: 9 stays 9, while 2 comes back as 6.
  EXPECT_EQ(PngCompression(2).getSelectedLevel(), 6);
  EXPECT_EQ(PngCompression().getCount(), 5);
}

}  // namespace
