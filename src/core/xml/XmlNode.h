#pragma once

// A small XML parser for image descriptions. It never reports an error: on
// malformed text it returns the tree built so far. It reads only the buffer
// it is given, fetches nothing from outside (external entities declare
// nothing) and bounds entity expansion, so hostile text ends quickly in
// bounded memory.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oxel/HeapOperators.h"

namespace Oxel {

// Containers of the tree take their memory from the library's allocators.
template <class T>
struct XmlAllocator {
  using value_type = T;
  XmlAllocator() = default;
  template <class U>
  XmlAllocator(const XmlAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(HeapOperators::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) { HeapOperators::operator delete(p); }
  template <class U>
  bool operator==(const XmlAllocator<U>&) const { return true; }
};

using XmlString = std::basic_string<char, std::char_traits<char>, XmlAllocator<char>>;
template <class T>
using XmlVector = std::vector<T, XmlAllocator<T>>;

struct XmlAttribute {
  XmlString name;
  XmlString value;
  bool rewritten = false;  // the value differs from the text as written
};

// What an element's flags say: every string of the tree is its own copy.
enum XmlNodeFlags : int {
  XmlNodeOwnsName = 1,
  XmlNodeOwnsAttributes = 2,
  XmlNodeOwnsText = 4,
};

// One element of the parsed tree.
struct XmlNode : HeapOperators {
  XmlString name;
  XmlVector<XmlAttribute> attributes;
  XmlString text;               // character data, entities decoded
  std::size_t offset = 0;       // where the element stands in its parent's text
  XmlNode* next = nullptr;      // next element of the same name under the same parent
  XmlNode* sibling = nullptr;   // next sibling of another name
  XmlNode* ordered = nullptr;   // next sibling in document order
  XmlNode* child = nullptr;     // first child
  XmlNode* parent = nullptr;
  int flags = XmlNodeOwnsName | XmlNodeOwnsAttributes | XmlNodeOwnsText;

  virtual ~XmlNode();

  // Tails of the chains, so that adding a child takes constant time.
  XmlNode* lastOrdered_ = nullptr;
  XmlNode* lastSibling_ = nullptr;
  XmlNode* lastOfName_ = nullptr;  // on the first element of a name: the chain's last
  using NameIndex = std::unordered_map<std::string_view, XmlNode*, std::hash<std::string_view>,
                                       std::equal_to<std::string_view>,
                                       XmlAllocator<std::pair<const std::string_view, XmlNode*>>>;
  std::unique_ptr<NameIndex> firstOfName_;  // children by name
};

struct XmlEntity {
  XmlString name;
  XmlString value;
  std::size_t expandedSize = 0;  // bytes of the value with every reference in it expanded
};

struct XmlAttributeDefault {
  XmlString element;
  XmlString attribute;
  XmlString value;
  bool hasValue = false;  // false for #REQUIRED and #IMPLIED
  bool notCdata = false;  // declared with a type other than CDATA
};

struct XmlInstruction {
  XmlString target;
  XmlVector<XmlString> contents;
};

// The document's root element, with the document's tables.
struct XmlRoot : XmlNode {
  char* source = nullptr;  // the parsed buffer (a converted copy is owned)
  std::size_t sourceLength = 0;
  bool ownsSource = false;
  XmlVector<XmlEntity> entities;           // the five predefined, then the declared
  XmlVector<XmlEntity> parameterEntities;
  XmlVector<XmlAttributeDefault> attributeDefaults;
  XmlVector<XmlInstruction> instructions;
  bool standalone = false;
  std::size_t expansionBudget = 0;  // bytes entity expansion may still make

  // Positions in the entity tables by name (the first declaration counts).
  struct NameHash {
    std::size_t operator()(const XmlString& s) const noexcept {
      return std::hash<std::string_view>{}(std::string_view(s));
    }
  };
  using EntityIndex =
      std::unordered_map<XmlString, std::size_t, NameHash, std::equal_to<XmlString>,
                         XmlAllocator<std::pair<const XmlString, std::size_t>>>;
  EntityIndex entityIndex;
  EntityIndex parameterEntityIndex;
  // Attribute defaults by element name, a zero byte and attribute name.
  EntityIndex attributeDefaultIndex;
  EntityIndex instructionIndex;  // instructions by target

  // The default declared for the element's attribute, or null.
  const XmlAttributeDefault* findAttributeDefault(std::string_view element,
                                                  std::string_view attribute) const;

  ~XmlRoot() override;
};

// Caps of entity expansion in one document.
inline constexpr std::size_t kXmlExpansionLimit = 1024 * 1024;
inline constexpr int kXmlExpansionDepth = 32;

// Ends the name-index path of getXmlNode, as a null or empty name does.
inline const char* const kXmlPathEnd = reinterpret_cast<const char*>(~std::uintptr_t{0});

// Parses text[0 .. length - 1] in place: the byte at length - 1 becomes a
// terminating zero (pass the terminator inside the length). Text starting
// with a UTF-16 byte-order mark (FE FF or FF FE) is converted to UTF-8 first.
// Null only for a null text or a length below 1.
XmlNode* parseXmlString(char* text, int length);
XmlNode* getXmlChild(XmlNode* node, const char* name);
// name, index, name, index, ..., then a terminator (null, "" or kXmlPathEnd);
// a negative index gives the first child of that name at once.
XmlNode* getXmlNode(XmlNode* node, ...);
XmlNode* getXmlNodeV(XmlNode* node, va_list path);
// The attribute's value, else its declared default, else null.
const char* getXmlAttribute(XmlNode* node, const char* name);
void freeXml(XmlNode* root);

}  // namespace Oxel
