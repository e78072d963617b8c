/*
 * Presents PICT reading through the general codec interface: fixed answers about abilities, texts
 * loaded by string id, identification, and opening. Identification goes from cheap to costly, with
 * a path check, a signature test on the mapped bytes and then a full parse by PictReader. Opening
 * does no parsing; it only pairs the file name with its correlations in a PictReadFile, whose
 * frames do the work. The writing methods refuse or return null, in line with the read-only
 * capability.
 */
#include "codecs/native/pict/PictFormatCodec.h"

#include <memory>

#include "codecs/common/BufferedFileReader.h"
#include "codecs/common/CodecVersion.h"
#include "codecs/common/NameText.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/pict/PictFormatCodecApiVersion.h"
#include "codecs/native/pict/PictReadFile.h"
#include "codecs/native/pict/PictReader.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/MappedFile.h"

namespace {
constexpr int kNameString = 10100;
constexpr int kDescriptionString = 10101;
constexpr int kCreditString = 10102;
constexpr int kExtensionString = 10103;
constexpr int kSecondExtensionString = 10104;
}  // namespace

PictFormatCodec::PictFormatCodec() = default;
PictFormatCodec::~PictFormatCodec() = default;

int PictFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void PictFormatCodec::getApiVersion(int& major, int& minor) {
  const PictFormatCodecApiVersion& version = PictFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int PictFormatCodec::getCapabilities() { return CodecCapabilitiesRead; }

bool PictFormatCodec::canCreateFile(const Oxel::FileSpecifier&) { return false; }

bool PictFormatCodec::hasWeakSignature() { return false; }

bool PictFormatCodec::referencesOtherFiles() { return false; }

bool PictFormatCodec::getReservedFlag() { return false; }

bool PictFormatCodec::supportsFeature(int feature) { return feature == 0; }

bool PictFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer*) {
  // The name plays no part; the kind alone decides.
  return kind == PropertyKindCorrelation;
}

int PictFormatCodec::getExtensionCount() { return 2; }

bool PictFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  // Index 0 gives the first extension and any other index the second, so no index is rejected
  // here.
  return loadCodecString(index == 0 ? kExtensionString : kSecondExtensionString, out);
}

bool PictFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool PictFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void PictFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(kCreditString, out);
}

IdentifyResult PictFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (!BufferedFileReader::isOpenablePath(file)) return IdentifyResultNotThisFormat;
  Platform::MappedFile map;
  if (!map.open(nameText(file.getName()))) return IdentifyResultNotThisFormat;
  // Rejects foreign files from their first bytes, before a parse that would unpack every pixel
  // block.
  if (!PictReader::quickTest(map.data(), map.size())) return IdentifyResultNotThisFormat;
  // The reader below opens a mapping of its own, so this one is given up first.
  map.close();
  PictReader reader;
  // The signature has matched by now, so a failed parse means a PICT this reader cannot handle,
  // not another format. The reader and its unpacked blocks are dropped on return.
  return reader.open(file) ? IdentifyResultThisFormat : IdentifyResultUnsupportedVariant;
}

bool PictFormatCodec::canWrite(const Oxel::DataModel&, int, int) { return false; }

// The caller receives a new object even for a damaged picture, as the contents are first looked at
// when a frame is opened.
Oxel::ReadImageFileInterface* PictFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  // The guard keeps the set until the constructor has succeeded; from then on the read file
  // deletes it.
  auto* readFile = new PictReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* PictFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  // A null resolver is passed on to the making of the correlations.
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* PictFormatCodec::createWriteFile() { return nullptr; }

Oxel::ReadImageFileInterface* PictFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
