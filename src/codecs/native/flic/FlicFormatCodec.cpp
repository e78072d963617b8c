/*
 * Presents the FLI and FLC reader to its host. identify decides from the file's first six bytes
 * alone, and openReadFile gathers the image's side-file correlations and hands them with the file
 * name to a new FlicReadFile. openReadFileNoResolver takes the same route with a null resolver,
 * while reopenReadFile goes through a shared helper. Questions about writing are answered with
 * false or null, and the display texts are loaded by string id.
 */
#include "codecs/native/flic/FlicFormatCodec.h"

#include <cstdint>
#include <memory>

#include "codecs/common/BufferedFileReader.h"
#include "codecs/common/CodecVersion.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/flic/FlicFormatCodecApiVersion.h"
#include "codecs/native/flic/FlicReadFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/LittleEndian.h"

namespace {
constexpr int kNameString = 3100;
constexpr int kDescriptionString = 3101;
constexpr int kCreditString = 3102;
constexpr int kExtensionString = 3103;
constexpr int kSecondExtensionString = 3104;
}  // namespace

FlicFormatCodec::FlicFormatCodec() = default;
FlicFormatCodec::~FlicFormatCodec() = default;

int FlicFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void FlicFormatCodec::getApiVersion(int& major, int& minor) {
  const FlicFormatCodecApiVersion& version = FlicFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int FlicFormatCodec::getCapabilities() { return CodecCapabilitiesRead; }

bool FlicFormatCodec::canCreateFile(const Oxel::FileSpecifier&) { return false; }

bool FlicFormatCodec::hasWeakSignature() { return false; }

bool FlicFormatCodec::referencesOtherFiles() { return false; }

bool FlicFormatCodec::getReservedFlag() { return false; }

bool FlicFormatCodec::supportsFeature(int feature) { return feature == 0; }

bool FlicFormatCodec::supportsProperty(int, const Oxel::StringBuffer*) { return false; }

int FlicFormatCodec::getExtensionCount() { return 2; }

// Index 1 gives the second extension; each other index, even one outside 0 to 1, gives the first.
bool FlicFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  return loadCodecString(index == 1 ? kSecondExtensionString : kExtensionString, out);
}

bool FlicFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool FlicFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void FlicFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(kCreditString, out);
}

// Six bytes reach just past the 16-bit value at offset 4. It is stored low byte first, so the
// bytes 12 AF there load as 0xAF12 and match.
IdentifyResult FlicFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  BufferedFileReader reader;
  if (!reader.open(file)) return IdentifyResultNotThisFormat;
  std::uint8_t start[6];
  if (!reader.readExact(start, sizeof start)) return IdentifyResultNotThisFormat;
  const int magic = LittleEndian::loadU16(start + 4);
  return magic == 0xAF11 || magic == 0xAF12 ? IdentifyResultThisFormat
                                            : IdentifyResultNotThisFormat;
}

bool FlicFormatCodec::canWrite(const Oxel::DataModel&, int, int) { return false; }

Oxel::ReadImageFileInterface* FlicFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // Null when the image has no correlations. The smart pointer holds the set while the
  // FlicReadFile is built, so an exception from that construction still frees it.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new FlicReadFile(this, file, correlations.get());
  // From here the FlicReadFile deletes the set in its destructor. Without this release the set
  // would be deleted twice.
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* FlicFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* FlicFormatCodec::createWriteFile() { return nullptr; }

Oxel::ReadImageFileInterface* FlicFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
