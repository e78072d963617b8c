/*
 * Serves sequential reads from a file through a small buffer and sends writes straight to the
 * file. mode_ decides what works: reads need mode 1, writes need mode 2, and a new mode is taken
 * only while it is 0, which close restores. Reading and writing share position_, which open,
 * rewind and close return to the start of the file.
 */
#include "codecs/native/cals/CalsStreamIo.h"

#include <cstring>
#include <string>

#include "codecs/common/FormatStreamIo.h"
#include "oxel/FileSpecifier.h"

CalsStreamIo::CalsStreamIo() = default;

CalsStreamIo::CalsStreamIo(const Oxel::FileSpecifier& file) {
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (!path.empty() && file_.openForReading(path)) mode_ = Oxel::DataStreamModeRead;
}

CalsStreamIo::~CalsStreamIo() { close(); }

bool CalsStreamIo::openFile(const Oxel::FileSpecifier& file, bool forWriting) {
  if (mode_ != 0) return false;
  file_.close();
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return false;
  const bool opened = forWriting ? file_.createExclusive(path) : file_.openForReading(path);
  if (!opened) return false;
  return open(forWriting ? Oxel::DataStreamModeWrite : Oxel::DataStreamModeRead);
}

void CalsStreamIo::read(int bytes, void* destination, int* delivered) {
  int result = -1;
  if (mode_ == Oxel::DataStreamModeRead && bytes >= 0 && (destination || bytes == 0)) {
    auto* out = static_cast<std::uint8_t*>(destination);
    int copied = 0;
    while (copied < bytes) {
      if (buffered_ == 0) {
        cursor_ = 0;
        buffered_ = static_cast<int>(file_.readAt(position_, buffer_, kBufferBytes));
        // position_ runs ahead of the reader: after a first read of 10 bytes from a long file it
        // is 4096, with cursor_ 10 and buffered_ 4086.
        position_ += buffered_;
        if (buffered_ == 0) break;
      }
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

bool CalsStreamIo::write(int bytes, const void* source) {
  if (mode_ != Oxel::DataStreamModeWrite || bytes < 0) return false;
  if (bytes == 0) return true;
  if (!source || !file_.writeAt(position_, source, static_cast<std::size_t>(bytes))) return false;
  // Moves only after success, so a failed write leaves the offset where it was.
  position_ += bytes;
  return true;
}

bool CalsStreamIo::open(int mode) {
  if (mode_ != 0 || !file_.isOpen()) return false;
  if (mode != Oxel::DataStreamModeRead && mode != Oxel::DataStreamModeWrite) return false;
  mode_ = mode;
  position_ = 0;
  cursor_ = 0;
  buffered_ = 0;
  return true;
}

bool CalsStreamIo::rewind() {
  if (mode_ != Oxel::DataStreamModeRead) return false;
  position_ = 0;
  // Emptying the buffer matters as much as the offset; otherwise the next read would go on with
  // old bytes.
  cursor_ = 0;
  buffered_ = 0;
  return true;
}

void CalsStreamIo::close() {
  file_.close();
  mode_ = 0;
  position_ = 0;
  cursor_ = 0;
  buffered_ = 0;
}
