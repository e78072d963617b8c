/*
 * Connects the codec interface to libjpeg and to the classes that read and write. Questions about
 * names, features and writable images are answered from constants and string resources. identify
 * checks the first bytes itself and then lets the library parse the header under runGuarded,
 * without decoding pixels. The open and create methods only build a JfifReadFile or JfifWriteFile
 * and give it this codec, and reopening a file comes back through openReadFile with no resolver.
 */
#include "codecs/jpeg/JfifFormatCodec.h"

#include <cstdio>
#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/jpeg/JfifErrorManager.h"
#include "codecs/jpeg/JfifFormatCodecApiVersion.h"
#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JfifReadFile.h"
#include "codecs/jpeg/JfifWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

constexpr int kMaxWriteSide = 65534;

}  // namespace

JfifFormatCodec::JfifFormatCodec() = default;
JfifFormatCodec::~JfifFormatCodec() = default;

int JfifFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void JfifFormatCodec::getApiVersion(int& major, int& minor) {
  const JfifFormatCodecApiVersion& version = JfifFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int JfifFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool JfifFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool JfifFormatCodec::hasWeakSignature() { return false; }

bool JfifFormatCodec::referencesOtherFiles() { return false; }

bool JfifFormatCodec::getReservedFlag() { return false; }

bool JfifFormatCodec::supportsFeature(int feature) {
  return feature == 1 || feature == CodecFeatureDataStreams;
}

// A custom property is recognized by its name, so a query without one is false, and only the
// comment's name is accepted. For the other kinds the name is ignored.
bool JfifFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  if (kind == PropertyKindCustom) {
    if (!name) return false;
    Oxel::StringBuffer commentName;
    loadCodecString(JfifStringCommentName, commentName);
    return stringBuffersEqual(*name, commentName);
  }
  return kind == PropertyKindCompression || kind == PropertyKindDensity ||
         kind == PropertyKindCorrelation;
}

int JfifFormatCodec::getExtensionCount() { return 2; }

bool JfifFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  // Index 0 gives the first extension and any other index the second, so callers stay below
  // getExtensionCount.
  return loadCodecString(index == 0 ? JfifStringFirstExtension : JfifStringOtherExtension, out);
}

bool JfifFormatCodec::getName(Oxel::StringBuffer& out) {
  return loadCodecString(JfifStringName, out);
}

bool JfifFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(JfifStringDescription, out);
}

void JfifFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(JfifStringCredit, out);
}

IdentifyResult JfifFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  // Only a specifier that holds a path can be examined here; other kinds are turned down without
  // an attempt to open them.
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return IdentifyResultNotThisFormat;
  const int fd = Platform::openFileForReading(Platform::utf16ToUtf8(path));
  if (fd < 0) return IdentifyResultNotThisFormat;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    Platform::closeFile(fd);
    return IdentifyResultNotThisFormat;
  }
  // From here on the stream owns the descriptor. The closer sits outside the guarded call, so a
  // library error cannot jump over it, and it also runs when the corrupt-file exception is thrown.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(stream, std::fclose);

  unsigned char signature[4] = {};
  // Three bytes are compared but four must be present: a file holding just FF D8 FF is not this
  // format.
  if (std::fread(signature, 1, 4, stream) != 4 || signature[0] != 0xFF || signature[1] != 0xD8 ||
      signature[2] != 0xFF)
    return IdentifyResultNotThisFormat;
  // The library has to see the signature too, so it starts again from the first byte.
  if (std::fseek(stream, 0, SEEK_SET) != 0) return IdentifyResultNotThisFormat;

  JfifErrorManager errors;
  // Zeroed so that the destroy below works even if jpeg_create_decompress itself fails.
  jpeg_decompress_struct info = {};
  info.err = &errors.pub;
  int answer = 0;
  bool arithmetic = false;
  // The lambda captures only pointers and references, so the jump out of it skips no destructor.
  // The results live in this frame and are used only when the call returned normally.
  const bool read = runGuarded(errors, [decompress = &info, stream, &answer, &arithmetic] {
    jpeg_create_decompress(decompress);
    jpeg_stdio_src(decompress, stream);
    jpeg_save_markers(decompress, JPEG_COM, 0xFFFF);
    answer = jpeg_read_header(decompress, TRUE);
    arithmetic = decompress->arith_code != 0;
  });
  const int code = errors.pub.msg_code;
  // Runs after success and failure alike, and before the throw, which would otherwise leave the
  // library's memory behind.
  jpeg_destroy_decompress(&info);
  if (!read) {
    // The error code decides: JERR_BAD_LENGTH is in the table and throws, while
    // JERR_SOF_UNSUPPORTED is not and gives the unsupported variant.
    if (isIdentifyCorruptionCode(code)) throwCorruptImageFileException();
    return IdentifyResultUnsupportedVariant;
  }
  // An arithmetic-coded file can pass the header parse without an error, so it is sorted out here.
  if (answer != JPEG_HEADER_OK || arithmetic) return IdentifyResultUnsupportedVariant;
  return IdentifyResultThisFormat;
}

bool JfifFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  // Both sides are checked before the pixel format: 65534 by 1 goes on, 65535 by 1 and 0 by 10 are
  // refused.
  if (width < 1 || width > kMaxWriteSide || height < 1 || height > kMaxWriteSide) return false;
  const int kind = model.getDataModelType();
  const DataType type = model.getDataType();
  const int bits = model.getBitsPerPixel();
  // The storage type counts as well as the depth: 24 bits per pixel are accepted only in 32-bit
  // storage.
  if (kind == DataModelTypeRgb) return type == DataType32Bit && (bits == 24 || bits == 32);
  if (kind == DataModelTypeGray) return type == DataType8Bit && bits == 8;
  return false;
}

Oxel::ReadImageFileInterface* JfifFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                            RelatedFileResolver* resolver) {
  // Held here until the read file exists, so that a throwing constructor does not leak the set.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new JfifReadFile(this, file, correlations.get());
  // Only now does the read file own the correlations; an earlier release would lose them on a
  // throw.
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* JfifFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* JfifFormatCodec::createWriteFile() { return new JfifWriteFile(this); }

Oxel::ReadImageFileInterface* JfifFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  // The helper calls openReadFileNoResolver on this codec, so the second file gets its
  // correlations without a resolver.
  return reopenReadFileByName(*this, other);
}

bool JfifFormatCodec::getCustomPropertyName(int index, Oxel::StringBuffer& out) {
  // An index out of range leaves out untouched.
  if (index != 0 && index != 1) return false;
  loadCodecString(index == 0 ? JfifStringCommentName : JfifStringProgressiveName, out);
  return true;
}

Oxel::ReadImageFileInterface* JfifFormatCodec::openReadFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  // A stream has no file specifier, so no correlations are made for it.
  return new JfifReadFile(this, stream);
}

Oxel::WriteImageFileInterface* JfifFormatCodec::createWriteFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  return new JfifWriteFile(this, stream);
}
