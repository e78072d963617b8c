// Feeds arbitrary bytes to the XML description parser: the bytes as 8-bit
// text and behind a UTF-16 byte-order mark (either order) are parsed, the
// tree is walked with getXmlNode and getXmlAttribute and freed, and both
// component queries of the session run over the bytes as a description.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/session/SessionHooks.h"
#include "core/xml/XmlNode.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"

namespace {

void walk(Oxel::XmlNode* root) {
  // Every element in document order, without recursion.
  std::vector<Oxel::XmlNode*> pending{root};
  while (!pending.empty()) {
    Oxel::XmlNode* node = pending.back();
    pending.pop_back();
    for (const Oxel::XmlAttribute& a : node->attributes) Oxel::getXmlAttribute(node, a.name.c_str());
    Oxel::getXmlAttribute(node, "frame");
    for (Oxel::XmlNode* c = node->child; c; c = c->ordered) pending.push_back(c);
  }
  Oxel::getXmlNode(root, "image", 0, "component", 1, "data", -1, Oxel::kXmlPathEnd);
}

void parse(std::vector<char> bytes) {
  bytes.push_back('\0');
  Oxel::XmlNode* root = Oxel::parseXmlString(bytes.data(), static_cast<int>(bytes.size()));
  if (root) walk(root);
  Oxel::freeXml(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> text(data, data + size);
  parse(text);
  for (const char* bom : {"\xFF\xFE", "\xFE\xFF"}) {
    std::vector<char> utf16(bom, bom + 2);
    utf16.insert(utf16.end(), text.begin(), text.end());
    parse(utf16);
  }
  std::vector<char> terminated(text);
  terminated.push_back('\0');
  const Oxel::FileSpecifier description(
      Oxel::StringBuffer(static_cast<int>(terminated.size()), terminated.data(), StringEncoding8Bit),
      FileSpecifierDescription);
  const int count = Oxel::countDescriptionComponents(description);
  for (int i = 0; i <= count && i < 4; ++i) {
    Oxel::FileSpecifier path;
    int frame = 0;
    Oxel::findDescriptionComponentFile(description, i, path, &frame);
  }
  return 0;
}
