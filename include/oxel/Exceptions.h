#pragma once

#include <memory>
#include <utility>

#include "oxel/Export.h"
#include "oxel/StringBuffer.h"

namespace Oxel {

// Root of the library's exceptions. They are allocated with new, thrown as
// pointers and deleted by whoever catches them:
//
//   try { ... } catch (OXELException* e) { CaughtException owned(e); ... }
class OXEL_API OXELException {
 public:
  OXELException();
  explicit OXELException(const StringBuffer& message);
  virtual ~OXELException();
  virtual const StringBuffer& getMessage() const;

 private:
  StringBuffer message_;
};

// Takes ownership of a caught exception pointer.
using CaughtException = std::unique_ptr<OXELException>;

// Subclasses add a code whose meaning is fixed per subclass.
#define OXEL_DECLARE_CODED_EXCEPTION(Name)                         \
  class OXEL_API Name : public OXELException {                     \
   public:                                                         \
    Name(const StringBuffer& message, int code);                   \
    ~Name() override;                                              \
    virtual int getCode() const;                                   \
                                                                   \
   private:                                                        \
    int code_;                                                     \
  }

OXEL_DECLARE_CODED_EXCEPTION(ImageException);
OXEL_DECLARE_CODED_EXCEPTION(ImageConstructionException);
OXEL_DECLARE_CODED_EXCEPTION(ImageFilterException);
OXEL_DECLARE_CODED_EXCEPTION(ImageContextException);
OXEL_DECLARE_CODED_EXCEPTION(OXELSettingsException);
OXEL_DECLARE_CODED_EXCEPTION(SystemException);
OXEL_DECLARE_CODED_EXCEPTION(FileIOException);
OXEL_DECLARE_CODED_EXCEPTION(FileDescriptorException);
OXEL_DECLARE_CODED_EXCEPTION(FormatCodecException);

#undef OXEL_DECLARE_CODED_EXCEPTION

// Palette errors: built from the message alone, code 0.
class OXEL_API RgbPaletteModelException : public OXELException {
 public:
  explicit RgbPaletteModelException(const StringBuffer& message);
  ~RgbPaletteModelException() override;
  virtual int getCode() const;

 private:
  int code_ = 0;
};

// The exception type of the temporary-file paging system. Its code says why
// a paging file could not be set up (0 not created, 1 not enough free space,
// 2 unusable name); -1 when none was given.
class OXEL_API TemporaryFilePagingSystemException : public OXELException {
 public:
  TemporaryFilePagingSystemException();
  explicit TemporaryFilePagingSystemException(const StringBuffer& message);
  TemporaryFilePagingSystemException(const StringBuffer& message, int code);
  ~TemporaryFilePagingSystemException() override;
  virtual int getCode() const;

 private:
  int code_ = -1;
};

// Throws a new E with an 8-bit message and a code, as a pointer to E.
template <class E>
[[noreturn]] void raise(const char* message, int code) {
  throw new E(AsciiStringBuffer(message), code);
}

// Throws a new E as a pointer to the root class, so that handlers for the
// subclass pointer do not see it (used for a few errors on purpose).
template <class E>
[[noreturn]] void raiseAsRoot(const char* message, int code) {
  OXELException* e = new E(AsciiStringBuffer(message), code);
  throw e;
}

// Throws a root exception with an 8-bit message.
[[noreturn]] OXEL_API void raiseRoot(const char* message);
[[noreturn]] OXEL_API void raiseRoot(const StringBuffer& message);

// Code of any exception of the family: the subclass code, or -1 for the root
// class.
OXEL_API int exceptionCode(const OXELException& e);

}  // namespace Oxel
