#pragma once

#include <cstdint>

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"
#include "platform/BinaryFile.h"

namespace Oxel {
class FileSpecifier;
}

// The CALS codec's file stream: reads through a 4096-byte buffer (a request
// not met in full reports -1; the bytes that did arrive are still copied),
// writes every byte or reports false. Output files are created new: an
// existing file is never opened for writing.
class CalsStreamIo : public Oxel::DataStreamInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kBufferBytes = 4096;

  CalsStreamIo();
  // Opens the file for reading when it exists (mode 1); no error otherwise.
  explicit CalsStreamIo(const Oxel::FileSpecifier& file);
  ~CalsStreamIo() override;
  CalsStreamIo(const CalsStreamIo&) = delete;
  CalsStreamIo& operator=(const CalsStreamIo&) = delete;

  void read(int bytes, void* destination, int* delivered) override;
  // Mode 2 only; true when every byte was written.
  bool write(int bytes, const void* source) override;
  // Only while no mode is set and a file is open: takes the mode.
  bool open(int mode) override;
  bool rewind() override;
  void close() override;

  // Only while no mode is set: for writing creates the file new (false when
  // it exists), for reading opens it; then takes mode 2 or 1.
  bool openFile(const Oxel::FileSpecifier& file, bool forWriting);

  bool isOpen() const { return file_.isOpen(); }

 private:
  Platform::BinaryFile file_;
  int mode_ = 0;
  std::int64_t position_ = 0;  // file offset of the next byte to read or write
  int cursor_ = 0;             // next unconsumed byte of buffer_
  int buffered_ = 0;           // unconsumed bytes from cursor_ on
  std::uint8_t buffer_[kBufferBytes];
};
