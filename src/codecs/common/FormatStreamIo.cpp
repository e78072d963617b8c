/*
 * Puts a stream with one fixed mode on top of a stdio file. openFile supplies file_ and then open
 * sets mode_; read, write, rewind and seek refuse to work until both are set, and close or
 * finishWriting clears both. While reading, stdio stands ahead of the caller by buffered_ bytes,
 * so positions are corrected by that amount and a move has to drop the buffer. Writing leaves the
 * buffer empty, which lets seek use the same arithmetic in both modes.
 */
#include "codecs/common/FormatStreamIo.h"

#include <sys/types.h>

#include <climits>
#include <cstring>

#include "codecs/common/NameText.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

FormatStreamIo::FormatStreamIo() = default;

FormatStreamIo::FormatStreamIo(const Oxel::FileSpecifier& file) { openFile(file, false); }

FormatStreamIo::~FormatStreamIo() { close(); }

std::u16string FormatStreamIo::pathOf(const Oxel::FileSpecifier& file) {
  return nameText(file.getName());
}

std::unique_ptr<FormatStreamIo> FormatStreamIo::openForReading(const Oxel::FileSpecifier& file) {
  try {
    // If the constructor throws, the destructor does not run, but no file is left open: openFile
    // raises its error only while file_ is null.
    return std::make_unique<FormatStreamIo>(file);
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    return nullptr;
  }
}

bool FormatStreamIo::openFile(const Oxel::FileSpecifier& file, bool forWriting) {
  if (mode_ != 0) return false;
  const std::u16string path = pathOf(file);
  if (!path.empty()) {
    const std::string native = Platform::utf16ToUtf8(path);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (forWriting) {
      file_ = std::fopen(native.c_str(), "wb");
    } else {
      // Only a regular file: a FIFO would block the open until a writer came.
      const int fd = Platform::openFileForReading(native);
      if (fd >= 0) {
        file_ = ::fdopen(fd, "rb");
        // A failed fdopen does not take the descriptor over, so it is closed here.
        if (!file_) Platform::closeFile(fd);
      }
    }
  }
  if (!file_) Oxel::raiseRoot("Bad File name. Cannot open file.");
  return open(forWriting ? Oxel::DataStreamModeWrite : Oxel::DataStreamModeRead);
}

// Only forgets the unread bytes; stdio stays where it is. Callers therefore also seek or close the
// file.
void FormatStreamIo::discardBuffer() {
  cursor_ = 0;
  buffered_ = 0;
}

std::int64_t FormatStreamIo::readPosition() {
  const off_t position = ftello(file_);
  if (position < 0) return -1;
  // stdio has read past the caller. After 100 bytes of a 10000-byte file it stands at 4096 with
  // 3996 unread, which gives 100.
  return static_cast<std::int64_t>(position) - buffered_;
}

void FormatStreamIo::read(int bytes, void* destination, int* delivered) {
  int result = -1;
  if (mode_ == Oxel::DataStreamModeRead && file_ && bytes >= 0 && (destination || bytes == 0)) {
    auto* out = static_cast<std::uint8_t*>(destination);
    int copied = 0;
    while (copied < bytes) {
      if (buffered_ == 0) {
        cursor_ = 0;
        buffered_ = static_cast<int>(std::fread(buffer_, 1, kBufferBytes, file_));
        // End of file or a read error. The bytes copied so far stay consumed, so the position has
        // moved although the answer is -1.
        if (buffered_ == 0) break;
      }
      // A request for 5000 bytes on an empty buffer takes 4096, refills, then takes 904 and leaves
      // up to 3192 for the next call.
      const int take = bytes - copied < buffered_ ? bytes - copied : buffered_;
      std::memcpy(out + copied, buffer_ + cursor_, static_cast<std::size_t>(take));
      copied += take;
      cursor_ += take;
      buffered_ -= take;
    }
    if (copied == bytes) result = bytes;
  }
  if (delivered) *delivered = result;
}

bool FormatStreamIo::write(int bytes, const void* source) {
  if (mode_ != Oxel::DataStreamModeWrite || !file_ || bytes < 0) return false;
  if (bytes == 0) return true;
  if (!source) return false;
  return std::fwrite(source, 1, static_cast<std::size_t>(bytes), file_) ==
         static_cast<std::size_t>(bytes);
}

bool FormatStreamIo::open(int mode) {
  if (!file_) return false;
  // The mode is taken once. A later open only compares modes: the same mode answers true and does
  // not go back to the start.
  if (mode_ == 0 && (mode == Oxel::DataStreamModeRead || mode == Oxel::DataStreamModeWrite)) {
    mode_ = mode;
    std::fseek(file_, 0, SEEK_SET);
    discardBuffer();
  }
  return mode == mode_;
}

bool FormatStreamIo::rewind() {
  if (mode_ != Oxel::DataStreamModeRead || !file_) return false;
  discardBuffer();
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

void FormatStreamIo::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  mode_ = 0;
  discardBuffer();
}

bool FormatStreamIo::finishWriting() {
  if (!file_) return false;
  const bool flushed = std::fflush(file_) == 0;
  // A separate statement, so the file is closed even when the flush failed.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  mode_ = 0;
  discardBuffer();
  return flushed && closed;
}

int FormatStreamIo::seek(int offset, int whence) {
  if (!file_ || mode_ == 0) return -1;
  // Taken before anything moves, since the end case shifts stdio and a refused target has to
  // return here.
  const std::int64_t current = readPosition();
  if (current < 0) return -1;
  std::int64_t target;
  switch (whence) {
    case Oxel::DataStreamSeekBegin:
      target = offset;
      break;
    case Oxel::DataStreamSeekEnd: {
      if (fseeko(file_, 0, SEEK_END) != 0) return -1;
      discardBuffer();
      const off_t end = ftello(file_);
      if (end < 0) return -1;
      // A negative offset reaches back into the file: 1000 bytes with offset -100 gives 900.
      target = static_cast<std::int64_t>(end) + offset;
      break;
    }
    case Oxel::DataStreamSeekCurrent:
      // Offset 0 asks for the position only, so the buffer is kept and nothing is read again.
      if (offset == 0) return current > INT_MAX ? -1 : static_cast<int>(current);
      target = current + offset;
      break;
    default:
      // An unknown origin moves nothing and reports the position.
      return current > INT_MAX ? -1 : static_cast<int>(current);
  }
  // The result is an int, so a target beyond INT_MAX is refused before the move.
  if (target < 0 || target > INT_MAX) {
    // Nothing moves: after a look at the end, go back to where reading was.
    if (whence == Oxel::DataStreamSeekEnd) fseeko(file_, static_cast<off_t>(current), SEEK_SET);
    return -1;
  }
  // The buffered bytes belong to the old place; kept, they would be delivered after the move.
  discardBuffer();
  if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) return -1;
  return static_cast<int>(target);
}
