/*
 * Answers questions about GIF support and opens files for reading. Identification looks only at
 * the six signature bytes; opening gathers the correlations first and hands them to a GifReadFile,
 * which leaves decoding to its frames. The methods concerned with writing all refuse, in step with
 * the read-only capability. No state is kept between calls, so their order does not matter.
 */
#include "codecs/native/gif/GifFormatCodec.h"

#include <cstring>
#include <memory>

#include "codecs/common/BufferedFileReader.h"
#include "codecs/common/CodecVersion.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/gif/GifFormatCodecApiVersion.h"
#include "codecs/native/gif/GifReadFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"

namespace {
// Identifiers under which loadCodecString looks up the codec's texts.
constexpr int kNameString = 5100;
constexpr int kDescriptionString = 5101;
constexpr int kCreditString = 5102;
constexpr int kExtensionString = 5103;
}  // namespace

GifFormatCodec::GifFormatCodec() = default;
GifFormatCodec::~GifFormatCodec() = default;

int GifFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void GifFormatCodec::getApiVersion(int& major, int& minor) {
  const GifFormatCodecApiVersion& version = GifFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int GifFormatCodec::getCapabilities() { return CodecCapabilitiesRead; }

bool GifFormatCodec::canCreateFile(const Oxel::FileSpecifier&) { return false; }

bool GifFormatCodec::hasWeakSignature() { return false; }

bool GifFormatCodec::referencesOtherFiles() { return false; }

bool GifFormatCodec::getReservedFlag() { return false; }

bool GifFormatCodec::supportsFeature(int feature) { return feature == 0; }

// The name is ignored. Transparency is answered with false here, although frames do hand it out.
bool GifFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer*) {
  return kind == PropertyKindCorrelation;
}

int GifFormatCodec::getExtensionCount() { return 1; }

// The index is ignored, as there is a single extension.
bool GifFormatCodec::getExtension(int, Oxel::StringBuffer& out) {
  return loadCodecString(kExtensionString, out);
}

bool GifFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool GifFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void GifFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(kCreditString, out);
}

IdentifyResult GifFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  BufferedFileReader reader;
  if (!reader.open(file)) return IdentifyResultNotThisFormat;
  // Not NUL-terminated, hence the comparison over a fixed length; a file under six bytes already
  // fails the read.
  char signature[6];
  if (!reader.readExact(signature, sizeof signature)) return IdentifyResultNotThisFormat;
  if (std::memcmp(signature, "GIF87a", 6) == 0 || std::memcmp(signature, "GIF89a", 6) == 0)
    return IdentifyResultThisFormat;
  return IdentifyResultNotThisFormat;
}

bool GifFormatCodec::canWrite(const Oxel::DataModel&, int, int) { return false; }

Oxel::ReadImageFileInterface* GifFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // Owned here until the GifReadFile exists, so a throwing constructor does not leak the
  // correlations. Its destructor deletes them, so release must come after construction and before
  // the return, or they would be deleted twice.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new GifReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

// Opens with a null resolver, which is passed on to makeReadCorrelations.
Oxel::ReadImageFileInterface* GifFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* GifFormatCodec::createWriteFile() { return nullptr; }

Oxel::ReadImageFileInterface* GifFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
