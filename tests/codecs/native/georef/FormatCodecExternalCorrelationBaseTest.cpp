/*
 * Exercises how the path of a side file is put together from a directory, a base name and an
 * extension. A small derived class supplies the extension through nameForNewImage; after that each
 * setter rebuilds the path from the parts held. The parts outlive a failed build, so a later
 * usable value brings the path back.
 */
#include "codecs/native/georef/FormatCodecExternalCorrelationBase.h"

#include <gtest/gtest.h>

#include "codecs/native/georef/SideFileTestSupport.h"

using namespace sidefiles;
using Oxel::FormatCodecExternalCorrelationBase;

namespace {

std::string sideFileOf(const FormatCodecExternalCorrelationBase& c) {
  Oxel::FileSpecifier f;
  c.getFileSpecifier(f);
  return nameOf(f);
}

// A correlation that names its side file like the .res writer does.
class NamedCorrelation : public FormatCodecExternalCorrelationBase {
 public:
  explicit NamedCorrelation(const std::string& image) {
    nameForNewImage(pathSpecifier(image), u".res");
  }
};

TEST(FormatCodecExternalCorrelationBase, BuildsTheSideFileFromItsParts) {
  const struct {
    const char* directory;
    const char* baseName;
    const char* built;
    const char* folder;
  } cases[] = {
      {"/data/maps/", "photo", "/data/maps/photo.res", "/data/maps/"},
      {"/data/maps", "photo", "/data/maps/photo.res", "/data/maps/"},
      {"", "photo", "photo.res", ""},
      {"/data/", "other/dir/photo.tif", "/data/photo.res", "/data/"},
      {"rel/", "photo", "rel/photo.res", "rel/"},
  };
  // A missing trailing separator is added to the directory, while an empty directory stays empty.
  // The base name loses its own folders and extension: "other/dir/photo.tif" under "/data/" gives
  // "/data/photo.res".
  for (const auto& c : cases) {
    NamedCorrelation n("/img/x.tif");
    n.setDirectory(pathSpecifier(c.directory));
    n.setBaseName(wide(Platform::toUtf16(c.baseName)));
    EXPECT_EQ(sideFileOf(n), c.built) << c.directory << " " << c.baseName;
    Oxel::FileSpecifier folder;
    n.getDirectory(folder);
    EXPECT_EQ(nameOf(folder), c.folder);
  }
  // Without an extension nothing is built, and a split of no side file changes nothing.
  FormatCodecExternalCorrelationBase bare;
  // This object never received an extension, so both setters store their part and the path stays
  // empty.
  bare.setBaseName(wide(u"photo"));
  bare.setDirectory(pathSpecifier("/data/"));
  bare.splitFileName();
  EXPECT_EQ(sideFileOf(bare), "");
  Oxel::StringBuffer base;
  bare.getBaseName(base);
  EXPECT_EQ(textOf(base), "photo");
}

TEST(FormatCodecExternalCorrelationBase, SettersRebuildThePath) {
  NamedCorrelation c("/data/maps/photo.tif");
  EXPECT_EQ(sideFileOf(c), "/data/maps/photo.res");
  c.setBaseName(wide(u"other/dir/renamed.tif"));
  EXPECT_EQ(sideFileOf(c), "/data/maps/renamed.res");
  c.setDirectory(pathSpecifier("/elsewhere"));
  EXPECT_EQ(sideFileOf(c), "/elsewhere/renamed.res");
  Oxel::FileSpecifier folder;
  c.getDirectory(folder);
  EXPECT_EQ(nameOf(folder), "/elsewhere/");
  EXPECT_EQ(folder.getKind(), FileSpecifierPath);
  c.setDirectory(pathSpecifier(""));
  EXPECT_EQ(sideFileOf(c), "renamed.res");
  // The stem may hold 255 characters. At 256 the path becomes empty rather than cut short, and the
  // next setter call with 255 restores it with the extension kept.
  c.setBaseName(wide(std::u16string(256, u'n')));  // beyond the stem limit: no side file
  EXPECT_EQ(sideFileOf(c), "");
  c.setBaseName(wide(std::u16string(255, u'n')));
  EXPECT_EQ(sideFileOf(c), std::string(255, 'n') + ".res");

  // Copying must carry the separate parts as well, since a later setter on the copy would rebuild
  // from them.
  NamedCorrelation copy(c);
  Oxel::StringBuffer ext;
  copy.getExtension(ext);
  EXPECT_EQ(textOf(ext), ".res");
}

}  // namespace
