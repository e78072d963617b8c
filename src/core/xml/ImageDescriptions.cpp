// The component queries of XML image descriptions: the session's
// getComponentCount and getComponentFile come here.

#include <climits>
#include <cstring>

#include "core/base/PathSpecifier.h"
#include "core/session/SessionHooks.h"
#include "core/xml/XmlNode.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"

namespace Oxel {

namespace {

// The description's text as UTF-8, parsed from a private copy that ends with
// a zero of its own, so that no byte of the caller's is touched.
class ParsedDescription {
 public:
  explicit ParsedDescription(const FileSpecifier& description) {
    if (description.getKind() != FileSpecifierDescription) return;
    StringBuffer utf8;
    convertStringEncoding(description.getName(), utf8, StringEncodingUtf8);
    const int length = utf8.getData() ? utf8.getLength() : 0;
    if (length < 0) return;
    copy_ = static_cast<char*>(HeapOperators::operator new(static_cast<std::size_t>(length) + 1));
    if (length > 0) std::memcpy(copy_, utf8.getData(), static_cast<std::size_t>(length));
    copy_[length] = '\0';
    root_ = parseXmlString(copy_, length + 1);
  }
  ~ParsedDescription() {
    freeXml(root_);
    HeapOperators::operator delete(copy_);
  }
  ParsedDescription(const ParsedDescription&) = delete;
  ParsedDescription& operator=(const ParsedDescription&) = delete;

  XmlNode* root() const { return root_; }

 private:
  char* copy_ = nullptr;
  XmlNode* root_ = nullptr;
};

// The leading decimal of a frame value ("abc" gives 0); false past the int range.
bool leadingDecimal(const char* text, int& out) {
  long long value = 0;
  std::size_t i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  for (; text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int countDescriptionComponents(const FileSpecifier& description) {
  const ParsedDescription parsed(description);
  XmlNode* component = getXmlNode(parsed.root(), "image", 0, "component", 0, kXmlPathEnd);
  int count = 0;
  for (; component; component = component->next) ++count;
  return count;
}

bool findDescriptionComponentFile(const FileSpecifier& description, int index,
                                  FileSpecifier& path, int* frame) {
  const ParsedDescription parsed(description);
  XmlNode* file = getXmlNode(parsed.root(), "image", 0, "component", index, "data", 0, "file",
                             0, kXmlPathEnd);
  const char* name = getXmlAttribute(file, "path");
  if (!name) return false;
  int frameIndex = 0;
  if (const char* value = getXmlAttribute(file, "frame"))
    if (!leadingDecimal(value, frameIndex)) return false;
  path = pathSpecifierFromUtf8(name);
  if (frame) *frame = frameIndex;
  return true;
}

}  // namespace Oxel
