/*
 * Stands for one FLIC file: the constructor reads the header through a file object of its own, and
 * openFrame has a FlicReadFileFrame open the image again and decode it. The correlation set is
 * only held here and deleted at the end.
 */
#include "codecs/native/flic/FlicReadFile.h"

#include <cstdint>

#include "codecs/common/BufferedFileReader.h"
#include "codecs/native/flic/FlicReadFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "platform/LittleEndian.h"

FlicReadFile::FlicReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                           CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {
  BufferedFileReader file;
  std::uint8_t header[FlicReadFileFrame::kHeaderBytes];
  // All 128 header bytes must be readable, although only the 16-bit count at offset 6 is used. A
  // shorter file keeps the count at 0 and construction still succeeds.
  if (file.open(image_) && file.readExact(header, sizeof header))
    frameCount_ = LittleEndian::loadU16(header + 6);
}

FlicReadFile::~FlicReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* FlicReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* FlicReadFile::getFileSpecifier() { return &image_; }

int FlicReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier FlicReadFile::getFileSpecifierAt(int) { return image_; }

int FlicReadFile::getFrameCount() { return frameCount_; }

Oxel::ReadImageFileFrameInterface* FlicReadFile::openFrame(int index) {
  if (index != 0) return nullptr;
  // The frame decodes in its constructor, so a bad file makes this call throw instead of returning
  // null.
  return new FlicReadFileFrame(image_);
}
