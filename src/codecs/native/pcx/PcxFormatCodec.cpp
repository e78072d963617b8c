/*
 * Answers the library's questions about the PCX format and hands out the objects that read and
 * write it. identify() opens the file and judges it by its header alone, while openReadFile() only
 * binds a file specifier and its side-file correlations to a PcxReadFile, which leaves header
 * checks until a frame is opened. The other ways to open a file lead back to openReadFile() or go
 * through a shared helper. The codec keeps no state between calls.
 */
#include "codecs/native/pcx/PcxFormatCodec.h"

#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/pcx/PcxHeader.h"
#include "codecs/native/pcx/PcxReadFile.h"
#include "codecs/native/pcx/PcxWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

namespace {
constexpr int kExtensionString = 8100;
constexpr int kNameString = 8101;
constexpr int kDescriptionString = 8102;
}  // namespace

PcxFormatCodecApiVersion::~PcxFormatCodecApiVersion() = default;
int PcxFormatCodecApiVersion::getApiMajor() const { return 6; }
int PcxFormatCodecApiVersion::getApiMinor() const { return 0; }
PcxFormatCodecApiVersion& PcxFormatCodecApiVersion::instance() {
  static PcxFormatCodecApiVersion version;
  return version;
}

PcxFormatCodec::PcxFormatCodec() = default;
PcxFormatCodec::~PcxFormatCodec() = default;

int PcxFormatCodec::getVersion(int& major, int& minor, int& build) {
  // The numbers come from the text in kVersionRecord, so a version change is made there and not
  // here.
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void PcxFormatCodec::getApiVersion(int& major, int& minor) {
  major = PcxFormatCodecApiVersion::instance().getApiMajor();
  minor = PcxFormatCodecApiVersion::instance().getApiMinor();
}

int PcxFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool PcxFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool PcxFormatCodec::hasWeakSignature() { return false; }

bool PcxFormatCodec::referencesOtherFiles() { return false; }

bool PcxFormatCodec::getReservedFlag() { return false; }

bool PcxFormatCodec::supportsFeature(int feature) { return feature == 0; }

bool PcxFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer*) {
  return kind == PropertyKindCorrelation;
}

int PcxFormatCodec::getExtensionCount() { return 1; }

bool PcxFormatCodec::getExtension(int, Oxel::StringBuffer& out) {
  return loadCodecString(kExtensionString, out);
}

bool PcxFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool PcxFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void PcxFormatCodec::getCreditText(Oxel::StringBuffer& out) { out = Oxel::AsciiStringBuffer(""); }

// Any failure to open or read the file counts as a foreign format and not as an error. Only
// specifiers of the path kind can be identified.
IdentifyResult PcxFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  Platform::BinaryFile binary;
  if (path.empty() || !binary.openForReading(path)) return IdentifyResultNotThisFormat;
  PcxHeader header;
  // A file shorter than 128 bytes fails here, before any header field is trusted to hold file
  // data.
  if (binary.readAt(0, header.bytes, PcxHeader::kBytes) != PcxHeader::kBytes || !header.isPcx())
    return IdentifyResultNotThisFormat;
  // A genuine PCX header with a layout no row iterator handles is told apart from a foreign file.
  // One plane of 2 bits, for example, gives IdentifyResultUnsupportedVariant.
  return header.isDelivered() ? IdentifyResultThisFormat : IdentifyResultUnsupportedVariant;
}

bool PcxFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  // PCX stores the first and last coordinates as 16-bit values, so the largest side is 65535 - 0 +
  // 1 = 65536.
  if (width < 1 || width > 65536 || height < 1 || height > 65536) return false;
  const int type = model.getDataModelType();
  if (type == DataModelTypePalette || type == DataModelTypeGray)
    return model.getDataType() == DataType8Bit && model.getBitsPerPixel() == 8;
  return type == DataModelTypeBitonal && model.getDataType() == DataType1Bit &&
         model.getBitsPerPixel() == 1;
}

Oxel::ReadImageFileInterface* PcxFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // PcxReadFile deletes the correlations in its destructor, but that destructor does not run if
  // the construction throws. The unique_ptr therefore keeps ownership until the object exists, and
  // release() has to come after the new expression.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new PcxReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* PcxFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* PcxFormatCodec::createWriteFile() { return new PcxWriteFile(this); }

Oxel::ReadImageFileInterface* PcxFormatCodec::reopenReadFile(
    Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
