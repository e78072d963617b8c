#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/StringBuffer.h"

enum FileSpecifierKind : std::int32_t {
  FileSpecifierPath = 0,
  FileSpecifierNone = 1,
  FileSpecifierDescription = 2,  // text of an XML image description
};

namespace Oxel {

// Names an image source or target: a path (UTF-16 in this library) or the
// text of an XML image description.
class OXEL_API FileSpecifier {
 public:
  FileSpecifier();
  FileSpecifier(const StringBuffer& name, FileSpecifierKind kind);
  FileSpecifier(const FileSpecifier& other);
  virtual ~FileSpecifier();

  virtual FileSpecifierKind getKind() const;
  virtual const StringBuffer& getName() const;
  virtual FileSpecifier& operator=(const FileSpecifier& other);
  virtual bool operator==(const FileSpecifier& other) const;
  virtual bool operator!=(const FileSpecifier& other) const;
  virtual void set(const StringBuffer& name, FileSpecifierKind kind);

 private:
  StringBuffer name_;
  FileSpecifierKind kind_ = FileSpecifierNone;
};

}  // namespace Oxel
