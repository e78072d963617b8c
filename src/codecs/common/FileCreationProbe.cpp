#include "codecs/common/FileCreationProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "codecs/common/FormatStreamIo.h"
#include "platform/Utf16.h"

bool canCreateFileExclusively(const Oxel::FileSpecifier& file) {
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return false;
  const std::string native = Platform::utf16ToUtf8(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(native.c_str());
  return true;
}
