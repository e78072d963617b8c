/*
 * Tests by doing: the name goes to UTF-8, the file is made, closed and unlinked, so the answer
 * reflects the real directory, and a name already taken gives false.
 */
#include "codecs/common/FileCreationProbe.h"

#include <unistd.h>

#include <string>

#include "codecs/common/FormatStreamIo.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

bool canCreateFileExclusively(const Oxel::FileSpecifier& file) {
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return false;
  const std::string native = Platform::utf16ToUtf8(path);
  const int fd = Platform::createNewFile(native);
  if (fd < 0) return false;
  Platform::closeFile(fd);
  ::unlink(native.c_str());
  return true;
}
