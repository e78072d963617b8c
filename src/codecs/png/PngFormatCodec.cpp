/*
 * Answers what the PNG format supports and creates the objects that read and write it.
 * Identification runs libpng over the start of the file itself and returns a result instead of
 * throwing, while opening and writing are left to PngReadFile and PngWriteFile. The methods share
 * no state beyond the constants here, so they may be called in any order.
 */
#include "codecs/png/PngFormatCodec.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/png/PngCallbacks.h"
#include "codecs/png/PngDecoder.h"
#include "codecs/png/PngProperties.h"
#include "codecs/png/PngReadFile.h"
#include "codecs/png/PngWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/ComponentVersionRecord.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

namespace {

// Ids for loadCodecString; the three getters below pass them on and return its result.
constexpr int kNameString = 11100;
constexpr int kDescriptionString = 11101;
constexpr int kExtensionString = 11102;

// The signature, the IHDR chunk's length and type, and its 13 bytes.
constexpr int kHeadBytes = 8 + 8 + 13;

// Whether the first chunk is an IHDR naming a compression or filter method
// other than 0 (libpng refuses such a header outright).
bool namesOtherMethods(const unsigned char* head) {
  // The signature fills bytes 0-7 and the chunk length 8-11, so the chunk type starts at 12 and
  // the IHDR data at 16. After width, height, bit depth and colour type come the compression
  // method at 26 and the filter method at 27.
  const bool isIhdr = head[12] == 'I' && head[13] == 'H' && head[14] == 'D' && head[15] == 'R';
  return isIhdr && (head[26] != 0 || head[27] != 0);
}

// png_read_info over a file positioned after its signature.
IdentifyResult identifyHeader(std::FILE* file, bool otherMethods) {
  PngErrorContext context;
  png_structp png = createPngReadStruct(&context);
  if (!png) return IdentifyResultNotThisFormat;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return IdentifyResultNotThisFormat;
  }
  // pngGuarded rather than pngCall: a libpng error must come back as false, so that the structures
  // are destroyed below and the result tells what was found.
  const bool read = pngGuarded(png, [&] {
    // The signature has already been read and checked by identify; without this call libpng would
    // look for it again at byte 8 and fail.
    png_set_sig_bytes(png, 8);
    png_init_io(png, file);
    png_read_info(png, info);
  });
  IdentifyResult result = IdentifyResultDamaged;
  if (read) {
    const int compression = png_get_compression_type(png, info);
    const int filter = png_get_filter_type(png, info);
    result = compression != 0 || filter != 0 ? IdentifyResultUnsupportedVariant : IdentifyResultThisFormat;
  } else if (otherMethods) {
    result = IdentifyResultUnsupportedVariant;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

}  // namespace

PngFormatCodec::PngFormatCodec() = default;
PngFormatCodec::~PngFormatCodec() = default;

int PngFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void PngFormatCodec::getApiVersion(int& major, int& minor) {
  // Only the API part of the parsed record is used here; getVersion goes through
  // codecVersionFromRecord with the same record.
  const ComponentVersion version = ComponentVersionRecord(kVersionRecord).parse();
  major = version.apiMajor;
  minor = version.apiMinor;
}

int PngFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool PngFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) { return canCreateFileExclusively(file); }

bool PngFormatCodec::hasWeakSignature() { return false; }

bool PngFormatCodec::referencesOtherFiles() { return false; }

bool PngFormatCodec::getReservedFlag() { return false; }

bool PngFormatCodec::supportsFeature(int feature) { return feature == 0 || feature == CodecFeatureDataStreams; }

bool PngFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  switch (kind) {
    case PropertyKindCompression:
    case PropertyKindDensity:
    case PropertyKindTransparency:
    case PropertyKindCorrelation:
    case PropertyKindColor:
      return true;
    // A custom property is known only by its name, so a null name is refused and any other is
    // compared with the name string of every custom id.
    case PropertyKindCustom: {
      if (!name) return false;
      Oxel::StringBuffer customName;
      for (int id = 0; id < PngIdCount; ++id)
        if (getPngCustomPropertyName(id, customName) && stringBuffersEqual(*name, customName)) return true;
      return false;
    }
    default:
      return false;
  }
}

int PngFormatCodec::getExtensionCount() { return 1; }

// The index is ignored, since getExtensionCount reports a single extension.
bool PngFormatCodec::getExtension(int, Oxel::StringBuffer& out) { return loadCodecString(kExtensionString, out); }

bool PngFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool PngFormatCodec::getDescription(Oxel::StringBuffer& out) { return loadCodecString(kDescriptionString, out); }

void PngFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  out = Oxel::AsciiStringBuffer(png_get_copyright(nullptr));
}

// The resolver goes unused: a PNG is judged from its own bytes alone. Only path specifiers are
// accepted, and the file opened here is closed again before returning.
IdentifyResult PngFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath) return IdentifyResultNotThisFormat;
  const std::u16string path = FormatStreamIo::pathOf(file);
  if (path.empty()) return IdentifyResultNotThisFormat;
  std::FILE* input = openPngInputFile(Platform::utf16ToUtf8(path));
  if (!input) return IdentifyResultNotThisFormat;
  unsigned char head[kHeadBytes] = {};
  const size_t got = std::fread(head, 1, sizeof head, input);
  IdentifyResult result = IdentifyResultNotThisFormat;
  // A file of 8 to 28 bytes can still pass the signature test, but its header bytes are not
  // consulted, because head is then only partly filled. The seek goes back to byte 8, as the read
  // above may have run up to 29 bytes into the file.
  if (got >= 8 && png_sig_cmp(head, 0, 8) == 0 && std::fseek(input, 8, SEEK_SET) == 0)
    result = identifyHeader(input, got == sizeof head && namesOtherMethods(head));
  std::fclose(input);
  return result;
}

// The data type is the size of a pixel in the rows and bits the depth that is used of it, so both
// have to fit the model: grey of 4 bits, for instance, passes only with 8-bit pixels. For palettes
// the bit count is not checked.
bool PngFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const int bits = model.getBitsPerPixel();
  const DataType type = model.getDataType();
  switch (model.getDataModelType()) {
    case DataModelTypeRgb:
      return type == DataType32Bit && (bits == 24 || bits == 32);
    case DataModelTypePalette:
      return type == DataType8Bit;
    case DataModelTypeGray:
      return type == DataType8Bit && (bits == 2 || bits == 4 || bits == 8);
    case DataModelTypeBitonal:
      return type == DataType1Bit && bits == 1;
    default:
      return false;
  }
}

Oxel::ReadImageFileInterface* PngFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                           RelatedFileResolver* resolver) {
  // Held by a unique_ptr until the read file takes the pointer; after release this method no
  // longer frees it.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new PngReadFile(this, file, correlations.release());
  return readFile;
}

Oxel::ReadImageFileInterface* PngFormatCodec::openReadFileNoResolver(const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* PngFormatCodec::createWriteFile() { return new PngWriteFile(this); }

Oxel::ReadImageFileInterface* PngFormatCodec::reopenReadFile(Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}

Oxel::ReadImageFileInterface* PngFormatCodec::openReadFile(Oxel::DataStreamInterface* stream) {
  // A null stream gives a null result here and in createWriteFile below, before any object is
  // made.
  if (!stream) return nullptr;
  return new PngReadFile(this, stream);
}

Oxel::WriteImageFileInterface* PngFormatCodec::createWriteFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  return new PngWriteFile(this, stream);
}

// The same range that getPngCustomPropertyName accepts.
bool PngFormatCodec::isCustomPropertyId(int id) { return id >= 0 && id < PngIdCount; }

bool PngFormatCodec::getCustomPropertyName(int id, Oxel::StringBuffer& out) {
  return getPngCustomPropertyName(id, out);
}
