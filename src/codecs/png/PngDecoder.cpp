/*
 * Opens a PNG from a file or a stream and brings it to the point where its header information can
 * be queried. Both factories keep the new decoder in a unique_ptr, so a throw on the way runs the
 * destructor on whatever exists by then. The structures must be made first, then the input
 * attached, then readInfo called.
 */
#include "codecs/png/PngDecoder.h"

#include <memory>

#include "platform/PosixFile.h"

std::FILE* openPngInputFile(const std::string& path) {
  if (path.empty()) return nullptr;
  const int fd = Platform::openFileForReading(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor with the caller, so it is closed here.
  if (!file) Platform::closeFile(fd);
  return file;
}

bool PngDecoder::create() {
  png_ = createPngReadStruct(&context_);
  if (!png_) return false;
  info_ = png_create_info_struct(png_);
  return info_ != nullptr;
}

void PngDecoder::readInfo() {
  png_structp png = png_;
  png_infop info = info_;
  pngCall(png, [&] { png_read_info(png, info); });
}

PngDecoder* PngDecoder::openFile(const std::string& path) {
  std::FILE* file = openPngInputFile(path);
  if (!file) return nullptr;
  std::unique_ptr<PngDecoder> decoder(new PngDecoder);
  // Handed over before the first possible throw, so that the destructor closes it.
  decoder->file_ = file;
  if (!decoder->create()) throwCorruptImageFileException();
  png_init_io(decoder->png_, file);
  decoder->readInfo();
  return decoder.release();
}

PngDecoder* PngDecoder::openStream(Oxel::DataStreamInterface* stream) {
  std::unique_ptr<PngDecoder> decoder(new PngDecoder);
  if (!stream || !decoder->create()) throwCorruptImageFileException();
  png_set_read_fn(decoder->png_, stream, pngStreamRead);
  decoder->readInfo();
  return decoder.release();
}

PngDecoder::~PngDecoder() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  if (file_) std::fclose(file_);
}
