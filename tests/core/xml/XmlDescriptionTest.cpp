// Image descriptions: one table of description texts against their
// components (count, path and frame of each), read here as 8-bit text, as
// UTF-16 with a byte-order mark either way and as a UTF-16 name, and, for the
// well-formed ones, checked against expat's reading of the same bytes.

#include <gtest/gtest.h>

#include <expat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/PathSpecifier.h"
#include "core/session/SessionHooks.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "platform/Utf16.h"

namespace {

// The path is held as UTF-8 whatever encoding the text had, so one expected value serves for all
// of them.
struct Component {
  std::string path;
  int frame = 0;
  bool operator==(const Component&) const = default;
};

// A text with a mistake in it still has expected components: those found before reading stopped.
// The text cut off in its third component gives the first two.
struct DescriptionCase {
  const char* name;
  std::string text;
  std::vector<Component> components;
  bool wellFormed;  // expat reads it too
};

// The table is built on the first call and shared by the tests. A new row is read in each
// encoding, and by expat as well if it is marked well formed, so its text has to be valid UTF-8.
const std::vector<DescriptionCase>& cases() {
  // Some rows worth tracing: the ATTLIST default gives x frame 3, while y keeps its own 1. In the
  // circular row the declarations after the circle do not count, so "&late;" stays as written and
  // the frame is 0, not 7. A line end of two characters inside a value becomes one space, and so
  // does a tab. An image that is itself the root gives no components, and a second image is
  // ignored.
  static const std::vector<DescriptionCase> all = {
      {"three_components",
       "<d><image>"
       "<component><data><file path=\"a.jpg\"/></data></component>"
       "<component><data><file path=\"b.tif\" frame=\"2\"/></data></component>"
       "<component><data><file path=\"c.png\" frame=\"0\"/></data></component>"
       "</image></d>",
       {{"a.jpg", 0}, {"b.tif", 2}, {"c.png", 0}},
       true},
      {"attlist_default_frame",
       "<!DOCTYPE d [<!ATTLIST file frame CDATA \"3\">]>"
       "<d><image><component><data><file path=\"x\"/></data></component>"
       "<component><data><file path=\"y\" frame=\"1\"/></data></component></image></d>",
       {{"x", 3}, {"y", 1}},
       true},
      {"references_in_path",
       "<d><image><component><data><file path=\"caf&#233; &amp; bar&#x2F;x.bmp\"/>"
       "</data></component></image></d>",
       {{"caf\xC3\xA9 & bar/x.bmp", 0}},
       true},
      {"declared_entity",
       "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY dir \"/images\"><!ENTITY f \"&dir;/one.jpg\">]>"
       "<d><image><component><data><file path=\"&f;\"/></data></component></image></d>",
       {{"/images/one.jpg", 0}},
       true},
      {"circular_entity_stops_the_subset",
       "<!DOCTYPE d [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\"><!ENTITY late \"z\">"
       "<!ATTLIST file frame CDATA \"7\">]>"
       "<d><image><component><data><file path=\"&late;\"/></data></component></image></d>",
       {{"&late;", 0}},
       false},
      {"line_ends_in_values",
       "<d>\r\n<image>\r\n<component><data><file path=\"two\r\nlines\ttab\" frame=\"4\"/>"
       "</data></component></image></d>",
       {{"two lines tab", 4}},
       true},
      {"single_quotes_and_spaces",
       "<d><image><component><data><file path='q.jpg' frame = '5' /></data></component></image></d>",
       {{"q.jpg", 5}},
       true},
      {"cdata_comments_instructions",
       "<?xml version='1.0' standalone='yes'?><!-- lead --><d><?app do this?><image>"
       "<![CDATA[<component><data><file path=\"hidden\"/></data></component>]]>"
       "<!-- <component> --><component><data>text<file path=\"seen\"/></data></component>"
       "</image></d><!-- tail -->",
       {{"seen", 0}},
       true},
      {"other_elements_ignored",
       "<d><note/><image><extra/><component><meta/><data><other/><file path=\"p\" frame=\"6\" "
       "size=\"9\"/></data></component><extra/><component><data><file path=\"r\"/></data>"
       "</component></image><image><component><data><file path=\"second image\"/></data>"
       "</component></image></d>",
       {{"p", 6}, {"r", 0}},
       true},
      {"image_as_root", "<image><component><data><file path=\"p\"/></data></component></image>", {}, true},
      {"no_path", "<d><image><component><data><file frame=\"1\"/></data></component></image></d>", {}, true},
      {"truncated_in_third",
       "<d><image><component><data><file path=\"1\"/></data></component>"
       "<component><data><file path=\"2\"/></data></component>"
       "<component><data><file pa",
       {{"1", 0}, {"2", 0}},
       false},
      {"mismatched_end_tag",
       "<d><image><component><data><file path=\"1\"/></data></component>"
       "<component><data><file path=\"2\"/></dta></component></image></d>",
       {{"1", 0}, {"2", 0}},
       false},
      {"unquoted_value",
       "<d><image><component><data><file path=plain frame=\"1\"/></data></component></image></d>",
       {{"", 1}},
       false},
      {"second_root_ends",
       "<d><image><component><data><file path=\"1\"/></data></component></image></d>"
       "<e><image/></e>",
       {{"1", 0}},
       false},
      {"undeclared_entity_stays",
       "<d><image><component><data><file path=\"&nope;&#0;&#xD800;&#x110000;\"/></data></component>"
       "</image></d>",
       {{"&nope;&#0;&#xD800;&#x110000;", 0}},
       false},
      {"frame_leading_decimal",
       "<d><image><component><data><file path=\"a\" frame=\"12abc\"/></data></component>"
       "<component><data><file path=\"b\" frame=\"abc\"/></data></component></image></d>",
       {{"a", 12}, {"b", 0}},
       true},
      {"external_entity_declares_nothing",
       "<!DOCTYPE d [<!ENTITY ext SYSTEM \"/etc/passwd\">]>"
       "<d><image><component><data><file path=\"&ext;\"/></data></component></image></d>",
       {{"&ext;", 0}},
       false},
      {"empty", "", {}, false},
      {"no_root", "just text", {}, false},
  };
  return all;
}

// Adds the terminator that the library expects with a name: two zero bytes for UTF-16, one for
// 8-bit text. The length is passed explicitly because UTF-16 bytes contain zeros of their own.
// UTF-16 with a byte-order mark is passed as 8-bit on purpose, so the reader has to recognise it
// by the mark.
Oxel::FileSpecifier description(const std::string& bytes, StringEncoding encoding = StringEncoding8Bit) {
  const std::string withTerminator = bytes + std::string(encoding == StringEncodingUtf16 ? 2 : 1, '\0');
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(withTerminator.size()), withTerminator.data(), encoding),
      FileSpecifierDescription);
}

// Spells out UTF-16 byte by byte, so the result does not depend on the machine's byte order. The
// letter A (0x0041) becomes 00 41 in big-endian order and 41 00 in little-endian order.
std::string utf16Bytes(const std::string& utf8, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : Platform::toUtf16(utf8)) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    // The braces make a string of exactly two characters, so a zero byte is kept and does not end
    // the string.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Collects the components through the library's two calls, the count and then the lookup by index.
// It goes one index past the count to check that the lookup fails there too.
std::vector<Component> componentsOf(const Oxel::FileSpecifier& text, const char* what) {
  std::vector<Component> out;
  const int count = Oxel::countDescriptionComponents(text);
  for (int i = 0; i <= count; ++i) {
    Oxel::FileSpecifier path;
    // No description gives -1, so a lookup that succeeds without setting the frame spoils the
    // comparison.
    int frame = -1;
    const bool found = Oxel::findDescriptionComponentFile(text, i, path, &frame);
    if (i == count) {
      EXPECT_FALSE(found) << what << ": component past the count";
      break;
    }
    // A component without a path is counted but has no file to find. It is left out here, which is
    // why the row without a path expects an empty list.
    if (!found) continue;
    EXPECT_EQ(path.getKind(), FileSpecifierPath) << what;
    // The length is in bytes and includes the terminator. For "a.jpg" that is 12, and 12 / 2 - 1
    // gives the 5 characters of the name.
    const std::string utf8 = Platform::toUtf8(std::u16string(
        static_cast<const char16_t*>(path.getName().getData()),
        static_cast<std::size_t>(path.getName().getLength() / 2 - 1)));
    // The same specifier as the path given directly, terminator included.
    if (!utf8.empty()) {
      EXPECT_TRUE(path == widePath(utf8)) << what;
    }
    out.push_back({utf8, frame});
  }
  return out;
}

// Each text is read four times: as 8-bit text, as UTF-16 with a mark in both byte orders, and as a
// UTF-16 name without a mark. The expected components are the same for all four, including the
// texts with mistakes.
TEST(XmlDescriptionTest, ComponentsOfEveryText) {
  for (const DescriptionCase& c : cases()) {
    EXPECT_EQ(componentsOf(description(c.text), c.name), c.components) << c.name;
    for (bool bigEndian : {false, true})
      EXPECT_EQ(componentsOf(description(utf16Bytes(c.text, bigEndian, true)), c.name), c.components)
          << c.name << (bigEndian ? " UTF-16BE" : " UTF-16LE");
    // With no mark, the encoding passed with the name is all that tells the reader this is UTF-16.
    // The bytes are in little-endian order.
    const std::string wide = utf16Bytes(c.text, false, false);
    EXPECT_EQ(componentsOf(description(wide, StringEncodingUtf16), c.name), c.components)
        << c.name << " UTF-16 name";
  }
}

// The first text of the table has three components as a description, but none when the same
// characters are given as a path.
TEST(XmlDescriptionTest, OnlyDescriptionsHaveComponents) {
  const std::string text = cases().front().text;
  const Oxel::FileSpecifier asPath(Oxel::AsciiStringBuffer(text.c_str()), FileSpecifierPath);
  EXPECT_EQ(Oxel::countDescriptionComponents(asPath), 0);
  Oxel::FileSpecifier path;
  int frame = 0;
  EXPECT_FALSE(Oxel::findDescriptionComponentFile(asPath, 0, path, &frame));
  // A frame beyond the int range names no frame.
  const std::string huge =
      "<d><image><component><data><file path=\"a\" frame=\"99999999999\"/></data></component>"
      "</image></d>";
  // 99999999999 is above the int maximum of 2147483647. The component still counts, but looking up
  // its file fails.
  EXPECT_EQ(Oxel::countDescriptionComponents(description(huge)), 1);
  EXPECT_FALSE(Oxel::findDescriptionComponentFile(description(huge), 0, path, &frame));
}

// expat's reading: the file elements of the components of the root's first image.
struct ExpatComponents {
  // Open elements at the moment, including the one being handled: the root is 1, an image 2, a
  // component 3, data 4 and a file 5.
  int depth = 0;
  int imageDepth = 0;  // depth of the first image child of the root, 0 before it
  // Set when the first image closes, so that a later image under the root is not entered.
  bool imageDone = false;
  // The two "in" flags say which element is open; the two "have" flags make the first data of a
  // component and the first file of that data the ones that count.
  bool inComponent = false, inData = false, haveData = false, haveFile = false;
  std::vector<Component> components;
  // Runs parallel to components and says whether that component's file had a path.
  std::vector<bool> found;
};

// Follows the path root, image, component, data, file by checking the depth together with the
// name, so an element of the right name in the wrong place is ignored. Each branch relies on the
// flag set by the one before it.
void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* s = static_cast<ExpatComponents*>(data);
  ++s->depth;
  const std::string element = name;
  if (s->depth == 2 && element == "image" && !s->imageDone && !s->imageDepth) {
    s->imageDepth = 2;
  } else if (s->imageDepth && s->depth == 3 && element == "component") {
    s->inComponent = true;
    s->haveData = false;
    // The entry is added when the component opens, before its file is known, so the frame stays 0
    // if no attribute sets it.
    s->components.push_back({});
    s->found.push_back(false);
  } else if (s->inComponent && s->depth == 4 && element == "data" && !s->haveData) {
    s->inData = true;
    s->haveData = true;
    s->haveFile = false;
  } else if (s->inData && s->depth == 5 && element == "file" && !s->haveFile) {
    s->haveFile = true;
    // expat passes names and values in turn, ending with null. Defaults from an ATTLIST are among
    // them, which is how the row with a default frame works here too.
    for (int i = 0; attributes[i]; i += 2) {
      const std::string attribute = attributes[i];
      if (attribute == "path") {
        s->components.back().path = attributes[i + 1];
        s->found.back() = true;
      } else if (attribute == "frame") {
        // atoi reads the leading digits, so "12abc" gives 12 and "abc" gives 0, as the table
        // expects.
        s->components.back().frame = std::atoi(attributes[i + 1]);
      }
    }
  }
}

// Undoes what expatStart set for the element that is closing. The depth still includes that
// element during the checks, so it is lowered last.
void XMLCALL expatEnd(void* data, const XML_Char*) {
  auto* s = static_cast<ExpatComponents*>(data);
  if (s->inData && s->depth == 4) s->inData = false;
  if (s->inComponent && s->depth == 3) s->inComponent = false;
  if (s->imageDepth && s->depth == 2) {
    s->imageDepth = 0;
    s->imageDone = true;
  }
  --s->depth;
}

// Parses the bytes in one piece and returns the components that have a path. With no encoding
// given, expat works it out from the byte-order mark or the declaration and otherwise takes UTF-8.
std::vector<Component> expatComponents(const std::string& bytes) {
  ExpatComponents state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, expatStart, expatEnd);
  // The final 1 says that no more input follows, so a text that ends too early is reported as an
  // error.
  const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_ERROR;
  XML_ParserFree(parser);
  EXPECT_TRUE(ok) << "expat refused the text";
  std::vector<Component> out;
  // Components without a path are dropped, just as componentsOf skips them, so both lists can be
  // compared with the same table.
  for (std::size_t i = 0; i < state.components.size(); ++i)
    if (state.found[i]) out.push_back(state.components[i]);
  return out;
}

// UTF-16 made by iconv, with a byte-order mark.
std::string iconvUtf16(const std::string& utf8, bool bigEndian) {
  // One directory serves all calls, and each call overwrites the same file, so the calls must not
  // overlap.
  static const ScratchDirectory dir;
  const std::string in = dir.file("utf8.xml");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before iconv reads it.
  std::ofstream(in, std::ios::binary) << utf8;
  // iconv writes no mark when the byte order is part of the encoding's name, so it is put in front
  // here.
  const std::string bom = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  return bom + OutsideTools::run("iconv -f UTF-8 -t " + std::string(bigEndian ? "UTF-16BE" : "UTF-16LE") +
                                 " '" + in + "'");
}

// Checks the table itself against an independent parser, then gives the library the UTF-16 bytes
// that iconv made, which do not come from utf16Bytes. A mistake shared by the table and the
// library, or one in that helper, would show here.
TEST(XmlDescriptionTest, ExpatReadsTheSameComponents) {
  for (const DescriptionCase& c : cases()) {
    // expatComponents counts a refused text as a test failure, so the texts with mistakes are left
    // out.
    if (!c.wellFormed) continue;
    EXPECT_EQ(expatComponents(c.text), c.components) << c.name;
    for (bool bigEndian : {false, true}) {
      const std::string utf16 = iconvUtf16(c.text, bigEndian);
      EXPECT_EQ(expatComponents(utf16), c.components) << c.name;
      EXPECT_EQ(componentsOf(description(utf16), c.name), c.components) << c.name;
    }
  }
}

}  // namespace
