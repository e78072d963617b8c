/*
 * Presents a read-only raster format to the codec framework: its texts and supported properties,
 * the recognition of a file, and the opening of one. identify() judges a file by its contents, not
 * its extension. Opening with or without a resolver ends in openReadFile(), which builds the
 * correlation set and hands it to a new RlcReadFile. The entry points for writing refuse, in line
 * with the read-only capability. Names, description, credit and extension are loaded by string id.
 */
#include "codecs/native/rlc/RlcFormatCodec.h"

#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/georef/RasterTrailer.h"
#include "codecs/native/rlc/RlcProperties.h"
#include "codecs/native/rlc/RlcReadFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"

namespace {
constexpr int kNameString = 12100;
constexpr int kDescriptionString = 12101;
constexpr int kCreditString = 12102;
constexpr int kExtensionString = 12103;
}  // namespace

RlcFormatCodecApiVersion::~RlcFormatCodecApiVersion() = default;
int RlcFormatCodecApiVersion::getApiMajor() const { return 6; }
int RlcFormatCodecApiVersion::getApiMinor() const { return 0; }
// The one instance is built on the first call and shared from then on; getApiVersion() reads both
// numbers through it.
RlcFormatCodecApiVersion& RlcFormatCodecApiVersion::instance() {
  static RlcFormatCodecApiVersion version;
  return version;
}

RlcFormatCodec::RlcFormatCodec() = default;
RlcFormatCodec::~RlcFormatCodec() = default;

int RlcFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void RlcFormatCodec::getApiVersion(int& major, int& minor) {
  major = RlcFormatCodecApiVersion::instance().getApiMajor();
  minor = RlcFormatCodecApiVersion::instance().getApiMinor();
}

int RlcFormatCodec::getCapabilities() { return CodecCapabilitiesRead; }
bool RlcFormatCodec::canCreateFile(const Oxel::FileSpecifier&) { return false; }
bool RlcFormatCodec::hasWeakSignature() { return false; }
bool RlcFormatCodec::referencesOtherFiles() { return true; }
bool RlcFormatCodec::getReservedFlag() { return false; }
bool RlcFormatCodec::supportsFeature(int feature) { return feature == 0 || feature == 4; }

// Correlation is accepted whatever the name, even null. A custom property must match the loaded
// name of an id from RlcPropertyForegroundColor to RlcPropertyArc, so a new property is found only
// if its id lies within that range.
bool RlcFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  if (kind == PropertyKindCorrelation) return true;
  if (kind != PropertyKindCustom || name == nullptr) return false;
  for (int id = RlcPropertyForegroundColor; id <= RlcPropertyArc; ++id) {
    Oxel::StringBuffer known;
    loadCodecString(rlcPropertyNameString(id), known);
    if (stringBuffersEqual(*name, known)) return true;
  }
  return false;
}

int RlcFormatCodec::getExtensionCount() { return 1; }
// The index is ignored because getExtensionCount() reports a single extension.
bool RlcFormatCodec::getExtension(int, Oxel::StringBuffer& out) {
  return loadCodecString(kExtensionString, out);
}
bool RlcFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }
bool RlcFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}
void RlcFormatCodec::getCreditText(Oxel::StringBuffer& out) { loadCodecString(kCreditString, out); }

// The raster walk decides whether the file is accepted, with or without a trailer. The trailer
// matters only when the walk fails: one of the right kind turns the answer from "not this format"
// into "damaged".
IdentifyResult RlcFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath || FormatStreamIo::pathOf(file).empty())
    return IdentifyResultNotThisFormat;
  const std::unique_ptr<FormatStreamIo> stream = FormatStreamIo::openForReading(file);
  if (!stream) return IdentifyResultNotThisFormat;
  const int size = stream->seek(0, Oxel::DataStreamSeekEnd);
  // This also turns away a negative size, should the seek report one.
  if (size < 5) return IdentifyResultNotThisFormat;
  bool trailer = false;
  // The trailer is looked for only if at least one byte precedes it, which also keeps the seek
  // position above zero.
  if (size > static_cast<int>(RasterTrailer::kBytes) &&
      stream->seek(size - static_cast<int>(RasterTrailer::kBytes), Oxel::DataStreamSeekBegin) >= 0) {
    std::uint8_t bytes[RasterTrailer::kBytes];
    int got = 0;
    stream->read(static_cast<int>(sizeof bytes), bytes, &got);
    // got starts at 0 and is compared first, so a short read never has its partly filled bytes
    // decoded.
    trailer = got == static_cast<int>(sizeof bytes) &&
              RasterTrailer::decode(bytes).isOfKind(RasterTrailer::kRlcFileKind);
  }
  if (rlcRasterWalks(*stream, size)) return IdentifyResultThisFormat;
  return trailer ? IdentifyResultDamaged : IdentifyResultNotThisFormat;
}

bool RlcFormatCodec::canWrite(const Oxel::DataModel&, int, int) { return false; }

Oxel::ReadImageFileInterface* RlcFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // The unique_ptr keeps the set while RlcReadFile is constructed, so an exception there still
  // frees it. release() must stay after the construction; from then on this function no longer
  // deletes the set.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new RlcReadFile(this, file, correlations.get(), resolver);
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* RlcFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

// Callers get null here, not an object that fails later.
Oxel::WriteImageFileInterface* RlcFormatCodec::createWriteFile() { return nullptr; }

Oxel::ReadImageFileInterface* RlcFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}
