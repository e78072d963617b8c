/*
 * Answers an application's questions about BMP support and creates the objects that read and write
 * BMP files. identify() parses the header from a path and lets BmpHeader judge it against the
 * file's size, while canWrite() checks a model and size before anything is written. The open and
 * create methods return new objects that receive a pointer to this codec. Path and stream variants
 * lead to the same read and write classes.
 */
#include "codecs/native/bmp/BmpFormatCodec.h"

#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/bmp/BmpFormatCodecApiVersion.h"
#include "codecs/native/bmp/BmpHeader.h"
#include "codecs/native/bmp/BmpReadFile.h"
#include "codecs/native/bmp/BmpWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/StringBuffer.h"

namespace {

constexpr int kExtensionString = 101;
constexpr int kSecondExtensionString = 102;
constexpr int kThirdExtensionString = 103;
constexpr int kNameString = 104;
constexpr int kDescriptionString = 105;

// UTF-16 units of the specifier's name, terminator included.
int nameUnits(const Oxel::FileSpecifier& file) {
  // An empty path therefore counts 1, which is why identify() refuses counts up to 1.
  return static_cast<int>(FormatStreamIo::pathOf(file).size()) + 1;
}

}  // namespace

BmpFormatCodec::BmpFormatCodec() = default;
BmpFormatCodec::~BmpFormatCodec() = default;

int BmpFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void BmpFormatCodec::getApiVersion(int& major, int& minor) {
  const BmpFormatCodecApiVersion& version = BmpFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int BmpFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool BmpFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool BmpFormatCodec::hasWeakSignature() { return false; }

bool BmpFormatCodec::referencesOtherFiles() { return false; }

bool BmpFormatCodec::getReservedFlag() { return false; }

bool BmpFormatCodec::supportsFeature(int feature) {
  return feature == 0 || feature == CodecFeatureDataStreams;
}

// The kind alone decides; the name is ignored.
bool BmpFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer*) {
  return kind == PropertyKindDensity || kind == PropertyKindCorrelation;
}

int BmpFormatCodec::getExtensionCount() { return 3; }

bool BmpFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  // Any index other than 1 or 2, even one out of range, gets the first extension.
  const int id = index == 1 ? kSecondExtensionString
                            : index == 2 ? kThirdExtensionString : kExtensionString;
  return loadCodecString(id, out);
}

bool BmpFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool BmpFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void BmpFormatCodec::getCreditText(Oxel::StringBuffer& out) { out = Oxel::AsciiStringBuffer(""); }

IdentifyResult BmpFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath || nameUnits(file) <= 1)
    return IdentifyResultNotThisFormat;
  const std::unique_ptr<FormatStreamIo> stream = FormatStreamIo::openForReading(file);
  if (!stream) return IdentifyResultNotThisFormat;
  if (!stream->open(Oxel::DataStreamModeRead)) return IdentifyResultNotThisFormat;
  BmpHeader header;
  // A file that ends early or lacks the signature is simply not a BMP. Incomplete is answered only
  // once the signature has matched, so that file counts as damaged.
  switch (header.read(*stream)) {
    case BmpHeader::ReadStatus::Read:
      break;
    case BmpHeader::ReadStatus::Incomplete:
      return IdentifyResultDamaged;
    default:
      return IdentifyResultNotThisFormat;
  }
  // Seeking to the end yields the position there, which is the file's size. The header has been
  // parsed by now, so moving the stream does no harm.
  const int fileSize = stream->seek(0, Oxel::DataStreamSeekEnd);
  // Larger than a stream position can say.
  if (fileSize < 0) return IdentifyResultUnsupportedVariant;
  return header.judge(fileSize);
}

// Checks the model's data type and bits first, then works out the stored depth and palette length,
// because the final size test needs both. Sides that pass alone can still fail together: 30000 by
// 30000 RGB needs 2,700,000,000 bytes of pixels, more than 2^31 - 1.
bool BmpFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  if (width <= 0 || height <= 0 || width >= 0x7FFFFFFF || height >= 0x7FFFFFFF) return false;
  const DataType dataType = model.getDataType();
  const int bits = model.getBitsPerPixel();
  int storedBits = 0;
  int paletteEntries = 0;
  switch (model.getDataModelType()) {
    case DataModelTypeRgb:
      if (dataType != DataType32Bit || (bits != 24 && bits != 32)) return false;
      // Models with 32 bits are also stored with three bytes per pixel, so the size is reckoned
      // with 24.
      storedBits = 24;
      break;
    case DataModelTypePalette: {
      if (dataType != DataType8Bit || (bits != 2 && bits != 4 && bits != 8)) return false;
      // The write descriptor writes palette images with 8 bits.
      storedBits = 8;
      const auto* palette = dynamic_cast<const Oxel::RgbPaletteModel*>(&model);
      // A palette model of another class cannot tell its length, so the full 256 entries are
      // assumed.
      paletteEntries = palette ? palette->getEntryCount() : 256;
      break;
    }
    case DataModelTypeGray:
      if (dataType != DataType8Bit || (bits != 2 && bits != 4 && bits != 8)) return false;
      storedBits = BmpWriteFile::storedBitCount(bits);
      // One entry per gray level: 4 bits give 16 entries, even if the stored depth differs.
      paletteEntries = 1 << bits;
      break;
    case DataModelTypeBitonal:
      if (dataType != DataType1Bit || bits != 1) return false;
      storedBits = 1;
      paletteEntries = 2;
      break;
    default:
      return false;
  }
  return BmpWriteFile::fileSizeOf(storedBits, width, height, paletteEntries) <=
         BmpWriteFile::kMaxFileBytes;
}

Oxel::ReadImageFileInterface* BmpFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // The smart pointer keeps the correlations until the read file exists, so they are freed if its
  // constructor throws. release() must come after construction: from then on the read file is
  // responsible for them, and releasing earlier would leak them on a throw.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new BmpReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* BmpFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* BmpFormatCodec::createWriteFile() {
  // With a null stream the write file goes to its output file.
  return new BmpWriteFile(this, nullptr);
}

Oxel::ReadImageFileInterface* BmpFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}

Oxel::ReadImageFileInterface* BmpFormatCodec::openReadFile(Oxel::DataStreamInterface* stream) {
  // Without a stream there is nothing to read, so the caller gets null and must check for it.
  if (!stream) return nullptr;
  return new BmpReadFile(this, stream);
}

Oxel::WriteImageFileInterface* BmpFormatCodec::createWriteFile(Oxel::DataStreamInterface* stream) {
  // A stream that cannot seek counts as none: the write file writes its output file.
  return new BmpWriteFile(this, dynamic_cast<Oxel::SeekableDataStreamInterface*>(stream));
}
