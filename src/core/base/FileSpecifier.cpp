/*
 * Pairs a file name with its kind and compares such pairs byte by byte.
 */
#include "oxel/FileSpecifier.h"

#include <cstring>

namespace Oxel {

FileSpecifier::FileSpecifier() = default;

FileSpecifier::FileSpecifier(const StringBuffer& name, FileSpecifierKind kind)
    : name_(name), kind_(kind) {}

FileSpecifier::FileSpecifier(const FileSpecifier& other) = default;

FileSpecifier::~FileSpecifier() = default;

FileSpecifierKind FileSpecifier::getKind() const { return kind_; }

const StringBuffer& FileSpecifier::getName() const { return name_; }

FileSpecifier& FileSpecifier::operator=(const FileSpecifier& other) {
  set(other.name_, other.kind_);
  return *this;
}

// The encoding counts: one path held as UTF-8 and as UTF-16 compares unequal, as do names that
// differ in case or in a trailing terminator.
bool FileSpecifier::operator==(const FileSpecifier& other) const {
  if (kind_ != other.kind_ || name_.getEncoding() != other.name_.getEncoding() ||
      name_.getLength() != other.name_.getLength())
    return false;
  // Two empty names are equal whatever their data pointers; past this point a null pointer makes
  // the names unequal, and memcmp never receives one.
  if (name_.getLength() <= 0) return true;
  const void* a = name_.getData();
  const void* b = other.name_.getData();
  return a && b && std::memcmp(a, b, static_cast<std::size_t>(name_.getLength())) == 0;
}

bool FileSpecifier::operator!=(const FileSpecifier& other) const { return !(*this == other); }

void FileSpecifier::set(const StringBuffer& name, FileSpecifierKind kind) {
  name_ = name;
  kind_ = kind;
}

}  // namespace Oxel
