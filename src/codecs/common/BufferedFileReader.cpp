/*
 * Serves reads at absolute file positions from one window of bytes held in memory. open checks the
 * specifier, opens the file and takes its size; seek only moves the position, and the next read
 * refills the window when that position lies outside it. close resets the size, the position and
 * the window, so a reader can be opened again.
 */
#include "codecs/common/BufferedFileReader.h"

#include <cstring>
#include <string>

#include "codecs/common/NameText.h"
#include "oxel/FileSpecifier.h"
#include "oxel/StringBuffer.h"

BufferedFileReader::BufferedFileReader() = default;

BufferedFileReader::~BufferedFileReader() = default;

bool BufferedFileReader::isOpenablePath(const Oxel::FileSpecifier& file) {
  return file.getKind() == FileSpecifierPath && !nameText(file.getName()).empty();
}

bool BufferedFileReader::open(const Oxel::FileSpecifier& file) {
  close();
  if (!isOpenablePath(file)) return false;
  if (!file_.openForReading(nameText(file.getName()))) return false;
  size_ = file_.size();
  if (size_ < 0) {
    close();
    return false;
  }
  return true;
}

void BufferedFileReader::close() {
  file_.close();
  size_ = 0;
  position_ = 0;
  bufferStart_ = 0;
  buffered_ = 0;
}

bool BufferedFileReader::seek(std::int64_t offset) {
  if (offset < 0) return false;
  position_ = offset;
  return true;
}

bool BufferedFileReader::fill() {
  // The window begins at the position itself, not at a multiple of 4096. At or beyond the size
  // taken by open it becomes empty, which read takes as the end.
  bufferStart_ = position_;
  buffered_ = position_ < size_ ? file_.readAt(position_, buffer_, kBufferBytes) : 0;
  return buffered_ > 0;
}

std::size_t BufferedFileReader::read(void* out, std::size_t n) {
  auto* to = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < n) {
    const bool inBuffer = position_ >= bufferStart_ &&
                          position_ < bufferStart_ + static_cast<std::int64_t>(buffered_);
    if (!inBuffer && !fill()) break;
    const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
    std::size_t take = buffered_ - at;
    if (take > n - done) take = n - done;
    std::memcpy(to + done, buffer_ + at, take);
    done += take;
    position_ += static_cast<std::int64_t>(take);
  }
  return done;
}

int BufferedFileReader::readByte() {
  std::uint8_t byte = 0;
  return read(&byte, 1) == 1 ? byte : -1;
}
