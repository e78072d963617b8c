#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/BinaryFile.h"

namespace Oxel {
class FileSpecifier;
}

// The output file of a write file that creates its output exclusively when
// the output is set: an existing file is never opened or touched. Until
// keep() is called, closing it (or destroying it) deletes the file again, so
// a write file destroyed without a written frame leaves nothing behind.
// Writes that fail throw FileIOException "Write file error" (5).
class ExclusiveOutputFile {
 public:
  ExclusiveOutputFile();
  ~ExclusiveOutputFile();
  ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
  ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;

  // Closes (and deletes) any file made before, then creates the path of the
  // specifier; false for another kind, an empty name or an existing file.
  bool create(const Oxel::FileSpecifier& file);
  bool isOpen() const { return file_.isOpen(); }
  // Appends at the end of what was appended so far.
  void write(const void* bytes, std::size_t count);
  void writeAt(std::int64_t offset, const void* bytes, std::size_t count);
  // Hands the descriptor of the created file over to the caller, who closes
  // it (and removes the file when it should not stay); -1 when none is open.
  int releaseDescriptor();
  // The file stays when closed.
  void keep() { kept_ = true; }
  // Closes the file, deleting it unless it is kept.
  void close();

 private:
  Platform::BinaryFile file_;
  std::u16string path_;
  std::int64_t end_ = 0;
  bool kept_ = false;
};
