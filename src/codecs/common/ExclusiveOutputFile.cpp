/*
 * Creates a file that must not exist yet, writes to it by offset and deletes it on close unless it
 * was kept. A successful create comes before any write, and path_ is remembered for the deletion.
 */
#include "codecs/common/ExclusiveOutputFile.h"

#include "codecs/common/FormatStreamIo.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"

namespace {

[[noreturn]] void writeError() { Oxel::raise<Oxel::FileIOException>("Write file error", 5); }

}  // namespace

ExclusiveOutputFile::ExclusiveOutputFile() = default;

ExclusiveOutputFile::~ExclusiveOutputFile() { close(); }

bool ExclusiveOutputFile::create(const Oxel::FileSpecifier& file) {
  // Runs before the checks, so even a failed create ends the previous file.
  close();
  if (file.getKind() != FileSpecifierPath) return false;
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty() || !file_.createExclusive(path)) return false;
  path_ = path;
  end_ = 0;
  kept_ = false;
  return true;
}

void ExclusiveOutputFile::write(const void* bytes, std::size_t count) {
  writeAt(end_, bytes, count);
}

void ExclusiveOutputFile::writeAt(std::int64_t offset, const void* bytes, std::size_t count) {
  if (!file_.isOpen() || !file_.writeAt(offset, bytes, count)) writeError();
  const std::int64_t reached = offset + static_cast<std::int64_t>(count);
  // Rewriting earlier bytes does not move the append position: 10 bytes at offset 0 leave an end
  // of 100 unchanged.
  if (reached > end_) end_ = reached;
}

int ExclusiveOutputFile::releaseDescriptor() {
  const int fd = file_.release();
  path_.clear();
  return fd;
}

void ExclusiveOutputFile::close() {
  if (!file_.isOpen()) return;
  file_.close();
  if (!kept_) Platform::BinaryFile::remove(path_);
  path_.clear();
}
