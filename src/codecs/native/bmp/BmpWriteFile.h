#pragma once

#include <cstdint>
#include <memory>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileInterface.h"

class BmpWriteFileFrame;
class FormatStreamIo;

namespace Oxel {
class DataBuffer;
class DataStreamInterface;
class SeekableDataStreamInterface;
}  // namespace Oxel

// Writes one frame as an uncompressed, bottom-up BMP file with a 40-byte
// information header, to its output file or to a caller's seekable stream.
// writeFrame checks, in order, with FormatCodecException:
//   "NULL parameter" 0, "Invalid Frame Attributes" 0, "Required Properties
//   Not Set" 1, "Invalid RowIterator dimensions" 2, "RowIterator-Set
//   Parameters mismatch" 3, "Parameters Set mismatch" 4 (also for a file
//   above 2^31 - 1 bytes), "BMP does not support multiple frames" 5;
// only then is the output opened ("Bad File name. Cannot open file." as the
// root exception when it cannot be). A failed write, seek or close throws
// FileIOException "Write file error" (5). Frames of 2 bits are written as
// 4-bit files. A file writeFrame opened and did not complete (an error, or
// the rows asked to stop) is removed; with a caller's stream nothing is.
class BmpWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  // stream: null writes to the output file; not owned.
  BmpWriteFile(Oxel::ImageFormatCodec* codec, Oxel::SeekableDataStreamInterface* stream);
  ~BmpWriteFile() override;
  BmpWriteFile(const BmpWriteFile&) = delete;
  BmpWriteFile& operator=(const BmpWriteFile&) = delete;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  // Only a path; nothing is opened here.
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

  // The bit count stored for a frame's bit count (2-bit pixels go to 4-bit files).
  static int storedBitCount(int bitCount) { return bitCount == 2 ? 4 : bitCount; }
  // Bytes of one stored row.
  static std::int64_t strideOf(int storedBits, std::int64_t width) {
    return (storedBits * width + 31) / 32 * 4;
  }
  // offset + height x stride of a file with that many palette entries.
  static std::int64_t fileSizeOf(int storedBits, std::int64_t width, std::int64_t height,
                                 int paletteEntries);
  static constexpr std::int64_t kMaxFileBytes = 0x7FFFFFFF;

 private:
  // Throws "Write file error" (5) for a failed write or seek.
  void writeBytes(const void* bytes, std::int64_t count);
  void seekTo(std::int64_t offset, int whence, std::int64_t expected);
  // Closes a file opened here and removes it.
  void abandonOutput();
  bool writeRows(BmpWriteFileFrame& frame, Oxel::RowIteratorInterface& rows, int storedBits,
                 std::int64_t stride, std::int64_t fileSize);

  Oxel::FileSpecifier output_;
  Oxel::SeekableDataStreamInterface* stream_;
  Oxel::ImageFormatCodec* codec_;
  bool written_ = false;
  // The output file while writeFrame writes it.
  std::unique_ptr<FormatStreamIo> file_;
  Oxel::SeekableDataStreamInterface* target_ = nullptr;
  bool openedOutput_ = false;  // writeFrame opened the output path
};
