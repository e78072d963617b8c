/*
 * Answers the codec interface's questions about Targa files and creates the objects that read and
 * write them. identify() opens the file briefly and leaves the verdict to TargaFile, while
 * openReadFile() gathers the side-file correlations and hands them to a new TargaReadFile, which
 * opens the image in its constructor. Writing goes through the TargaWriteFile from
 * createWriteFile(). Read and write files keep a plain pointer to the codec, so it must outlive
 * them.
 */
#include "codecs/native/targa/TargaFormatCodec.h"

#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/targa/TargaFile.h"
#include "codecs/native/targa/TargaReadFile.h"
#include "codecs/native/targa/TargaWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

namespace {
// Ids passed to loadCodecString. TargaProperties.cpp goes on with 13104 and 13105, so a new id
// here must avoid those two.
constexpr int kNameString = 13100;
constexpr int kDescriptionString = 13101;
constexpr int kCreditString = 13102;
constexpr int kExtensionString = 13103;
}  // namespace

TargaFormatCodecApiVersion::~TargaFormatCodecApiVersion() = default;
int TargaFormatCodecApiVersion::getApiMajor() const { return 6; }
int TargaFormatCodecApiVersion::getApiMinor() const { return 0; }
// The static local is built on the first call and shared by later ones.
TargaFormatCodecApiVersion& TargaFormatCodecApiVersion::instance() {
  static TargaFormatCodecApiVersion version;
  return version;
}

TargaFormatCodec::TargaFormatCodec() = default;
TargaFormatCodec::~TargaFormatCodec() = default;

int TargaFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void TargaFormatCodec::getApiVersion(int& major, int& minor) {
  major = TargaFormatCodecApiVersion::instance().getApiMajor();
  minor = TargaFormatCodecApiVersion::instance().getApiMinor();
}

int TargaFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool TargaFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool TargaFormatCodec::hasWeakSignature() { return true; }

bool TargaFormatCodec::referencesOtherFiles() { return false; }

bool TargaFormatCodec::getReservedFlag() { return false; }

bool TargaFormatCodec::supportsFeature(int feature) { return feature == 0; }

bool TargaFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer*) {
  return kind == PropertyKindCorrelation;
}

int TargaFormatCodec::getExtensionCount() { return 1; }

// The index is ignored, because getExtensionCount() announces a single extension.
bool TargaFormatCodec::getExtension(int, Oxel::StringBuffer& out) {
  return loadCodecString(kExtensionString, out);
}

bool TargaFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool TargaFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void TargaFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(kCreditString, out);
}

// A specifier that is not a path, an empty path and a file that cannot be opened all count as "not
// this format" instead of raising an error.
IdentifyResult TargaFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  Platform::BinaryFile binary;
  if (path.empty() || !binary.openForReading(path)) return IdentifyResultNotThisFormat;
  return TargaFile::identify(binary);
}

// The header stores each side in 16 bits. The limit stops at 65534 because writeFrame() refuses
// 0xFFFF, and setSize() in TargaWriteFile.cpp applies the same bound, so the three must change
// together.
bool TargaFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  if (width < 1 || width > 65534 || height < 1 || height > 65534) return false;
  const int type = model.getDataModelType();
  const int bits = model.getBitsPerPixel();
  return (type == DataModelTypeRgb || type == DataModelTypePalette || type == DataModelTypeGray) &&
         (bits == 8 || bits == 24 || bits == 32);
}

Oxel::ReadImageFileInterface* TargaFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                             RelatedFileResolver* resolver) {
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  // The set stays with the unique_ptr until the constructor has returned: if that throws, the read
  // file's destructor never runs and the unique_ptr frees the set. After release() the read file
  // deletes it.
  auto* readFile = new TargaReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* TargaFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* TargaFormatCodec::createWriteFile() {
  return new TargaWriteFile(this);
}

Oxel::ReadImageFileInterface* TargaFormatCodec::reopenReadFile(
    Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
