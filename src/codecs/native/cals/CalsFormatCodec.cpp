/*
 * Recognises CALS type 1 files and creates the objects that read and write them. Identification
 * reads single 128-byte records straight from the file and leaves number parsing to CalsHeader.
 * Reading and writing each have a file path and a stream path: the file path for reading first
 * gathers correlations through the resolver, while the stream path passes the caller's stream on
 * and has no correlations. Names, extensions and descriptions come from the codec string table by
 * number.
 */
#include "codecs/native/cals/CalsFormatCodec.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/native/cals/CalsFormatCodecApiVersion.h"
#include "codecs/native/cals/CalsHeader.h"
#include "codecs/native/cals/CalsReadFile.h"
#include "codecs/native/cals/CalsWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/BinaryFile.h"

namespace {

constexpr int kNameString = 1105;
constexpr int kDescriptionString = 1116;
constexpr int kCreditString = 1117;

// Indexes 1 to 4 map to strings 1101 to 1104. Index 5 jumps to 1118 because 1105 is already the
// codec's name. Index 0, like any index out of range, gives 1100.
int extensionString(int index) {
  if (index >= 1 && index <= 4) return 1100 + index;
  if (index == 5) return 1118;
  return 1100;
}

// Whether record number `record` (1-based) of the file begins with the key.
bool recordBegins(Platform::BinaryFile& file, int record, std::string_view key,
                  std::string& text) {
  // The buffer is reset to a full record before each read, and record 7, for example, is read at
  // offset 6 x 128 = 768. A file that ends inside the record does not match, even if the key
  // itself is present. On success the text stays in the buffer for the caller.
  text.assign(CalsHeader::kRecordBytes, '\0');
  const std::size_t got = file.readAt(std::int64_t{record - 1} * CalsHeader::kRecordBytes,
                                      text.data(), CalsHeader::kRecordBytes);
  return got == CalsHeader::kRecordBytes && text.compare(0, key.size(), key) == 0;
}

}  // namespace

CalsFormatCodec::CalsFormatCodec() = default;
CalsFormatCodec::~CalsFormatCodec() = default;

int CalsFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void CalsFormatCodec::getApiVersion(int& major, int& minor) {
  const CalsFormatCodecApiVersion& version = CalsFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int CalsFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool CalsFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool CalsFormatCodec::hasWeakSignature() { return false; }
bool CalsFormatCodec::referencesOtherFiles() { return false; }
bool CalsFormatCodec::getReservedFlag() { return false; }

bool CalsFormatCodec::supportsFeature(int feature) {
  // Feature 0 is accepted along with data streams; other numbers are refused.
  return feature == 0 || feature == CodecFeatureDataStreams;
}

bool CalsFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  if (kind == PropertyKindDensity || kind == PropertyKindCorrelation) return true;
  // A custom property is judged by its name alone, so a null name or one of length 0 or 1 is
  // refused before the conversion and key lookup. Density and correlation were accepted above
  // whatever the name.
  if (kind != PropertyKindCustom || !name || name->getLength() <= 1) return false;
  return CalsHeader::recordOfName(*name) != 0;
}

int CalsFormatCodec::getExtensionCount() { return 6; }

bool CalsFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  return loadCodecString(extensionString(index), out);
}

bool CalsFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool CalsFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void CalsFormatCodec::getCreditText(Oxel::StringBuffer& out) { loadCodecString(kCreditString, out); }

IdentifyResult CalsFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  // Only a path can be probed here. A specifier of another kind, an empty path or a file that does
  // not open all count as a different format, not as an error.
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return IdentifyResultNotThisFormat;
  Platform::BinaryFile stream;
  if (!stream.openForReading(path)) return IdentifyResultNotThisFormat;
  std::string record;
  // Record 2 is read only when record 1 does not begin with its key, so either document key is
  // enough.
  if (!recordBegins(stream, CalsHeader::SourceDocument, "srcdocid:", record) &&
      !recordBegins(stream, CalsHeader::DestinationDocument, "dstdocid:", record))
    return IdentifyResultNotThisFormat;
  if (!recordBegins(stream, CalsHeader::RasterType, "rtype:", record))
    return IdentifyResultNotThisFormat;
  // After the last successful probe, record holds the 128 bytes of record 7. They replace the same
  // record in a default header so that firstNumber can parse them: "rtype: 1" gives 1 and is this
  // format, "rtype: 2" is an unsupported variant.
  CalsHeader header;
  std::copy(record.begin(), record.end(),
            header.bytes() + (CalsHeader::RasterType - 1) * CalsHeader::kRecordBytes);
  return header.firstNumber(CalsHeader::RasterType) == 1 ? IdentifyResultThisFormat
                                                          : IdentifyResultUnsupportedVariant;
}

bool CalsFormatCodec::canWrite(const Oxel::DataModel& model, int, int) {
  // Width and height are ignored; the data type alone decides.
  return model.getDataType() == DataType1Bit;
}

Oxel::ReadImageFileInterface* CalsFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                            RelatedFileResolver* resolver) {
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new CalsReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* CalsFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* CalsFormatCodec::createWriteFile() {
  // The null stream stands for file output. The stream overload below turns null away, so a
  // caller's null stream cannot be taken for this case.
  return new CalsWriteFile(this, nullptr);
}

Oxel::ReadImageFileInterface* CalsFormatCodec::reopenReadFile(
    Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}

Oxel::ReadImageFileInterface* CalsFormatCodec::openReadFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  return new CalsReadFile(this, stream);
}

Oxel::WriteImageFileInterface* CalsFormatCodec::createWriteFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  return new CalsWriteFile(this, stream);
}
