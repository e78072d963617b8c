/*
 * Tests world files, the six-line text files that place an image on a map. For an image path, two
 * candidate extensions are derived from the image's own and tried in order, through a resolver if
 * one is given and otherwise in the image's folder; a non-path image depends on the resolver. The
 * constructor settles which file is used, setImageSize must come before read() or write(), and
 * both convert between the file's upper left pixel centre and the lower left corner held as
 * origin. A failed read clears the valid flag, while a failed write throws.
 */
#include "codecs/native/georef/FormatCodecWorldCorrelation.h"

#include <gtest/gtest.h>

#include <memory>

#include "codecs/native/georef/SideFileTestSupport.h"
#include "oxel/Exceptions.h"

using namespace sidefiles;

namespace {

// In order: pixel width, two rotation terms, pixel height (negative because rows run downwards),
// then x and y of the centre of the upper left pixel.
const char* const kNorthUp = "2\r\n0\r\n0\r\n-3\r\n1000\r\n5000\r\n";

std::string sideFileOf(const FormatCodecWorldCorrelation& w) {
  Oxel::FileSpecifier f;
  w.getFileSpecifier(f);
  return nameOf(f);
}

TEST(FormatCodecWorldCorrelation, CandidateExtensions) {
  const struct {
    std::u16string image, first, second;
  } cases[] = {
      {u".tif", u".tfw", u".tiw"}, {u".jpg", u".jgw", u".jpw"}, {u".TIF", u".TFw", u".TIw"},
      {u".jpeg", u".jgw", u".jpegw"}, {u".gz", u".gzw", u".gzw"}, {u"", u"w", u"w"},
      {u".", u"w", u"w"},
  };
  // The first candidate joins the extension's first and last letters and a w: .jpeg gives .jgw.
  // The second replaces the last of three letters, .tif to .tiw, but appends the w for other
  // lengths, .jpeg to .jpegw. The letters keep their case while the w is lower case, and an empty
  // extension gives a bare w without a dot.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCodecWorldCorrelation::firstCandidate(c.image), c.first);
    EXPECT_EQ(FormatCodecWorldCorrelation::secondCandidate(c.image), c.second);
  }
}

TEST(FormatCodecWorldCorrelation, FindsTheFirstReadableCandidate) {
  const struct {
    const char* image;
    std::vector<std::string> present;
    const char* found;  // null: no world file
  } cases[] = {
      {"photo.tif", {"photo.tfw", "photo.tiw"}, "photo.tfw"},
      {"photo.tif", {"photo.tiw"}, "photo.tiw"},
      {"photo.tif", {"photo.TFW"}, nullptr},  // names are taken as built
      {"photo.tif", {}, nullptr},
      {"photo.tfw", {"photo.tfw"}, nullptr},  // .tww missing; .tfw is the image itself
      {"photo.tfw", {"photo.tfw", "photo.tww"}, "photo.tww"},
      {"photo.tww", {"photo.tww"}, nullptr},  // both candidates are the image's own extension
      {"photo", {"photo.w"}, "photo.w"},
  };
  // A candidate equal to the image's own extension has to be passed over, or the image would be
  // read as its own world file. For photo.tfw the first candidate is t + w + w = .tww and the
  // second is .tfw itself, so just .tww can count.
  for (const auto& c : cases) {
    TempFolder dir;
    for (const std::string& name : c.present) dir.write(name, kNorthUp);
    FormatCodecWorldCorrelation w(nullptr, pathSpecifier(dir.file(c.image)), nullptr);
    EXPECT_EQ(w.isValid(), c.found != nullptr) << c.image;
    if (c.found) {
      EXPECT_EQ(sideFileOf(w), dir.file(c.found)) << c.image;
      Oxel::StringBuffer ext, base;
      w.getExtension(ext);
      w.getBaseName(base);
      EXPECT_EQ(textOf(base), "photo");
      // Base name and extension, with its dot, must join up to the exact file name; this covers
      // photo.w too, where the candidate was built without a dot.
      EXPECT_EQ("photo" + textOf(ext), std::string(c.found));
      Oxel::FileSpecifier folder;
      w.getDirectory(folder);
      EXPECT_EQ(nameOf(folder), dir.path() + "/");
    }
  }
}

TEST(FormatCodecWorldCorrelation, AsksTheResolverForEachCandidate) {
  TempFolder dir;
  dir.write("elsewhere.tiw", kNorthUp);
  TableResolver resolver;
  // There is no answer for .tfw, so the search goes on to .tiw. The image's folder does not exist,
  // which means the file can come from nowhere but the resolver.
  resolver.answers[".tiw"] = dir.file("elsewhere.tiw");
  FormatCodecWorldCorrelation w(nullptr, pathSpecifier("/nowhere/photo.tif"), &resolver);
  EXPECT_TRUE(w.isValid());
  EXPECT_EQ(resolver.asked, (std::vector<std::string>{".tfw", ".tiw"}));
  EXPECT_EQ(sideFileOf(w), dir.file("elsewhere.tiw"));

  // An answer naming a file that cannot be read gives no correlation.
  TableResolver missing;
  missing.answers[".tfw"] = dir.file("gone.tfw");
  FormatCodecWorldCorrelation none(nullptr, pathSpecifier("/nowhere/photo.tif"), &missing);
  EXPECT_FALSE(none.isValid());
  // An answer that names an unreadable file does not end the search; the second extension is still
  // asked for.
  EXPECT_EQ(missing.asked.size(), 2u);
}

TEST(FormatCodecWorldCorrelation, NonPathImagesNeedTheResolver) {
  const Oxel::FileSpecifier description(Oxel::AsciiStringBuffer("<image/>"),
                                        FileSpecifierDescription);
  FormatCodecWorldCorrelation without(nullptr, description, nullptr);
  EXPECT_FALSE(without.isValid());

  TableResolver resolver;
  // For an image without a path there is no extension to derive from, so .WLD is the single
  // request. The extension kept afterwards is that of the answered name, here in lower case.
  resolver.answers[".WLD"] = "/not/there/image.wld";
  FormatCodecWorldCorrelation with(nullptr, description, &resolver);
  EXPECT_EQ(resolver.asked, std::vector<std::string>{".WLD"});
  EXPECT_TRUE(with.isValid());  // taken without an access test
  Oxel::StringBuffer ext;
  with.getExtension(ext);
  EXPECT_EQ(textOf(ext), ".wld");
  with.setImageSize(10, 10);
  with.read();  // the file is not there
  EXPECT_FALSE(with.isValid());
}

TEST(FormatCodecWorldCorrelation, ReadsTheSixNumbers) {
  TempFolder dir;
  dir.write("photo.tfw", kNorthUp);
  FormatCodecWorldCorrelation w(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  w.setImageSize(100, 200);
  // A world file carries no units, and read() puts them back to 0; the 4 set here makes that
  // visible.
  w.setUnits(4);
  w.read();
  ASSERT_TRUE(w.isValid());
  Point3d origin;
  Oxel::Vector2d pixel, scale;
  double rotation = -1;
  int units = -1;
  w.getOrigin(origin);
  w.getPixelSize(pixel);
  w.getScale(scale);
  w.getRotation(rotation);
  w.getUnits(units);
  // The file gives the centre of the upper left pixel, so x = 1000 - 2 / 2 = 999 and y = 5000 + 3
  // / 2 - 100 rows * 3 = 4701.5, the lower left corner.
  EXPECT_DOUBLE_EQ(origin.x, 999.0);
  EXPECT_DOUBLE_EQ(origin.y, 4701.5);
  EXPECT_DOUBLE_EQ(pixel.x, 2.0);
  EXPECT_DOUBLE_EQ(pixel.y, 3.0);
  EXPECT_EQ(scale.x, 1.0);
  EXPECT_EQ(rotation, 0.0);
  EXPECT_EQ(units, 0);

  // A clone carries the values and the side file.
  std::unique_ptr<FormatCodecWorldCorrelation> copy(w.clone());
  copy->getOrigin(origin);
  EXPECT_DOUBLE_EQ(origin.x, 999.0);
  EXPECT_EQ(sideFileOf(*copy), dir.file("photo.tfw"));
}

TEST(FormatCodecWorldCorrelation, DamagedOrUnusableFilesLeaveItInvalid) {
  // Trailing blank lines must not pass for a sixth value. The garbage text is built with an
  // explicit length because it contains a zero byte. With 0 rows the numbers are fine, but the
  // lower left corner cannot be worked out.
  const struct {
    const char* name;
    std::string text;
    int rows;
  } cases[] = {
      {"five values", "2\n0\n0\n-3\n1000\n", 100},
      {"five values and blank lines", "2\n0\n0\n-3\n1000\n\n\n", 100},
      {"empty", "", 100},
      {"too large", std::string(kNorthUp) + std::string(32768, ' '), 100},
      {"garbage", std::string("\x01\xff\x00\x7f", 4), 100},
      {"no image size", kNorthUp, 0},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    dir.write("photo.tfw", c.text);
    FormatCodecWorldCorrelation w(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
    ASSERT_TRUE(w.isValid()) << c.name;
    // A recognisable origin set before the read shows that a failure leaves the values alone
    // instead of storing part of the file.
    w.setOrigin(Point3d(7, 8, 0));
    w.setImageSize(c.rows, 200);
    w.read();
    EXPECT_FALSE(w.isValid()) << c.name;
    Point3d origin;
    w.getOrigin(origin);
    EXPECT_EQ(origin.x, 7.0) << c.name;  // values stay as they were
    w.read();  // a second read finds the flag cleared and does nothing
    EXPECT_FALSE(w.isValid()) << c.name;
  }
  TempFolder dir;
  dir.write("photo.tfw", std::string(32767 - 30, ' ') + "2\n0\n0\n-3\n1000\n5000\n");
  FormatCodecWorldCorrelation w(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  w.setImageSize(100, 200);
  w.read();
  EXPECT_TRUE(w.isValid());  // 32767 bytes is still a world file
}

TEST(FormatCodecWorldCorrelation, WritesSixCrLfLinesAndReadsThemBack) {
  TempFolder dir;
  FormatCodecWorldCorrelation w(pathSpecifier(dir.file("photo.jpeg")));
  EXPECT_FALSE(w.isValid());
  EXPECT_EQ(sideFileOf(w), dir.file("photo.jgw"));
  // A correlation made for writing starts out invalid; giving it an origin is what turns the flag
  // on.
  w.setOrigin(Point3d(999, 4701.5, 0));
  EXPECT_TRUE(w.isValid());
  w.setPixelSize(Oxel::Vector2d(2, 3));
  w.setImageSize(100, 200);
  w.write();
  // The conversion runs backwards here: x = 999 + 1 = 1000 and y = 4701.5 + 100 * 3 - 1.5 = 5000.
  // Numbers are right-aligned with fourteen decimals, and the height is written negative.
  EXPECT_EQ(dir.read("photo.jgw"),
            "                     2.00000000000000\r\n"
            "                     0.00000000000000\r\n"
            "                     0.00000000000000\r\n"
            "                    -3.00000000000000\r\n"
            "                  1000.00000000000000\r\n"
            "                  5000.00000000000000\r\n");

  FormatCodecWorldCorrelation back(nullptr, pathSpecifier(dir.file("photo.jpeg")), nullptr);
  back.setImageSize(100, 200);
  back.read();
  ASSERT_TRUE(back.isValid());
  Point3d origin;
  back.getOrigin(origin);
  EXPECT_DOUBLE_EQ(origin.y, 4701.5);
}

TEST(FormatCodecWorldCorrelation, WriteFailureRaisesFileIOException) {
  // The folder does not exist, so creating the file fails before any line is written.
  FormatCodecWorldCorrelation w(pathSpecifier("/nonexistent-folder-zv/photo.tif"));
  w.setImageSize(1, 1);
  try {
    w.write();
    FAIL() << "no exception";
  } catch (Oxel::FileIOException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), 5);
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()), "File Create Error");
  }
}

}  // namespace
