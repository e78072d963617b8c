// TIFF properties: what read frames report, the write-side defaults and the
// tags the properties store, checked with tiffdump.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/TiffProperties.h"
#include "codecs/tiff/TiffReadFileFrame.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTestSupport.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/StringBuffer.h"
#include "platform/ScratchDirectory.h"

namespace {

// Keeps the order of the list, which the tests compare. The static_cast relies on each item of a
// TiffCompression being a TiffCompressionType.
std::vector<int> compressionKinds(const TiffCompression& c) {
  std::vector<int> kinds;
  for (int i = 0; i < c.getCount(); ++i)
    kinds.push_back(static_cast<TiffCompressionType*>(c.getItem(i))->getCompressionKind());
  return kinds;
}

// A write handle on a new file with the basic tags of a grey image.
struct WriteHandle {
  // Sets the basic tags at once, because libtiff works out row and tile sizes from them. The name
  // is always w.tif, so a second handle in the same scratch directory replaces the first file and
  // must not be open at the same time. Properties add their tags between construction and finish.
  WriteHandle(const ScratchDirectory& scratch, std::uint32_t width, std::uint32_t height,
              std::uint16_t bits, std::uint16_t compression = COMPRESSION_NONE)
      : path(scratch.file("w.tif")), width(width), height(height), bits(bits) {
    tif = TIFFOpenExt(path.c_str(), "w", tiffOpenOptions());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t{1});
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t{PHOTOMETRIC_MINISBLACK});
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  }
  // Writes zero rows and closes; tiffdump's text of the file.
  std::string finish() {
    // Whether the handle is tiled depends on the tags written since construction, so the layout is
    // asked here and not fixed in advance.
    if (TIFFIsTiled(tif)) {
      std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
      for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
        EXPECT_GT(TIFFWriteEncodedTile(tif, t, tile.data(), TIFFTileSize(tif)), 0);
    } else {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      for (std::uint32_t r = 0; r < height; ++r)
        EXPECT_EQ(TIFFWriteScanline(tif, row.data(), r, 0), 1);
    }
    // Closing writes the directory, without which tiffdump would find no tags.
    TIFFClose(tif);
    // Cleared so that the destructor does not close the handle a second time.
    tif = nullptr;
    return TiffTest::run("tiffdump " + path);
  }
  // Covers tests that never call finish, such as the 16-bit case that stops at the refused
  // organization.
  ~WriteHandle() {
    if (tif) TIFFClose(tif);
  }
  std::string path;
  std::uint32_t width, height;
  std::uint16_t bits;
  TIFF* tif = nullptr;
};

// The value part of tiffdump's line for a tag ("(282)" finds XResolution),
// empty when the tag is not there.
std::string tagValue(const std::string& dump, const std::string& tag) {
  // Takes the first match, so the search text should include the number in brackets.
  const std::size_t at = dump.find(tag);
  // The empty result lets a test state that a tag was not written.
  if (at == std::string::npos) return "";
  const std::size_t end = dump.find('\n', at);
  const std::string line = dump.substr(at, end - at);
  // Skips two closing brackets, that of the tag number and that of the type: "XResolution (282)
  // RATIONAL (5) 1<300>" leaves "1<300>", the count followed by the values.
  return line.substr(line.find(") ", line.find(") ") + 2) + 2);
}

// Returns a clone owned by the caller, so it may outlive the set; null when no item has the type.
// The set is rewound first, so its earlier position does not matter, and it is left standing on
// the match.
template <class T>
std::unique_ptr<T> firstOf(Oxel::FormatCodecPropertySetIterator& set) {
  for (set.reset(); !set.isDone(); set.next())
    if (auto* item = dynamic_cast<T*>(set.getCurrent()))
      return std::unique_ptr<T>(static_cast<T*>(item->clone()));
  return nullptr;
}

TEST(TiffProperties, CompressionChoicesInOrder) {
  struct Case {
    int bits, photometric, samples;
    bool lzw;
    // Kind 5 is in the lists with lzw set and missing from the others; the rest of the order does
    // not change.
    std::vector<int> kinds;
  } cases[] = {
      {1, 0, 1, true, {0, 5, 4, 3, 1, 2, 6, 8}},
      {1, 0, 1, false, {0, 4, 3, 1, 2, 6, 8}},
      {16, 1, 1, true, {0, 5, 8}},
      {16, 1, 1, false, {0, 8}},
      {24, 2, 3, true, {0, 5, 7, 6, 8}},
      {8, 3, 1, false, {0, 6, 8}},
      {8, 1, 1, false, {0, 7, 6, 8}},
  };
  for (const Case& c : cases) {
    const TiffCompression compression(c.bits, c.photometric, c.samples, 8, false, c.lzw);
    EXPECT_EQ(compressionKinds(compression), c.kinds) << c.bits << " " << c.lzw;
    EXPECT_EQ(compression.getSelectedKind(), 8);
  }
  // LZW data read without LZW: nothing of that kind to select.
  TIFF* tif = TIFFOpen(TiffTest::fixture("cp_rgb_lzw.tif").c_str(), "r");
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(buildTiffPropertySet(tif, false, false));
  // The handle is closed before the set is searched, so the properties must already hold their own
  // values.
  TIFFClose(tif);
  auto compression = firstOf<TiffCompression>(*set);
  ASSERT_TRUE(compression);
  // The file's own compression is not offered, so the selection falls back to the first entry.
  EXPECT_EQ(compression->getSelectedIndex(), 0);
  EXPECT_EQ(compressionTagOfKind(TiffCompressionHuffmanWord), 2);
  // 32946 is the older tag number for deflate and maps to the same kind; a number without a kind
  // of its own, such as 50000, maps to none.
  EXPECT_EQ(compressionKindOfTag(32946), TiffCompressionDeflate);
  EXPECT_EQ(compressionKindOfTag(50000), TiffCompressionNone);
}

TEST(TiffProperties, DensityReadAndWrittenBack) {
  auto o = TiffTest::open("set_density300.tif");
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(o->frame->getProperties());
  auto density = firstOf<TiffDensity>(*set);
  ASSERT_TRUE(density);
  double x = 0, y = 0;
  int unit = -1;
  density->getDensity(x, y);
  density->getUnit(unit);
  // Exact comparison is fine, as 300 has an exact double value.
  EXPECT_EQ(x, 300.0);
  EXPECT_EQ(y, 300.0);
  EXPECT_EQ(unit, DensityUnitInch);

  ScratchDirectory scratch;
  WriteHandle w(scratch, 8, 8, 8);
  // The property is written to a different file from the one it was read from, so it has to carry
  // the values itself.
  EXPECT_TRUE(density->writeTag(w.tif));
  const std::string dump = w.finish();
  EXPECT_EQ(tagValue(dump, "XResolution (282)"), "1<300>") << dump;
  EXPECT_EQ(tagValue(dump, "YResolution (283)"), "1<300>") << dump;
  // In TIFF the unit 2 is the inch, matching DensityUnitInch above.
  EXPECT_EQ(tagValue(dump, "ResolutionUnit (296)"), "1<2>") << dump;
}

TEST(TiffProperties, WriteSideOrganizationDefaults) {
  ScratchDirectory scratch;
  {
    WriteHandle w(scratch, 1000, 1000, 1);
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(buildTiffPropertySet(w.tif, true, true));
    auto org = firstOf<TiffDataOrganization>(*set);
    ASSERT_TRUE(org);
    int tw = 0, th = 0;
    org->getTileSize(tw, th);
    EXPECT_EQ(tw, 512);
    EXPECT_EQ(th, 512);
    EXPECT_TRUE(org->setOrganization(DataOrganizationTiles));
    // TIFF tile sides must be multiples of 16, which 100 is not. In the next call the height 96 =
    // 6 x 16 would do, but the width spoils the pair.
    EXPECT_FALSE(org->setTileSize(100, 100));
    EXPECT_FALSE(org->setDefaultTileSize(100, 96));
    EXPECT_TRUE(org->writeTag(w.tif));
    const std::string dump = w.finish();
    // The refused sizes left the default of 512 in place, and a tiled file gets no RowsPerStrip
    // tag.
    EXPECT_EQ(tagValue(dump, "TileWidth (322)"), "1<512>") << dump;
    EXPECT_EQ(tagValue(dump, "(278)"), "") << dump;
  }
  {
    WriteHandle w(scratch, 64, 64, 16);
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(buildTiffPropertySet(w.tif, true, true));
    auto org = firstOf<TiffDataOrganization>(*set);
    ASSERT_TRUE(org);
    // 16-bit data may not be organized in tiles on the write side.
    EXPECT_FALSE(org->setOrganization(DataOrganizationTiles));
  }
  {
    WriteHandle w(scratch, 16, 20, 8, COMPRESSION_JPEG);
    TiffDataOrganization org(DataOrganizationStrips);
    // Four rows are accepted here and corrected when the tag is written: JPEG codes blocks of 8
    // rows, so the dump shows 8.
    EXPECT_TRUE(org.setRowsPerStrip(4));
    EXPECT_TRUE(org.writeTag(w.tif));
    const std::string dump = w.finish();
    EXPECT_EQ(tagValue(dump, "RowsPerStrip (278)"), "1<8>") << dump;
  }
}

TEST(TiffProperties, PrivateTagNames) {
  Oxel::StringBuffer name;
  formatPrivateTagName(33535, name);
  EXPECT_TRUE(stringBuffersEqual(name, Oxel::AsciiStringBuffer("$TIFF_Private_Tag#33535")));
  std::uint16_t tag = 0;
  EXPECT_TRUE(parsePrivateTagName(name, tag));
  EXPECT_EQ(tag, 33535);
  // Exactly five digits are read and what follows is ignored, so 00042xyz gives 42.
  EXPECT_TRUE(parsePrivateTagName(Oxel::AsciiStringBuffer("$TIFF_Private_Tag#00042xyz"), tag));
  EXPECT_EQ(tag, 42);
  // Too few digits, zero, two numbers beyond 16 bits, a minus sign among the five characters, and
  // a missing dollar sign.
  for (const char* bad : {"$TIFF_Private_Tag#335", "$TIFF_Private_Tag#00000",
                          "$TIFF_Private_Tag#65536", "$TIFF_Private_Tag#99999",
                          "$TIFF_Private_Tag#-1234", "TIFF_Private_Tag#33535"})
    EXPECT_FALSE(parsePrivateTagName(Oxel::AsciiStringBuffer(bad))) << bad;
  // The size is in bytes and includes the closing zero: 24 units of 2 bytes make 48. The name
  // itself is right, so the encoding is the reason for the refusal.
  const char16_t wide[] = u"$TIFF_Private_Tag#33535";
  EXPECT_FALSE(parsePrivateTagName(Oxel::StringBuffer(sizeof wide, wide, StringEncodingUtf16)));
}

TEST(TiffProperties, PrivateTagOfTheFramesOwnPage) {
  Oxel::StringBuffer name;
  formatPrivateTagName(65000, name);
  auto second = TiffTest::open("own_private_page2.tif", 1);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> item(second->frame->getPropertyByName(name));
  auto* tag = dynamic_cast<TiffPrivateTag*>(item.get());
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->getFieldType(), TIFF_SHORT);
  // Asserted before getData, which fills the three-element array below.
  ASSERT_EQ(tag->getCount(), 3);
  std::uint16_t values[3] = {};
  EXPECT_TRUE(tag->getData(values));
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[2], 9);
  auto first = TiffTest::open("own_private_page2.tif", 0);
  // The tag is on the second page alone, so the lookup must not search other directories.
  EXPECT_EQ(first->frame->getPropertyByName(name), nullptr);
  // Core tags are never private tags.
  formatPrivateTagName(256, name);
  // 256 is ImageWidth, which the page does have, and the lookup still gives null.
  EXPECT_EQ(first->frame->getPropertyByName(name), nullptr);
}

TEST(TiffProperties, PrivateTagWritesFollowTheFieldDefinition) {
  ScratchDirectory scratch;
  WriteHandle w(scratch, 8, 8, 8);
  const std::uint16_t shorts[2] = {1, 2};
  // A core tag is refused even though its type and count look plausible.
  EXPECT_FALSE(TiffPrivateTag(256, TIFF_SHORT, 1, shorts).writeTag(w.tif));
  EXPECT_TRUE(TiffPrivateTag(65001, TIFF_SHORT, 2, shorts).writeTag(w.tif));
  const char text[] = "made here";
  // sizeof counts the closing zero, which the dump shows as the count 10.
  EXPECT_TRUE(TiffPrivateTag(270, TIFF_ASCII, sizeof text, text).writeTag(w.tif));
  // ImageDescription is defined as text, so shorts are refused; the dump below shows that the
  // earlier text survived.
  EXPECT_FALSE(TiffPrivateTag(270, TIFF_SHORT, 2, shorts).writeTag(w.tif));
  const std::string dump = w.finish();
  EXPECT_EQ(tagValue(dump, "65001 (0xfde9)"), "2<1 2>") << dump;
  EXPECT_EQ(tagValue(dump, "ImageDescription (270)"), "10<made here\\0>") << dump;
}

TEST(TiffProperties, NoDataValueReadAndWrittenAsText) {
  auto o = TiffTest::open("own_int16_nodata.tif");
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(o->frame->getProperties());
  auto noData = firstOf<TiffVoidDataProperty>(*set);
  ASSERT_TRUE(noData);
  std::int16_t value = 0;
  ASSERT_TRUE(noData->getShort(value));
  EXPECT_EQ(value, -999);
  ScratchDirectory scratch;
  WriteHandle w(scratch, 8, 8, 8);
  EXPECT_TRUE(noData->writeTag(w.tif));
  const std::string dump = w.finish();
  // Read as the short -999 but written with six decimals: 11 characters and the closing zero make
  // 12.
  EXPECT_EQ(tagValue(dump, "(42113)"), "12<-999.000000\\0>") << dump;
  EXPECT_FALSE(TiffVoidDataProperty().setValueTag(Oxel::FormatCodecVoidDataProperty::TagDouble));
}

TEST(TiffProperties, QvrRecordInBothByteOrders) {
  // Both files must give the same numbers, so a record read without swapping bytes would fail for
  // one of them.
  for (const char* file : {"own_qvr_le.tif", "own_qvr_be.tif"}) {
    auto o = TiffTest::open(file);
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(o->frame->getProperties());
    auto qvr = firstOf<TiffQvrCorrelation>(*set);
    ASSERT_TRUE(qvr) << file;
    Point3d origin;
    Oxel::Vector2d scale, pixel;
    int units = 0;
    qvr->getOrigin(origin);
    qvr->getScale(scale);
    qvr->getPixelSize(pixel);
    qvr->getUnits(units);
    EXPECT_EQ(origin.x, 1000.5);
    EXPECT_EQ(origin.y, 2000.25);
    EXPECT_EQ(scale.x, 3.0);
    EXPECT_EQ(pixel.y, 0.25);
    EXPECT_EQ(units, 6);
    EXPECT_TRUE(qvr->isValid());
  }
  auto none = TiffTest::open("pil_gray8.tif");
  // A file without the record gives null, not an empty object.
  EXPECT_EQ(none->frame->readQvrCorrelation(), nullptr);
}

TEST(TiffProperties, ReadSideSetInOrder) {
  auto o = TiffTest::open("set_density300.tif");
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(o->frame->getProperties());
  std::vector<std::string> classes;
  for (set->reset(); !set->isDone(); set->next()) {
    Oxel::FormatCodecPropertyInterface* p = set->getCurrent();
    if (dynamic_cast<TiffDensity*>(p)) classes.push_back("density");
    else if (dynamic_cast<TiffPhotometricInterpretation*>(p)) classes.push_back("photometric");
    else if (dynamic_cast<TiffCompression*>(p)) classes.push_back("compression");
    else if (dynamic_cast<TiffDataOrganization*>(p)) classes.push_back("organization");
    else if (auto* t = dynamic_cast<TiffText*>(p)) classes.push_back("text" + std::to_string(t->getTextType()));
    else if (dynamic_cast<TiffSampleFormatProperty*>(p)) classes.push_back("format");
    else classes.push_back("other");
  }
  const std::vector<std::string> expected = {"density", "photometric", "compression",
                                             "organization", "format", "text1"};
  EXPECT_EQ(classes, expected);
  // firstOf rewinds the set, so it can be searched again after the loop has run to its end.
  auto photometric = firstOf<TiffPhotometricInterpretation>(*set);
  EXPECT_TRUE(photometric->isMinIsBlack());
}

TEST(TiffProperties, TextsTakeEightBitTextOnly) {
  TiffText text(TiffText::kArtist, nullptr);
  EXPECT_TRUE(text.setValue(Oxel::AsciiStringBuffer("someone")));
  const char16_t wide[] = u"someone";
  EXPECT_FALSE(text.setValue(Oxel::StringBuffer(sizeof wide, wide, StringEncodingUtf16)));
  // The byte order is read-only, which is also why its writeTag must fail below.
  EXPECT_EQ(TiffText(TiffText::kByteOrder, nullptr).getAccess(), PropertyAccessReadOnly);
  ScratchDirectory scratch;
  WriteHandle w(scratch, 8, 8, 8);
  EXPECT_TRUE(text.writeTag(w.tif));
  EXPECT_FALSE(TiffText(TiffText::kByteOrder, nullptr).writeTag(w.tif));
  EXPECT_FALSE(TiffGrayResponseCurve().writeTag(w.tif));
  const std::string dump = w.finish();
  // Seven letters and the closing zero make the count 8.
  EXPECT_EQ(tagValue(dump, "Artist (315)"), "8<someone\\0>") << dump;
}

}  // namespace
