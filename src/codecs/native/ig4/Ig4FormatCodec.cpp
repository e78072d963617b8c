/*
 * Answers questions about the codec, recognises files by their trailer and opens them for reading.
 * identify() opens the file briefly and looks at nothing but the trailer, while openReadFile()
 * first gathers the side-file correlations and then passes them to a new Ig4ReadFile. The calls
 * that concern writing refuse with false or null. Names and descriptions are loaded from the codec
 * string table by number.
 */
#include "codecs/native/ig4/Ig4FormatCodec.h"

#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/ig4/Ig4Layout.h"
#include "codecs/native/ig4/Ig4Properties.h"
#include "codecs/native/ig4/Ig4ReadFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

namespace {
constexpr int kNameString = 6100;
constexpr int kDescriptionString = 6101;
constexpr int kCreditString = 6102;
constexpr int kExtensionString = 6103;
}  // namespace

Ig4FormatCodecApiVersion::~Ig4FormatCodecApiVersion() = default;
int Ig4FormatCodecApiVersion::getApiMajor() const { return 6; }
int Ig4FormatCodecApiVersion::getApiMinor() const { return 0; }
// The object is made at the first call and shared by all later ones.
Ig4FormatCodecApiVersion& Ig4FormatCodecApiVersion::instance() {
  static Ig4FormatCodecApiVersion version;
  return version;
}

Ig4FormatCodec::Ig4FormatCodec() = default;
Ig4FormatCodec::~Ig4FormatCodec() = default;

int Ig4FormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void Ig4FormatCodec::getApiVersion(int& major, int& minor) {
  major = Ig4FormatCodecApiVersion::instance().getApiMajor();
  minor = Ig4FormatCodecApiVersion::instance().getApiMinor();
}

int Ig4FormatCodec::getCapabilities() { return CodecCapabilitiesRead; }
bool Ig4FormatCodec::canCreateFile(const Oxel::FileSpecifier&) { return false; }
bool Ig4FormatCodec::hasWeakSignature() { return false; }
bool Ig4FormatCodec::referencesOtherFiles() { return false; }
bool Ig4FormatCodec::getReservedFlag() { return false; }
bool Ig4FormatCodec::supportsFeature(int feature) { return feature == 0; }

// Correlations are supported whatever the name. A custom property counts only if its name equals
// one of the seven IG4 names, which are loaded for ids 1 to 7 on each call; without a name the
// answer is false.
bool Ig4FormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  if (kind == PropertyKindCorrelation) return true;
  if (kind != PropertyKindCustom || name == nullptr) return false;
  for (int id = Ig4PropertyForegroundColor; id <= Ig4PropertyArc; ++id) {
    Oxel::StringBuffer known;
    loadCodecString(ig4PropertyNameString(id), known);
    if (stringBuffersEqual(*name, known)) return true;
  }
  return false;
}

int Ig4FormatCodec::getExtensionCount() { return 1; }
// The index is ignored because there is a single extension.
bool Ig4FormatCodec::getExtension(int, Oxel::StringBuffer& out) {
  return loadCodecString(kExtensionString, out);
}
bool Ig4FormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }
bool Ig4FormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}
void Ig4FormatCodec::getCreditText(Oxel::StringBuffer& out) { loadCodecString(kCreditString, out); }

// A file that cannot be opened counts as not this format rather than as an error. The extension
// plays no part in the decision.
IdentifyResult Ig4FormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  // True only for an empty path: length 0 gives 1 < 2, length 1 gives 2 < 2.
  if (path.size() + 1 < 2) return IdentifyResultNotThisFormat;
  Platform::BinaryFile handle;
  if (!handle.openForReading(path)) return IdentifyResultNotThisFormat;
  RasterTrailer trailer;
  return Ig4Layout::readTrailer(handle, trailer) ? IdentifyResultThisFormat
                                                 : IdentifyResultNotThisFormat;
}

bool Ig4FormatCodec::canWrite(const Oxel::DataModel&, int, int) { return false; }

Oxel::ReadImageFileInterface* Ig4FormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // The pointer stays owned here while the read file is constructed, so an exception there does
  // not leak it. It is released only afterwards, because the destructor of Ig4ReadFile deletes the
  // correlations.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new Ig4ReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* Ig4FormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* Ig4FormatCodec::createWriteFile() { return nullptr; }

Oxel::ReadImageFileInterface* Ig4FormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
