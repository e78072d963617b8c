/*
 * Turns XML text into a tree of heap nodes in one forward pass and answers lookups by child name,
 * index and attribute. parseXmlString fills the predefined entities, converts UTF-16 input and
 * starts a Parser, whose run loop gives each piece of markup to one handler; the first handler
 * that returns false ends the pass and the tree stays as built. The handlers share the read
 * position, the innermost open element and the tables kept in the root. Entities must be declared
 * before the text that uses them, because references are replaced as soon as that text is read.
 */
#include "core/xml/XmlNode.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf16.h"

namespace Oxel {

namespace {

using View = std::string_view;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 128 up count as name starts, so names in UTF-8 outside ASCII are accepted without
// being decoded. The cast matters where char is signed, since such bytes would compare as
// negative.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 128;
}

// Stops of an element or attribute name.
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '\0'; }

// Writes one to four bytes depending on the size of the code point: 0x20AC takes the three-byte
// branch and gives E2 82 AC. The caller must already have ruled out surrogates and values above
// 0x10FFFF; nothing is checked here.
void appendUtf8(XmlString& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A character reference at s ("&#...;"): its code point and length, or 0
// when it is not one this parser replaces.
std::size_t characterReference(View s, std::uint32_t& code) {
  // Starts after "&#". For "&#x41;" the x moves i to 3, two digits make 0x41, the semicolon stands
  // at 5 and the returned length is 6.
  std::size_t i = 2;
  int base = 10;
  if (i < s.size() && s[i] == 'x') {
    base = 16;
    ++i;
  }
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    value = value * base + d;
    // Checked after every digit, so a long run of digits stops here before the 32-bit value can
    // overflow.
    if (value > 0x10FFFF) return 0;
  }
  if (digits == 0 || i >= s.size() || s[i] != ';') return 0;
  // Zero would put a terminator inside the strings, and surrogates are not characters, so both
  // stay in the text as written.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return i + 1;
}

// The name of an entity reference at s ("&name;" or "%name;") and its length.
std::size_t entityReference(View s, View& name) {
  std::size_t i = 1;
  // White space, quotes and the start of other markup end the scan, so a lone '&' in running text
  // is not paired with a semicolon far behind it. For "&lt;" the name is "lt" and the length 4.
  while (i < s.size() && s[i] != ';' && !isSpace(s[i]) && s[i] != '&' && s[i] != '<' &&
         s[i] != '%' && s[i] != '"' && s[i] != '\'')
    ++i;
  if (i == 1 || i >= s.size() || s[i] != ';') return 0;
  name = s.substr(1, i - 1);
  return i + 1;
}

// The pointer leads into the table's vector, so the next addEntity on that table may invalidate
// it.
const XmlEntity* findEntity(const XmlRoot& root, bool parameter, View name) {
  const XmlRoot::EntityIndex& index = parameter ? root.parameterEntityIndex : root.entityIndex;
  const auto found = index.find(XmlString(name.data(), name.size()));
  if (found == index.end()) return nullptr;
  return &(parameter ? root.parameterEntities : root.entities)[found->second];
}

// emplace leaves an existing name alone, so the first declaration keeps winning. A repeated one is
// still stored in the table, but no name leads to it. The index entry is made first because it
// needs the table's size before the push and the name before the move.
void addEntity(XmlRoot& root, bool parameter, XmlEntity entity) {
  XmlVector<XmlEntity>& table = parameter ? root.parameterEntities : root.entities;
  XmlRoot::EntityIndex& index = parameter ? root.parameterEntityIndex : root.entityIndex;
  index.emplace(entity.name, table.size());
  table.push_back(std::move(entity));
}

// Text replaces character and general entity references. Attribute does the same and also turns
// white space into spaces. EntityValue replaces character and parameter references but keeps
// general ones as written, to be expanded when the entity is used.
enum class DecodeMode { Text, Attribute, EntityValue };

// lt, gt, quot, apos and amp lead every entity table and cost no budget.
constexpr std::size_t kPredefinedCount = 5;

// Reads the buffer from p_ to end_ and builds below the given root, which it does not own. A
// handler that returns true has moved p_ past its markup, which is what keeps run going forward.
// open_ is null before the root element starts and again after it closes.
class Parser {
 public:
  Parser(XmlRoot& root, const char* begin, const char* end) : root_(root), p_(begin), end_(end) {}
  void run();

 private:
  // Character data of text or a value: line ends, references, and in
  // attributes white space.
  void decode(View s, DecodeMode mode, XmlString& out, int depth = 0);
  void expandEntities(View s, XmlString& out, int depth);
  std::size_t expandedSizeOf(View value) const;
  bool refersTo(View value, View name, XmlVector<bool>& seen) const;

  bool startTag();
  bool endTag();
  bool skipPast(const char* terminator, View* body = nullptr);
  bool instruction();
  bool doctype();
  void subset(View s);
  bool entityDeclaration(View& s);
  bool attlistDeclaration(View& s);
  void addChild(XmlNode* child);
  void appendText(View raw, bool decodeIt);
  bool isNotCdata(View element, View attribute) const;

  View rest() const { return View(p_, static_cast<std::size_t>(end_ - p_)); }
  bool startsWith(const char* prefix) const {
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, prefix, n) == 0;
  }

  XmlRoot& root_;
  const char* p_;
  const char* end_;
  XmlNode* open_ = nullptr;  // innermost open element
  bool rootSeen_ = false;
  bool rootClosed_ = false;
};

// Copies s to out byte by byte and replaces what the mode allows. A reference that cannot be
// replaced falls through to the plain copy at the bottom: its first byte is copied and the rest
// follows as ordinary characters, so nothing is lost.
void Parser::decode(View s, DecodeMode mode, XmlString& out, int depth) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\r') {
      out += mode == DecodeMode::Attribute ? ' ' : '\n';
      i += i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    if (mode == DecodeMode::Attribute && isSpace(c)) {
      out += ' ';
      ++i;
      continue;
    }
    if (c == '&' && i + 1 < s.size() && s[i + 1] == '#') {
      std::uint32_t code = 0;
      if (const std::size_t n = characterReference(s.substr(i), code)) {
        // The character goes straight to the output, so a line feed written as "&#10;" in an
        // attribute survives, while a literal one becomes a space.
        appendUtf8(out, code);
        i += n;
        continue;
      }
    } else if ((c == '&' && mode != DecodeMode::EntityValue) || (c == '%' && mode == DecodeMode::EntityValue)) {
      View name;
      if (const std::size_t n = entityReference(s.substr(i), name)) {
        const XmlEntity* entity = findEntity(root_, c == '%', name);
        // Works by position: the predefined entities are the first in the vector, so a pointer
        // below the fifth offset is one of them.
        const bool predefined = c == '&' && entity && entity < root_.entities.data() + kPredefinedCount;
        // Every expansion costs at least one byte of the budget, so that
        // entities of empty values cannot make endless work either.
        const std::size_t cost = entity ? std::max<std::size_t>(entity->value.size(), 1) : 0;
        // Depth caps the recursion for every entity. For declared ones the budget must cover both
        // the value itself and its full expansion before any of it is written, so a reference too
        // large for the budget stays as text instead of being cut off halfway.
        if (entity && depth < kXmlExpansionDepth &&
            (predefined || (cost <= root_.expansionBudget &&
                            entity->expandedSize <= root_.expansionBudget))) {
          if (!predefined) root_.expansionBudget -= cost;
          // A parameter entity's value was already decoded when it was declared, so it is copied
          // as it is. A general entity may still hold references and is decoded again, one level
          // deeper.
          if (c == '%')
            out += entity->value;
          else
            decode(entity->value, mode, out, depth + 1);
          i += n;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
}

// Bytes the value makes once every general entity in it is expanded (saturating).
std::size_t Parser::expandedSizeOf(View value) const {
  std::size_t size = 0;
  for (std::size_t i = 0; i < value.size();) {
    View name;
    std::size_t n = 0;
    // Character references are not looked up; they are counted at their written length, which is
    // never shorter than the bytes they make. "a&lt;b" counts 1 + 1 + 1 = 3.
    if (value[i] == '&' && (i + 1 >= value.size() || value[i + 1] != '#')) n = entityReference(value.substr(i), name);
    const XmlEntity* entity = n ? findEntity(root_, false, name) : nullptr;
    if (entity) {
      size += entity->expandedSize;
      i += n;
    } else {
      ++size;
      ++i;
    }
    // Leaving as soon as the limit is passed keeps the sum small, and the caller only has to
    // compare the result with the limit.
    if (size > kXmlExpansionLimit) return kXmlExpansionLimit + 1;
  }
  return size;
}

// Whether the value refers to the entity name, directly or through others;
// each declared entity is looked into once.
bool Parser::refersTo(View value, View name, XmlVector<bool>& seen) const {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') continue;
    View ref;
    if (!entityReference(value.substr(i), ref)) continue;
    if (ref == name) return true;
    const XmlEntity* entity = findEntity(root_, false, ref);
    if (!entity) continue;
    const auto index = static_cast<std::size_t>(entity - root_.entities.data());
    // Without this mark, entities that share references would be walked again for each path that
    // leads to them. The vector needs one slot for each entity already in the table.
    if (seen[index]) continue;
    seen[index] = true;
    if (refersTo(entity->value, name, seen)) return true;
  }
  return false;
}

bool Parser::isNotCdata(View element, View attribute) const {
  const XmlAttributeDefault* d = root_.findAttributeDefault(element, attribute);
  return d && d->notCdata;
}

// Appends child to the open element, which must exist. Children named a, b, a, c end up on three
// chains: ordered links all four, next links the two a elements, and sibling links the first a to
// b and b to c. The name must be set before the call, because the name index keeps a view of it
// and not a copy.
void Parser::addChild(XmlNode* child) {
  XmlNode* parent = open_;
  child->parent = parent;
  // Text read so far gives the position: in "<a>xy<b/>z</a>" the text of a becomes "xyz" and b has
  // offset 2.
  child->offset = parent->text.size();
  if (!parent->child) {
    parent->child = child;
    parent->lastOrdered_ = child;
    parent->lastSibling_ = child;
    child->lastOfName_ = child;
    parent->firstOfName_ = std::make_unique<XmlNode::NameIndex>();
    parent->firstOfName_->emplace(View(child->name), child);
    return;
  }
  parent->lastOrdered_->ordered = child;
  parent->lastOrdered_ = child;
  auto found = parent->firstOfName_->find(View(child->name));
  if (found != parent->firstOfName_->end()) {
    XmlNode* first = found->second;
    // The tail pointer is kept up to date only on the first element of a name, so the chain is
    // reached through that element.
    first->lastOfName_->next = child;
    first->lastOfName_ = child;
  } else {
    parent->lastSibling_->sibling = child;
    parent->lastSibling_ = child;
    child->lastOfName_ = child;
    parent->firstOfName_->emplace(View(child->name), child);
  }
}

void Parser::appendText(View raw, bool decodeIt) {
  // Text before the root element or after its end has no element to go to and is dropped.
  if (!open_ || raw.empty()) return;
  if (decodeIt)
    decode(raw, DecodeMode::Text, open_->text);
  else
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Line ends count in CDATA too.
      if (raw[i] == '\r') {
        open_->text += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        open_->text += raw[i];
      }
    }
}

// Moves past the terminator; false (nothing moved) when it does not come.
bool Parser::skipPast(const char* terminator, View* body) {
  const View r = rest();
  const std::size_t at = r.find(terminator);
  if (at == View::npos) return false;
  if (body) *body = r.substr(0, at);
  // The body is a view into the buffer, not a copy.
  p_ += at + std::strlen(terminator);
  return true;
}

// Reads a whole start tag, attributes included, and only then links the element into the tree. If
// the text ends or breaks off inside the tag, a child element is discarded entirely, while the
// root keeps the name and attributes read until then.
bool Parser::startTag() {
  if (rootClosed_) return false;
  const char* nameStart = ++p_;
  while (p_ < end_ && !endsName(*p_)) ++p_;
  // The first tag fills the XmlRoot that already exists; later tags get a node of their own, which
  // the pointer frees on any early return.
  std::unique_ptr<XmlNode> node(rootSeen_ ? new XmlNode : nullptr);
  XmlNode* element = node ? node.get() : &root_;
  element->name.assign(nameStart, static_cast<std::size_t>(p_ - nameStart));
  for (;;) {
    while (p_ < end_ && isSpace(*p_)) ++p_;
    if (p_ >= end_) return false;
    if (*p_ == '/' || *p_ == '>') break;
    const char* attrStart = p_;
    while (p_ < end_ && !endsName(*p_)) ++p_;
    XmlAttribute attribute;
    attribute.name.assign(attrStart, static_cast<std::size_t>(p_ - attrStart));
    // Without this step the loop would stay on the same byte forever, since a name cannot begin
    // with it.
    if (attribute.name.empty()) ++p_;  // a stray byte such as '='
    while (p_ < end_ && isSpace(*p_)) ++p_;
    if (p_ < end_ && *p_ == '=') {
      ++p_;
      while (p_ < end_ && isSpace(*p_)) ++p_;
      if (p_ < end_ && (*p_ == '"' || *p_ == '\'')) {
        const char quote = *p_++;
        const char* valueStart = p_;
        while (p_ < end_ && *p_ != quote) ++p_;
        if (p_ >= end_) return false;
        const View raw(valueStart, static_cast<std::size_t>(p_ - valueStart));
        ++p_;
        decode(raw, DecodeMode::Attribute, attribute.value);
        // For types other than CDATA, spaces at both ends go and inner runs shrink to one: "  a
        // b " becomes "a b". This depends on the attribute list having been read before the
        // element.
        if (isNotCdata(element->name, attribute.name)) {
          XmlString collapsed;
          for (char c : attribute.value)
            if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
          while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
          attribute.value = collapsed;
        }
        attribute.rewritten = View(attribute.value) != raw;
      } else {
        // An unquoted value: the attribute is empty.
        while (p_ < end_ && !isSpace(*p_) && *p_ != '/' && *p_ != '>') ++p_;
        attribute.rewritten = true;
      }
    }
    // An attribute without '=' is kept with an empty value. A repeated name is kept too, and
    // lookups find the first.
    if (!attribute.name.empty()) element->attributes.push_back(std::move(attribute));
  }
  const bool empty = *p_ == '/';
  if (empty) {
    ++p_;
    // The slash must stand directly before '>', otherwise parsing ends here.
    if (p_ >= end_ || *p_ != '>') return false;
  }
  ++p_;
  if (!rootSeen_) {
    rootSeen_ = true;
    open_ = &root_;
  } else {
    // Ownership passes to the tree; from now on freeXml deletes the node.
    addChild(node.release());
    open_ = element;
  }
  if (empty) {
    // An empty root element is opened and closed at once: open_ returns to the root's null parent,
    // and any later start tag ends the parse.
    if (open_ == &root_) rootClosed_ = true;
    open_ = open_->parent;
  }
  return true;
}

bool Parser::endTag() {
  p_ += 2;
  const char* nameStart = p_;
  while (p_ < end_ && !isSpace(*p_) && *p_ != '>') ++p_;
  const View name(nameStart, static_cast<std::size_t>(p_ - nameStart));
  while (p_ < end_ && isSpace(*p_)) ++p_;
  if (p_ >= end_ || *p_ != '>') return false;
  ++p_;
  // An end tag must name the innermost open element. A mismatch is not repaired but ends the
  // parse, leaving the elements above it as they are.
  if (!open_ || View(open_->name) != name) return false;
  if (open_ == &root_) rootClosed_ = true;
  open_ = open_->parent;
  return true;
}

bool Parser::instruction() {
  p_ += 2;
  View body;
  if (!skipPast("?>", &body)) return false;
  std::size_t targetEnd = 0;
  while (targetEnd < body.size() && !isSpace(body[targetEnd])) ++targetEnd;
  const View target = body.substr(0, targetEnd);
  View content = body.substr(targetEnd);
  while (!content.empty() && isSpace(content.front())) content.remove_prefix(1);
  // Of the XML declaration only standalone is used: with "yes", subset skips over '%' instead of
  // stopping there.
  if (target == "xml") {
    const std::size_t at = content.find("standalone");
    if (at != View::npos) {
      View after = content.substr(at + 10);
      while (!after.empty() && (isSpace(after.front()) || after.front() == '=')) after.remove_prefix(1);
      if (after.substr(0, 5) == "\"yes\"" || after.substr(0, 5) == "'yes'") root_.standalone = true;
    }
    return true;
  }
  const XmlString key(target.data(), target.size());
  // Instructions with the same target share one entry: "<?a x?>" and "<?a y?>" give the target a
  // with the contents "x" and "y", in document order.
  const auto found = root_.instructionIndex.find(key);
  if (found != root_.instructionIndex.end()) {
    root_.instructions[found->second].contents.emplace_back(content.data(), content.size());
    return true;
  }
  root_.instructionIndex.emplace(key, root_.instructions.size());
  XmlInstruction added;
  added.target.assign(target.data(), target.size());
  added.contents.emplace_back(content.data(), content.size());
  root_.instructions.push_back(std::move(added));
  return true;
}

// A quoted literal at the front of s: its body; s moves past it. False when unquoted or unclosed.
bool takeQuoted(View& s, View& body) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  if (s.empty() || (s.front() != '"' && s.front() != '\'')) return false;
  const std::size_t close = s.find(s.front(), 1);
  if (close == View::npos) return false;
  body = s.substr(1, close - 1);
  s.remove_prefix(close + 1);
  return true;
}

// Also stops at quotes and '>', so a literal that follows without a space is left for takeQuoted.
// An empty token means that the text is used up or such a byte comes next.
View takeToken(View& s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  std::size_t n = 0;
  while (n < s.size() && !isSpace(s[n]) && s[n] != '>' && s[n] != '"' && s[n] != '\'') ++n;
  const View token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// False: the subset's processing ends (circular or too large, unclosed).
bool Parser::entityDeclaration(View& s) {
  s.remove_prefix(8);  // "<!ENTITY"
  View name = takeToken(s);
  // In "<!ENTITY % n 'v'>" the first token is the percent sign and the name follows it.
  const bool parameter = name == "%";
  if (parameter) name = takeToken(s);
  if (name.empty()) return false;
  View value;
  if (!takeQuoted(s, value)) {
    // SYSTEM or PUBLIC: an external entity is never fetched and declares nothing.
    const std::size_t close = s.find('>');
    if (close == View::npos) return false;
    s.remove_prefix(close + 1);
    return true;
  }
  const std::size_t close = s.find('>');
  if (close == View::npos) return false;
  s.remove_prefix(close + 1);
  XmlEntity entity;
  entity.name.assign(name.data(), name.size());
  decode(value, DecodeMode::EntityValue, entity.value);
  // Stored values draw on the same budget as expansions. Comparing before subtracting keeps the
  // unsigned budget from wrapping round.
  if (entity.value.size() > root_.expansionBudget) return false;
  root_.expansionBudget -= entity.value.size();
  if (!parameter) {
    // A value may name an entity that is declared later, so the circle shows only at the
    // declaration that closes it: with a = "&b;" already stored, b = "&a;" is refused. This has to
    // run before the entity enters the table, as seen is sized for the entries present now.
    XmlVector<bool> seen(root_.entities.size(), false);
    if (refersTo(entity.value, name, seen)) return false;
    entity.expandedSize = expandedSizeOf(entity.value);
    if (entity.expandedSize > kXmlExpansionLimit) return false;
  } else {
    // Parameter entities are inserted without further expansion, so their size is that of the
    // value.
    entity.expandedSize = entity.value.size();
  }
  addEntity(root_, parameter, std::move(entity));
  return true;
}

// Position of the '>' that closes a declaration, past quoted literals; npos when none.
std::size_t declarationEnd(View s) {
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (quote) {
      if (s[i] == quote) quote = 0;
    } else if (s[i] == '"' || s[i] == '\'') {
      quote = s[i];
    } else if (s[i] == '>') {
      return i;
    }
  }
  return View::npos;
}

bool Parser::attlistDeclaration(View& s) {
  const std::size_t close = declarationEnd(s);
  if (close == View::npos) return false;
  // The prefix holds neither a quote nor '>', so close is at least 9 and the subtraction cannot
  // wrap.
  View body = s.substr(9, close - 9);  // after "<!ATTLIST"
  s.remove_prefix(close + 1);
  const View element = takeToken(body);
  // One turn for each attribute: name, type, then default. "<!ATTLIST a b CDATA 'x' c ID
  // #IMPLIED>" makes two entries, b with the value "x" and c without a value but marked as not
  // CDATA.
  for (;;) {
    const View attribute = takeToken(body);
    if (attribute.empty()) break;
    while (!body.empty() && isSpace(body.front())) body.remove_prefix(1);
    bool notCdata = true;
    // An enumerated type such as "(x|y)" may contain spaces, so it is skipped up to its closing
    // parenthesis and not read as a token.
    if (!body.empty() && body.front() == '(') {
      const std::size_t end = body.find(')');
      if (end == View::npos) return false;
      body.remove_prefix(end + 1);
    } else {
      const View type = takeToken(body);
      notCdata = type != "CDATA";
      if (type == "NOTATION") {
        while (!body.empty() && isSpace(body.front())) body.remove_prefix(1);
        const std::size_t end = body.find(')');
        if (end == View::npos) return false;
        body.remove_prefix(end + 1);
      }
    }
    XmlAttributeDefault d;
    d.element.assign(element.data(), element.size());
    d.attribute.assign(attribute.data(), attribute.size());
    d.notCdata = notCdata;
    while (!body.empty() && isSpace(body.front())) body.remove_prefix(1);
    // #REQUIRED and #IMPLIED record no value, yet the entry is still needed because isNotCdata
    // reads the type from it.
    if (!body.empty() && body.front() == '#') {
      const View keyword = takeToken(body);
      if (keyword == "#FIXED") {
        View value;
        if (!takeQuoted(body, value)) return false;
        decode(value, DecodeMode::Attribute, d.value);
        d.hasValue = true;
      }
    } else {
      View value;
      if (!takeQuoted(body, value)) return false;
      decode(value, DecodeMode::Attribute, d.value);
      d.hasValue = true;
    }
    // Must be built just as in findAttributeDefault. The zero byte keeps the pairs "ab", "c" and
    // "a", "bc" apart. As with entities, the first declaration of a pair counts.
    XmlString key = d.element;
    key += '\0';
    key += d.attribute;
    root_.attributeDefaultIndex.emplace(key, root_.attributeDefaults.size());
    root_.attributeDefaults.push_back(std::move(d));
  }
  return true;
}

// Goes through the declarations between the brackets of a DOCTYPE. The longer prefixes are tested
// before the general "<!", which would otherwise swallow them. Returning early drops the remaining
// declarations but not the document: doctype still moves past the whole declaration, and what was
// declared before stays in force.
void Parser::subset(View s) {
  while (!s.empty()) {
    const char c = s.front();
    if (s.substr(0, 8) == "<!ENTITY") {
      if (!entityDeclaration(s)) return;
    } else if (s.substr(0, 9) == "<!ATTLIST") {
      if (!attlistDeclaration(s)) return;
    } else if (s.substr(0, 4) == "<!--") {
      const std::size_t close = s.find("-->");
      if (close == View::npos) return;
      s.remove_prefix(close + 3);
    } else if (s.substr(0, 2) == "<?") {
      const std::size_t close = s.find("?>");
      if (close == View::npos) return;
      s.remove_prefix(close + 2);
    } else if (s.substr(0, 2) == "<!") {
      // Element and notation declarations: skipped, quotes respected.
      const std::size_t close = declarationEnd(s);
      if (close == View::npos) return;
      s.remove_prefix(close + 1);
    } else if (c == '%' && !root_.standalone) {
      // The reference is not expanded, so declarations after it could depend on text that was not
      // read; the rest is left out.
      return;
    } else {
      s.remove_prefix(1);
    }
  }
}

bool Parser::doctype() {
  // Up to the '>' that closes the declaration, past a bracketed subset whose
  // quoted literals may hold any byte.
  const char* q = p_ + 9;
  const char* subsetStart = nullptr;
  const char* subsetEnd = nullptr;
  char quote = 0;
  for (; q < end_; ++q) {
    const char c = *q;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' && !subsetStart) {
      subsetStart = q + 1;
    } else if (c == ']' && subsetStart && !subsetEnd) {
      // A '>' closes the declaration only once the bracket is closed, because the declarations
      // inside have their own.
      subsetEnd = q;
    } else if (c == '>' && (!subsetStart || subsetEnd)) {
      break;
    }
  }
  if (q >= end_) return false;
  if (subsetStart && subsetEnd)
    subset(View(subsetStart, static_cast<std::size_t>(subsetEnd - subsetStart)));
  p_ = q + 1;
  return true;
}

// Bytes before the first '<' are skipped, a UTF-8 byte-order mark among them. After that, each
// turn takes either a run of text or one piece of markup. Comments add nothing, so the text on
// both sides of one joins up in the open element.
void Parser::run() {
  while (p_ < end_ && *p_ != '<') ++p_;
  while (p_ < end_) {
    if (*p_ != '<') {
      const char* start = p_;
      while (p_ < end_ && *p_ != '<') ++p_;
      appendText(View(start, static_cast<std::size_t>(p_ - start)), true);
      continue;
    }
    const char next = p_ + 1 < end_ ? p_[1] : '\0';
    bool going;
    if (isNameStart(next)) {
      going = startTag();
    } else if (next == '/') {
      going = endTag();
    } else if (startsWith("<!--")) {
      p_ += 4;
      going = skipPast("-->");
    } else if (startsWith("<![CDATA[")) {
      p_ += 9;
      View body;
      going = skipPast("]]>", &body);
      if (going) appendText(body, false);
    } else if (startsWith("<!DOCTYPE")) {
      going = doctype();
    } else if (next == '?') {
      going = instruction();
    } else {
      going = false;
    }
    if (!going) return;
  }
}

// The values of lt and amp are character references because decode reads an entity's value a
// second time: "&#38;" then gives a plain '&' that is not taken as the start of another reference.
// The sizes count the single byte each one finally makes.
const XmlEntity kPredefined[] = {
    {"lt", "&#60;", 1}, {"gt", ">", 1}, {"quot", "\"", 1}, {"apos", "'", 1}, {"amp", "&#38;", 1},
};

// UTF-16 bytes after a byte-order mark as UTF-8 (an odd last byte dropped).
XmlString utf16ToUtf8(const char* text, std::size_t bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes / 2);
  // Starts behind the two mark bytes. In big-endian order the bytes 00 41 give the unit 0x0041,
  // the letter A.
  for (std::size_t i = 2; i + 1 < bytes; i += 2) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a));
  }
  const std::string utf8 = Platform::utf16ToUtf8(units);
  return XmlString(utf8.data(), utf8.size());
}

}  // namespace

XmlNode::~XmlNode() = default;

const XmlAttributeDefault* XmlRoot::findAttributeDefault(std::string_view element,
                                                         std::string_view attribute) const {
  XmlString key(element.data(), element.size());
  key += '\0';
  key.append(attribute.data(), attribute.size());
  const auto found = attributeDefaultIndex.find(key);
  return found == attributeDefaultIndex.end() ? nullptr : &attributeDefaults[found->second];
}

XmlRoot::~XmlRoot() {
  // Only the converted copy belongs to the tree; a buffer passed in by the caller remains the
  // caller's to free.
  if (ownsSource) HeapOperators::operator delete(source);
}

XmlNode* parseXmlString(char* text, int length) {
  if (!text || length < 1) return nullptr;
  auto* root = new XmlRoot;
  root->expansionBudget = kXmlExpansionLimit;
  // These must be the first entries, because decode recognises them by position.
  for (const XmlEntity& e : kPredefined) addEntity(*root, false, e);
  // The last byte is overwritten whatever it holds, so a length that leaves out the terminator
  // costs the last character of the text.
  text[length - 1] = '\0';
  std::size_t size = static_cast<std::size_t>(length) - 1;
  const auto b0 = size >= 1 ? static_cast<unsigned char>(text[0]) : 0;
  const auto b1 = size >= 2 ? static_cast<unsigned char>(text[1]) : 0;
  char* source = text;
  if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
    const XmlString converted = utf16ToUtf8(text, size, b0 == 0xFE);
    source = static_cast<char*>(HeapOperators::operator new(converted.size() + 1));
    std::memcpy(source, converted.data(), converted.size());
    source[converted.size()] = '\0';
    size = converted.size();
    root->ownsSource = true;
  }
  root->source = source;
  root->sourceLength = size;
  try {
    Parser(*root, source, source + size).run();
  } catch (...) {
    // Every linked node hangs below root at this point, so nothing built so far leaks when an
    // allocation throws.
    freeXml(root);
    throw;
  }
  return root;
}

XmlNode* getXmlChild(XmlNode* node, const char* name) {
  // The name index is created with the first child, so an element without children has none.
  if (!node || !name || !node->firstOfName_) return nullptr;
  const auto found = node->firstOfName_->find(View(name));
  return found == node->firstOfName_->end() ? nullptr : found->second;
}

// The first name is looked up among the children of node, not on node itself. The path
// "component", 2, "data", 0 takes the third component child and then its first data child. A
// missing step gives null.
XmlNode* getXmlNodeV(XmlNode* node, va_list path) {
  for (;;) {
    const char* name = va_arg(path, const char*);
    // The end mark is not a readable address, so it must be compared before the name's first byte
    // is read.
    if (!name || name == kXmlPathEnd || !*name) return node;
    const int index = va_arg(path, int);
    node = getXmlChild(node, name);
    // Returns without reading the rest of the path, so a negative index also ends it.
    if (index < 0) return node;
    for (int i = 0; node && i < index; ++i) node = node->next;
    if (!node) return nullptr;
  }
}

XmlNode* getXmlNode(XmlNode* node, ...) {
  va_list path;
  va_start(path, node);
  XmlNode* found = getXmlNodeV(node, path);
  va_end(path);
  return found;
}

const char* getXmlAttribute(XmlNode* node, const char* name) {
  if (!node || !name) return nullptr;
  // An attribute present with an empty value gives "" and hides the declared default. The returned
  // text belongs to the tree and is valid until freeXml.
  for (const XmlAttribute& a : node->attributes)
    if (a.name == name) return a.value.c_str();
  XmlNode* top = node;
  while (top->parent) top = top->parent;
  // Only the top of the tree carries the table of defaults, hence the climb and the cast.
  auto* root = dynamic_cast<XmlRoot*>(top);
  if (!root) return nullptr;
  const XmlAttributeDefault* d = root->findAttributeDefault(node->name, name);
  return d && d->hasValue ? d->value.c_str() : nullptr;
}

void freeXml(XmlNode* root) {
  if (!root) return;
  // Without recursion: a deeply nested document must not exhaust the stack.
  XmlVector<XmlNode*> pending;
  for (XmlNode* c = root->child; c; c = c->ordered) pending.push_back(c);
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    // The children are collected before their parent is deleted, since the links to them start
    // there.
    for (XmlNode* c = node->child; c; c = c->ordered) pending.push_back(c);
    delete node;
  }
  // The virtual destructor runs that of XmlRoot, which releases a converted buffer.
  delete root;
}

}  // namespace Oxel
