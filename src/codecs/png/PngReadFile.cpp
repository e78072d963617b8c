/*
 * Opens a PNG from a path or a stream, keeps the decoder that read its header and hands out frame
 * 0. The frame describes itself from that decoder and comes back to decoderForRows when it needs
 * rows. The first request gets the header decoder, later ones a newly opened decoder, because
 * libpng reads its input only once, front to back.
 */
#include "codecs/png/PngReadFile.h"

#include "codecs/common/FormatStreamIo.h"
#include "codecs/png/PngDecoder.h"
#include "codecs/png/PngReadFileFrame0.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "platform/Utf16.h"

namespace {

std::string nativePath(const Oxel::FileSpecifier& image) {
  return Platform::utf16ToUtf8(FormatStreamIo::pathOf(image));
}

}  // namespace

PngReadFile::PngReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {
  try {
    decoder_.reset(PngDecoder::openFile(nativePath(image_)));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the owned set is
    // freed here.
    delete correlations_;
    throw;
  }
  frameCount_ = decoder_ ? 1 : 0;
}

PngReadFile::PngReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : codec_(codec), stream_(stream), fromStream_(true) {
  try {
    decoder_.reset(PngDecoder::openStream(stream_));
  } catch (...) {
    if (stream_) stream_->close();
    throw;
  }
  frameCount_ = 1;
}

PngReadFile::~PngReadFile() {
  // The decoder goes first, while the stream it was opened over is still open.
  decoder_.reset();
  if (stream_) stream_->close();
  delete correlations_;
}

Oxel::ImageFormatCodec* PngReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* PngReadFile::getFileSpecifier() { return &image_; }

int PngReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier PngReadFile::getFileSpecifierAt(int) { return image_; }

int PngReadFile::getFrameCount() { return frameCount_; }

Oxel::ReadImageFileFrameInterface* PngReadFile::openFrame(int index) {
  if (index != 0 || !decoder_) return nullptr;
  return new PngReadFileFrame0(this, correlations_);
}

PngDecoder* PngReadFile::decoderForRows(bool& owned) {
  owned = false;
  if (!decoder_) return nullptr;
  if (!rowsTaken_) {
    // Set for good: even after the first iterator is gone, the header decoder is not handed out
    // for rows again.
    rowsTaken_ = true;
    return decoder_.get();
  }
  try {
    PngDecoder* fresh = nullptr;
    if (fromStream_) {
      if (stream_ && stream_->rewind()) fresh = PngDecoder::openStream(stream_);
    } else {
      fresh = PngDecoder::openFile(nativePath(image_));
    }
    owned = fresh != nullptr;
    return fresh;
  } catch (Oxel::OXELException* e) {
    // The exception arrives as a heap pointer, so it is deleted before the failure becomes null;
    // exceptions of other types pass through.
    delete e;
    return nullptr;
  }
}
