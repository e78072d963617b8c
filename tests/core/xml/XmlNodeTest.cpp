// The XML parser itself: tree chains, paths, attributes and their declared
// defaults, text, instructions, and hostile text that must end quickly in
// bounded memory without reading or writing outside the buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/xml/XmlNode.h"

namespace {

using Oxel::XmlNode;
using Oxel::XmlRoot;

// A parse of a heap copy of exactly text plus its terminator, so that any
// access outside it is an overrun the sanitizer reports.
class Parsed {
 public:
  // The length given to the parser counts the terminator when there is one, so "<r/>" goes in as
  // 5. Without it the length is that of the bare text, and the parser gives up the last byte of
  // the text to make room for its own terminator.
  explicit Parsed(const std::string& text, bool terminator = true)
      : buffer_(new char[text.size() + (terminator ? 1 : 0)]) {
    std::memcpy(buffer_.get(), text.data(), text.size());
    const int length = static_cast<int>(text.size()) + (terminator ? 1 : 0);
    if (terminator) buffer_[text.size()] = '\0';
    root_ = Oxel::parseXmlString(buffer_.get(), length);
  }
  // The body runs before the members are destroyed, so the tree is released while the buffer it
  // was parsed from still exists.
  ~Parsed() { Oxel::freeXml(root_); }
  XmlNode* root() const { return root_; }
  // Null when the root is null or is not an XmlRoot, so a test checks the result before it reads
  // the tables.
  XmlRoot* tables() const { return dynamic_cast<XmlRoot*>(root_); }
  char* buffer() const { return buffer_.get(); }

 private:
  std::unique_ptr<char[]> buffer_;
  XmlNode* root_ = nullptr;
};

std::string str(const Oxel::XmlString& s) { return std::string(s.data(), s.size()); }

// The children are linked in two ways at once: ordered runs through them in document order, while
// next joins those of one name and sibling leads from the first of one name to the first of
// another. Both y elements therefore count as one sibling of x0, although they stand between the x
// elements.
TEST(XmlNodeTest, ChainsOfTheTree) {
  const Parsed p("<r>a<x i='0'/>b<y/><x i='1'><z/></x>c<y/><x i='2'/></r>");
  XmlNode* root = p.root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(str(root->name), "r");
  EXPECT_EQ(str(root->text), "abc");
  XmlNode* x0 = Oxel::getXmlChild(root, "x");
  ASSERT_NE(x0, nullptr);
  // offset is the place in the parent's joined text where the element stood: x0 comes after "a",
  // so 1, and the second x after "ab", so 2 further down.
  EXPECT_EQ(x0->offset, 1u);
  EXPECT_STREQ(Oxel::getXmlAttribute(x0->next, "i"), "1");
  EXPECT_STREQ(Oxel::getXmlAttribute(x0->next->next, "i"), "2");
  EXPECT_EQ(x0->next->next->next, nullptr);
  EXPECT_EQ(str(x0->sibling->name), "y");
  EXPECT_EQ(x0->sibling->sibling, nullptr);
  EXPECT_EQ(x0->sibling->next, x0->sibling->next);
  // Document order: x y x y x.
  std::string order;
  for (XmlNode* n = root->child; n; n = n->ordered) order += str(n->name);
  EXPECT_EQ(order, "xyxyx");
  EXPECT_EQ(x0->next->child->parent, x0->next);
  EXPECT_EQ(x0->next->offset, 2u);
}

// A path is pairs of a name and an index from 0, closed by an end mark. The steps "a", 1, "b", 0
// take the second a and then its first b, whose n is 2.
TEST(XmlNodeTest, PathsAndTheirEnds) {
  const Parsed p("<r><a><b n='0'/><b n='1'/></a><a><b n='2'/></a></r>");
  XmlNode* root = p.root();
  EXPECT_STREQ(Oxel::getXmlAttribute(Oxel::getXmlNode(root, "a", 1, "b", 0, nullptr), "n"), "2");
  EXPECT_STREQ(Oxel::getXmlAttribute(Oxel::getXmlNode(root, "a", 0, "b", 1, ""), "n"), "1");
  EXPECT_STREQ(Oxel::getXmlAttribute(Oxel::getXmlNode(root, "a", 0, "b", 1, Oxel::kXmlPathEnd), "n"), "1");
  // A step that finds nothing makes the whole lookup null: index 2 is past the two a elements, and
  // no c exists.
  EXPECT_EQ(Oxel::getXmlNode(root, "a", 2, "b", 0, nullptr), nullptr);
  EXPECT_EQ(Oxel::getXmlNode(root, "a", 0, "c", 0, nullptr), nullptr);
  // A negative index stops at the first child of that name.
  EXPECT_EQ(Oxel::getXmlNode(root, "a", -1, "b", 1, nullptr), Oxel::getXmlChild(root, "a"));
  // With no steps the answer is the starting node itself, and a null start gives null.
  EXPECT_EQ(Oxel::getXmlNode(root, nullptr), root);
  EXPECT_EQ(Oxel::getXmlNode(nullptr, "a", 0, nullptr), nullptr);
}

// Only c and g are written on e; a, d, f and q come from the two declarations, which add up for
// the same element. The '>' inside the quoted default of q must not end its declaration.
TEST(XmlNodeTest, AttributeDefaultsAndNormalisation) {
  const Parsed p(
      "<!DOCTYPE r [<!ATTLIST e a CDATA 'deflt' b CDATA #IMPLIED c NMTOKENS #REQUIRED "
      "d (x|y) 'y' f CDATA #FIXED 'fixed'><!ATTLIST e q CDATA 'a>b'>]>"
      "<r><e c='  one   two  ' g=' keep  spaces '/><other/></r>");
  XmlNode* e = Oxel::getXmlChild(p.root(), "e");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "a"), "deflt");
  EXPECT_EQ(Oxel::getXmlAttribute(e, "b"), nullptr);
  // c is declared as a token list, so its outer spaces go and inner runs shrink to one. g is not
  // declared, so its spaces stay as written.
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "c"), "one two");
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "d"), "y");
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "f"), "fixed");
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "q"), "a>b");
  EXPECT_STREQ(Oxel::getXmlAttribute(e, "g"), " keep  spaces ");
  EXPECT_EQ(Oxel::getXmlAttribute(e, "h"), nullptr);
  EXPECT_EQ(Oxel::getXmlAttribute(Oxel::getXmlChild(p.root(), "other"), "a"), nullptr);
  // The written attributes keep their order, c at 0 and g at 1. Only c had its value changed by
  // the normalisation above.
  EXPECT_TRUE(e->attributes.at(0).rewritten);
  EXPECT_FALSE(e->attributes.at(1).rewritten);
}

// Both "\r\n" and a lone "\r" become "\n", inside CDATA as well. References are resolved in
// ordinary text but stay literal in CDATA, which is why "&amp;" survives there.
TEST(XmlNodeTest, TextLineEndsCdataAndInstructions) {
  const Parsed p(
      "<?xml version='1.0' standalone='yes'?><?app one?><r>a\r\nb\rc&lt;&gt;&quot;&apos;&amp;"
      "<![CDATA[<&amp;>\r\n]]><?app two?><!-- x --></r>");
  EXPECT_EQ(str(p.root()->text), "a\nb\nc<>\"'&<&amp;>\n");
  XmlRoot* tables = p.tables();
  ASSERT_NE(tables, nullptr);
  EXPECT_TRUE(tables->standalone);
  // Instructions are grouped by target: one entry for app holds "one" from before the root and
  // "two" from inside it. The XML declaration is not counted as an instruction.
  ASSERT_EQ(tables->instructions.size(), 1u);
  EXPECT_EQ(str(tables->instructions[0].target), "app");
  ASSERT_EQ(tables->instructions[0].contents.size(), 2u);
  EXPECT_EQ(str(tables->instructions[0].contents[1]), "two");
  // The five predefined entities lead the table.
  ASSERT_GE(tables->entities.size(), 5u);
  EXPECT_EQ(str(tables->entities[0].name), "lt");
  EXPECT_EQ(str(tables->entities[4].name), "amp");
}

TEST(XmlNodeTest, ParameterEntitiesAndStandalone) {
  // In a standalone document a parameter entity feeds later declarations.
  const Parsed standalone(
      "<?xml version='1.0' standalone='yes'?><!DOCTYPE r [<!ENTITY % p 'pv'>"
      "<!ENTITY g '%p;-g'>]><r>&g;</r>");
  EXPECT_EQ(str(standalone.root()->text), "pv-g");
  // Otherwise a parameter-entity reference in the subset ends it.
  const Parsed other("<!DOCTYPE r [<!ENTITY % p 'pv'> %p; <!ENTITY g 'late'>]><r>&g;</r>");
  // g is declared after %p; and so is never seen, which leaves its reference in the text as
  // written.
  EXPECT_EQ(str(other.root()->text), "&g;");
}

// Length 11 covers the spare X, and that byte is overwritten by the terminator. Null text gives
// null whatever the length, while a buffer of one byte still gives a root that has to be freed.
TEST(XmlNodeTest, TerminatorGoesAtTheLastByte) {
  const std::string text = "<r>abc</r>X";
  Parsed p(text, false);
  EXPECT_EQ(p.buffer()[text.size() - 1], '\0');
  EXPECT_EQ(str(p.root()->text), "abc");
  EXPECT_EQ(Oxel::parseXmlString(nullptr, 5), nullptr);
  char one[1] = {'<'};
  XmlNode* empty = Oxel::parseXmlString(one, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(str(empty->name), "");
  Oxel::freeXml(empty);
}

// ---- hostile text --------------------------------------------------------

TEST(XmlHostileTest, BillionLaughsStaysWithinTheCap) {
  // Each level refers ten times to the one below, so l9 stands for 10^9 copies of "lol", about 3
  // GB if fully expanded.
  std::string text = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
  for (int i = 1; i < 10; ++i)
    text += "<!ENTITY l" + std::to_string(i) + " '" + [&] {
      std::string v;
      for (int k = 0; k < 10; ++k) v += "&l" + std::to_string(i - 1) + ";";
      return v;
    }() + "'>";
  text += "]><r a='&l9;'>&l9;&l5;&l5;</r>";
  const Parsed p(text);
  ASSERT_NE(p.root(), nullptr);
  // The limit is checked on text and on an attribute value, as both expand entities. The two l5
  // references come after the large one, so they show that later expansions do not pass the limit
  // either.
  EXPECT_LE(p.root()->text.size(), Oxel::kXmlExpansionLimit + 16);
  EXPECT_LE(p.root()->attributes.at(0).value.size(), Oxel::kXmlExpansionLimit + 16);
}

// Entities of nothing but references to an empty one: no output, but an
// endless amount of work without a cost per expansion.
TEST(XmlHostileTest, LaughsOfNothingEndQuickly) {
  std::string text = "<!DOCTYPE r [<!ENTITY l0 ''>";
  for (int i = 1; i < 30; ++i) {
    text += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) text += "&l" + std::to_string(i - 1) + ";";
    text += "'>";
  }
  text += "]><r a='&l29;'>&l29;&l29;</r>";
  const Parsed p(text);
  ASSERT_NE(p.root(), nullptr);
  EXPECT_LE(p.root()->text.size(), text.size());
}

// One long entity used many times, with no nesting: 20000 references of 50000 bytes would make
// 10^9 bytes. The bound adds the source length, which leaves room for references kept as written.
TEST(XmlHostileTest, QuadraticBlowUpStaysWithinTheCap) {
  std::string text = "<!DOCTYPE r [<!ENTITY big '" + std::string(50000, 'x') + "'>]><r>";
  for (int i = 0; i < 20000; ++i) text += "&big;";
  text += "</r>";
  const Parsed p(text);
  EXPECT_LE(p.root()->text.size(), Oxel::kXmlExpansionLimit + text.size());
}

// The elements are 200000 deep and never closed, so a parse or a release that recursed for each
// level could run out of stack. The 50000 siblings all have different names, so none can share a
// chain of equal names, and the last one must still be found.
TEST(XmlHostileTest, DeepNestingAndManySiblings) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  const Parsed nested(deep);
  EXPECT_NE(Oxel::getXmlChild(nested.root(), "a"), nullptr);
  std::string wide = "<r>";
  for (int i = 0; i < 50000; ++i) wide += "<n" + std::to_string(i) + "/>";
  wide += "</r>";
  const Parsed siblings(wide);
  EXPECT_NE(Oxel::getXmlChild(siblings.root(), "n49999"), nullptr);
}

TEST(XmlHostileTest, EveryCutOfEveryConstruct) {
  const std::string text =
      "<?xml version='1.0' standalone='no'?><!DOCTYPE d [<!ENTITY e 'v&#65;'><!ENTITY % p 'x'>"
      "<!ATTLIST file frame CDATA '1' kind NMTOKEN #IMPLIED><!ELEMENT d ANY>]>"
      "<d><!-- c --><image><component><data><file path=\"a&amp;&e;&#x263A;\" frame='2'/>"
      "</data></component><![CDATA[x]]><?pi t?></image>text&#233;</d>";
  // The range runs from no text at all to the whole document. A root must come back each time, but
  // most cuts lack the path, so the lookup result is unused and a null node reaches
  // getXmlAttribute.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const Parsed p(text.substr(0, cut));
    ASSERT_NE(p.root(), nullptr);
    Oxel::getXmlAttribute(Oxel::getXmlNode(p.root(), "image", 0, "component", 0, "data", 0, "file",
                                           0, nullptr),
                          "frame");
  }
}

// 1114112 is 0x110000, one past the last code point, so it stays as written, while 0x10FFFF
// becomes its four UTF-8 bytes. The longer numbers must not wrap round into the valid range, and
// references without digits are left alone.
TEST(XmlHostileTest, CharacterReferencesOutOfRange) {
  const Parsed p("<r>&#99999999999999999999;&#x7FFFFFFFFFFF;&#1114112;&#x10FFFF;&#;&#x;</r>");
  EXPECT_EQ(str(p.root()->text),
            "&#99999999999999999999;&#x7FFFFFFFFFFF;&#1114112;\xF4\x8F\xBF\xBF&#;&#x;");
}

TEST(XmlHostileTest, OddUtf16AndLoneSurrogates) {
  // FF FE, then "<r>", a lone high surrogate, "</r>" and one odd byte.
  std::string text = std::string("\xFF\xFE", 2);
  // The low byte goes first, to match the FF FE mark.
  for (char16_t u : std::u16string(u"<r>") + char16_t(0xD800) + u"</r>") {
    text += static_cast<char>(u & 0xFF);
    text += static_cast<char>(u >> 8);
  }
  text += 'Z';
  const Parsed p(text);
  EXPECT_EQ(str(p.root()->name), "r");
  // These three bytes are U+FFFD in UTF-8, the replacement for the surrogate that has no partner.
  EXPECT_EQ(str(p.root()->text), "\xEF\xBF\xBD");
}

}  // namespace
