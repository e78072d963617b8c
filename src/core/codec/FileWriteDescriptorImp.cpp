/*
 * Writes image frames through a codec's write file. The order of calls is construct, then an
 * output file or stream, then createImageFrame, which describes the frame from a data model and a
 * size, then any properties, and last writeImage, which feeds the provider's rows to the write
 * file. The write file and the current frame are shared state: setting a stream replaces both, and
 * each createImageFrame drops the previous frame, so properties have to be set again after either.
 */
#include "core/codec/FileWriteDescriptorImp.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/RowProviderToRowIterator.h"
#include "oxel/CodecTypes.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecSampleFormatProperty.h"
#include "oxel/Geometry.h"
#include "oxel/ImageFormatCodec.h"
#include "oxel/ImageFormatCodecStreamingInterface.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"

namespace Oxel {

namespace {

constexpr const char* kNotCompatible =
    "FileWriteDescriptorImp::setOutputStream **Codec not compatible**";
constexpr const char* kNotValid =
    "FileWriteDescriptorImp::createImageFrame **Output file or stream not valid**";
constexpr int kCode = 4;

// The palette of a palette model as red, green, blue triples.
std::vector<std::uint8_t> paletteTriples(const RgbPaletteModel& model) {
  // Limits the count before it sizes the buffer: 300 entries give 256 and 768 bytes, and a
  // negative count gives an empty vector, which the caller takes as no palette to set.
  const int count = std::clamp(model.getEntryCount(), 0, 256);
  const RgbaColor* entries = model.getEntryTable();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(3 * count));
  for (int i = 0; i < count; ++i) {
    bytes[3 * i] = static_cast<std::uint8_t>(entries[i].red());
    bytes[3 * i + 1] = static_cast<std::uint8_t>(entries[i].green());
    bytes[3 * i + 2] = static_cast<std::uint8_t>(entries[i].blue());
  }
  return bytes;
}

}  // namespace

FileWriteDescriptorImp::FileWriteDescriptorImp() = default;

FileWriteDescriptorImp::~FileWriteDescriptorImp() {
  delete frame_;
  delete writeFile_;
}

int FileWriteDescriptorImp::construct(ImageFormatCodec* codec) {
  codec_ = codec;
  // Without a codec there is no write file either, so setOutputFile and createImageFrame later
  // return false and setOutputStream raises.
  if (!codec_) return 0;
  writeFile_ = codec_->createWriteFile();
  return codec_->getCapabilities();
}

ImageFormatCodec* FileWriteDescriptorImp::getCodec() { return codec_; }

const FileSpecifier& FileWriteDescriptorImp::getFileSpecifier() { return output_; }

bool FileWriteDescriptorImp::setOutputFile(const FileSpecifier& file) {
  if (file.getName().isEmpty() || !writeFile_) return false;
  if (!writeFile_->setOutputFile(file)) return false;
  // Recorded only once the write file has accepted it, so getFileSpecifier keeps naming the last
  // accepted file after a refusal.
  output_ = file;
  return true;
}

WriteImageFileInterface* FileWriteDescriptorImp::setOutputStream(DataStreamInterface* stream) {
  stream_ = stream;
  toStream_ = true;
  auto* streaming = dynamic_cast<ImageFormatCodecStreamingInterface*>(codec_);
  if (!codec_ || !codec_->supportsFeature(CodecFeatureDataStreams) || !streaming)
    raise<FileDescriptorException>(kNotCompatible, kCode);
  // A frame belongs to the write file that made it.
  delete frame_;
  frame_ = nullptr;
  delete writeFile_;
  // Nulled before the codec call, so that an exception there does not leave the destructor a
  // pointer to delete twice.
  writeFile_ = nullptr;
  writeFile_ = streaming->createWriteFile(stream);
  // Still owned by the descriptor. It may be null, in which case createImageFrame raises.
  return writeFile_;
}

bool FileWriteDescriptorImp::createImageFrame(const DataModel& model, Size size) {
  // Dropped before the checks, so after a false return there is no frame and isFrameReady is
  // false, even if an earlier frame had been set up.
  delete frame_;
  frame_ = nullptr;
  // A model or size the codec cannot write is an ordinary false; a missing write file or frame
  // below is an exception.
  if (!codec_ || !codec_->canWrite(model, size.width, size.height)) return false;
  if (!writeFile_) raise<FileDescriptorException>(kNotValid, kCode);
  frame_ = writeFile_->createFrame();
  if (!frame_) raise<FileDescriptorException>(kNotValid, kCode);

  const DataModelType type = model.getDataModelType();
  const int bitsUsed = model.getBitsPerPixel();
  frame_->setDataModelType(type);
  frame_->setSize(size.height, size.width);
  frame_->setStorageBits(bitsPerPixelForDataType(model.getDataType()));
  frame_->setBitsPerPixel(bitsUsed);
  const SampleFormat sampleFormat = model.getSampleFormat();
  if (sampleFormat == SampleFormatSigned || sampleFormat == SampleFormatFloat)
    frame_->setProperty(FormatCodecSampleFormatProperty(sampleFormat));

  if (type == DataModelTypePalette) {
    // Replaces the value set above. A 4-bit palette model with 16 entries is thus declared with 8
    // bits used and still gets only its 16 entries, as 48 bytes.
    if (bitsUsed < 8) frame_->setBitsPerPixel(8);
    if (const auto* palette = dynamic_cast<const RgbPaletteModel*>(&model)) {
      const std::vector<std::uint8_t> triples = paletteTriples(*palette);
      if (!triples.empty()) {
        frame_->setPaletteSize(static_cast<int>(triples.size() / 3));
        frame_->setPalette(triples.data());
      }
    }
  }
  return true;
}

bool FileWriteDescriptorImp::isFrameReady() { return frame_ && frame_->hasRequiredAttributes(); }

FormatCodecPropertySetIterator* FileWriteDescriptorImp::getProperties() {
  return frame_ ? frame_->getProperties() : nullptr;
}

FormatCodecPropertyInterface* FileWriteDescriptorImp::getProperty(const StringBuffer& name) {
  return frame_ ? frame_->getPropertyByName(name) : nullptr;
}

FormatCodecPropertyInterface* FileWriteDescriptorImp::getPropertyByKind(int kind) {
  return frame_ ? frame_->getProperty(kind) : nullptr;
}

bool FileWriteDescriptorImp::setProperty(const FormatCodecPropertyInterface& property) {
  return frame_ && frame_->setProperty(property);
}

bool FileWriteDescriptorImp::copyProperties(FileReadDescriptor& source) {
  if (!frame_) return false;
  std::unique_ptr<FormatCodecPropertySetIterator> properties(source.getProperties());
  if (!properties) return false;
  for (properties->reset(); !properties->isDone(); properties->next()) {
    const FormatCodecPropertyInterface* property = properties->getCurrent();
    if (!property) continue;
    // One refused property ends the copy, and the frame's properties are then cleared so that no
    // partial set remains. That call is not limited to the copied ones, so properties set earlier
    // must be set again.
    if (!frame_->setProperty(*property)) {
      frame_->clearProperties();
      return false;
    }
  }
  return true;
}

int FileWriteDescriptorImp::writeImage(RowProviderInterface* provider) {
  // The iterator owns the provider from here on, whatever happens.
  std::unique_ptr<RowProviderToRowIterator> rows(new RowProviderToRowIterator(provider));
  if (!writeFile_ || !frame_) raise<FileDescriptorException>(kNotValid, kCode);
  // The rows are only lent for this call and are deleted on return, together with the provider.
  // The frame stays until the next createImageFrame, setOutputStream or the destructor.
  return writeFile_->writeFrame(frame_, rows.get());
}

}  // namespace Oxel
