/*
 * Implements the library's exception types, which pair a message with, in the derived types, an
 * integer code. raiseRoot throws the base type, and exceptionCode gets the code back from a base
 * reference by trying the derived types in turn.
 */
#include "oxel/Exceptions.h"

namespace Oxel {

OXELException::OXELException() = default;

OXELException::OXELException(const StringBuffer& message) { message_.copyFrom(message); }

OXELException::~OXELException() = default;

const StringBuffer& OXELException::getMessage() const { return message_; }

// A class listed below must declare exactly this constructor, destructor and getCode, and have a
// code_ member. Classes with other constructors are written out by hand.
#define OXEL_DEFINE_CODED_EXCEPTION(Name)                                                 \
  Name::Name(const StringBuffer& message, int code) : OXELException(message), code_(code) {} \
  Name::~Name() = default;                                                                \
  int Name::getCode() const { return code_; }

OXEL_DEFINE_CODED_EXCEPTION(ImageException)
OXEL_DEFINE_CODED_EXCEPTION(ImageConstructionException)
OXEL_DEFINE_CODED_EXCEPTION(ImageFilterException)
OXEL_DEFINE_CODED_EXCEPTION(ImageContextException)
OXEL_DEFINE_CODED_EXCEPTION(OXELSettingsException)
OXEL_DEFINE_CODED_EXCEPTION(SystemException)
OXEL_DEFINE_CODED_EXCEPTION(FileIOException)
OXEL_DEFINE_CODED_EXCEPTION(FileDescriptorException)
OXEL_DEFINE_CODED_EXCEPTION(FormatCodecException)

#undef OXEL_DEFINE_CODED_EXCEPTION

RgbPaletteModelException::RgbPaletteModelException(const StringBuffer& message)
    : OXELException(message) {}
RgbPaletteModelException::~RgbPaletteModelException() = default;
// The constructor sets no code, so any starting value of code_ comes from the class declaration.
int RgbPaletteModelException::getCode() const { return code_; }

TemporaryFilePagingSystemException::TemporaryFilePagingSystemException() = default;
TemporaryFilePagingSystemException::TemporaryFilePagingSystemException(const StringBuffer& message)
    : OXELException(message) {}
TemporaryFilePagingSystemException::TemporaryFilePagingSystemException(const StringBuffer& message,
                                                                       int code)
    : OXELException(message), code_(code) {}
TemporaryFilePagingSystemException::~TemporaryFilePagingSystemException() = default;
int TemporaryFilePagingSystemException::getCode() const { return code_; }

// Throws a pointer to a heap object: a handler must catch OXELException*, not a reference, and
// whoever ends the handling has to delete it.
void raiseRoot(const char* message) { throw new OXELException(AsciiStringBuffer(message)); }

void raiseRoot(const StringBuffer& message) { throw new OXELException(message); }

// Gives -1 for a plain OXELException or a type not listed here, so a new coded type needs its own
// line.
int exceptionCode(const OXELException& e) {
// A failed pointer cast is null and control falls to the next line. The first match wins, so a
// type derived from another listed one would have to precede it.
#define OXEL_CODE_OF(Name) \
  if (auto* p = dynamic_cast<const Name*>(&e)) return p->getCode();
  OXEL_CODE_OF(ImageException)
  OXEL_CODE_OF(ImageConstructionException)
  OXEL_CODE_OF(ImageFilterException)
  OXEL_CODE_OF(RgbPaletteModelException)
  OXEL_CODE_OF(ImageContextException)
  OXEL_CODE_OF(OXELSettingsException)
  OXEL_CODE_OF(SystemException)
  OXEL_CODE_OF(FileIOException)
  OXEL_CODE_OF(FileDescriptorException)
  OXEL_CODE_OF(FormatCodecException)
  OXEL_CODE_OF(TemporaryFilePagingSystemException)
#undef OXEL_CODE_OF
  return -1;
}

}  // namespace Oxel
