/*
 * Decides which directories of a TIFF file can be read as frames, answers questions about what the
 * codec supports, and creates the objects that read and write files. The central test is
 * countDirectoryFrames, which looks at one directory's tags and returns how many frames it gives;
 * identify adds those counts up over the whole file. The LZW choice fixed at construction feeds
 * into that test, so the same file can be identified differently by two codecs. The GeoTIFF table
 * folder is shared by the whole process and is reached only through a pair of functions that take
 * its lock.
 */
#include "codecs/tiff/TiffFormatCodec.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "codecs/common/CodecVersion.h"
#include "codecs/common/FileCreationProbe.h"
#include "codecs/common/NameText.h"
#include "codecs/common/ReopenReadFile.h"
#include "codecs/tiff/TiffFormatCodecApiVersion.h"
#include "codecs/tiff/TiffProperties.h"
#include "codecs/tiff/TiffReadFile.h"
#include "codecs/tiff/TiffStreams.h"
#include "codecs/tiff/TiffTags.h"
#include "codecs/tiff/TiffWriteFile.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"

namespace {

constexpr int kNameString = 14100;
constexpr int kDescriptionString = 14101;
constexpr int kCreditString = 14102;
constexpr int kExtensionString = 14103;
constexpr int kSecondExtensionString = 14104;

// There is no terminating zero here, so comparisons must run by the array's size and not as on a C
// string.
constexpr std::uint8_t kBandListSignature[16] = {0x7B, 0x0A, 0x20, 0x20, 0x62, 0x61, 0x6E, 0x64,
                                                 0x4C, 0x69, 0x73, 0x74, 0x20, 0x3D, 0x20, 0x0A};
// Strips above this size, 536870912 bytes, are accepted only for the few layouts listed at the end
// of countDirectoryFrames.
constexpr std::int64_t kLargeStripBytes = 0x20000000;

// The text may be shorter than the signature: no signature byte is zero, so the terminator of a
// short text is a mismatch and ends the loop there.
bool startsWithBandList(const char* text) {
  for (std::size_t i = 0; i < sizeof kBandListSignature; ++i)
    if (static_cast<std::uint8_t>(text[i]) != kBandListSignature[i]) return false;
  return true;
}

struct WriteModel {
  DataModelType model;
  DataType dataType;
  SampleFormat sampleFormat;
};

// canWrite needs all three fields of one row to match. A plain 32-bit model is therefore writable
// as float or signed, but not as unsigned.
constexpr WriteModel kWriteModels[] = {
    {DataModelTypeBitonal, DataType1Bit, SampleFormatUnsigned},
    {DataModelTypeGray, DataType8Bit, SampleFormatUnsigned},
    {DataModelTypePalette, DataType8Bit, SampleFormatUnsigned},
    {DataModelTypeRgb, DataType32Bit, SampleFormatUnsigned},
    {DataModelTypePlain, DataType16Bit, SampleFormatUnsigned},
    {DataModelTypePlain, DataType32Bit, SampleFormatFloat},
    {DataModelTypePlain, DataType16Bit, SampleFormatSigned},
    {DataModelTypePlain, DataType32Bit, SampleFormatSigned},
};

}  // namespace

// Rounds up to the next size: 12 bits give the 16-bit type and 24 give the 32-bit one. Zero and
// negative counts end up as 1 bit, and everything above 32 as 64.
DataType dataTypeOfBits(int bits) {
  if (bits <= 1) return DataType1Bit;
  if (bits <= 8) return DataType8Bit;
  if (bits <= 16) return DataType16Bit;
  if (bits <= 32) return DataType32Bit;
  return DataType64Bit;
}

// A null handle or negative index gives false. In identify's walks the requested directory is
// already the current one, so the early return saves loading it a second time.
bool selectTiffDirectory(TIFF* handle, int directory) {
  if (!handle || directory < 0) return false;
  if (TIFFCurrentDirectory(handle) == static_cast<tdir_t>(directory)) return true;
  return TIFFSetDirectory(handle, static_cast<tdir_t>(directory)) == 1;
}

// The directory is selected first because the tag reads below work on whichever one is current.
// The tests then run from cheap exclusions to sample layout to strip size, and the first failure
// returns 0. bandFile is cleared on entry, so a caller looping over directories must collect it
// itself.
int countDirectoryFrames(TIFF* tif, int directory, bool allowReduced, bool allowLzw,
                         bool& bandFile) {
  bandFile = false;
  if (!selectTiffDirectory(tif, directory)) return 0;

  std::uint16_t compression = 1;
  TiffTags::compression(tif, compression);
  if (compression == COMPRESSION_OJPEG) return 0;
  if (compression == COMPRESSION_LZW && !allowLzw) return 0;

  const bool tiled = TIFFIsTiled(tif) != 0;
  std::uint16_t bits = 0, samples = 0, photometric = 0, sampleFormat = 1, planar = 1;
  TiffTags::bitsPerSample(tif, bits);
  TiffTags::samplesPerPixel(tif, samples);
  TiffTags::photometric(tif, photometric);
  TiffTags::sampleFormat(tif, sampleFormat);
  // Untyped samples are handled as unsigned integers, so they can pass the SAMPLEFORMAT_UINT tests
  // below.
  if (sampleFormat == SAMPLEFORMAT_VOID) sampleFormat = SAMPLEFORMAT_UINT;
  TiffTags::planarConfig(tif, planar);

  // Only separately stored planes can mark a band-list file. Three 8-bit samples are exempt even
  // with that description and go on through the ordinary tests.
  if (planar == PLANARCONFIG_SEPARATE && samples > 1) {
    const char* description = nullptr;
    if (TiffTags::text(tif, TIFFTAG_IMAGEDESCRIPTION, description) &&
        startsWithBandList(description) && !(samples == 3 && bits == 8)) {
      bandFile = true;
      return 0;
    }
  }
  // The foreign-writer Software test is left out: its text is not known.

  std::uint16_t extraCount = 0;
  const std::uint16_t* extraTypes = nullptr;
  TiffTags::extraSamples(tif, extraCount, extraTypes);
  std::int32_t stripBytes = 0;
  if (!tiled) {
    std::uint32_t rows = 0;
    if (!TiffTags::rowsPerStrip(tif, rows)) TiffTags::imageLength(tif, rows);
    // Grey rows are sized by one sample, since each sample becomes its own frame. Other rows count
    // the colour samples without the extra ones: 8 bits with 4 samples, one of them extra, gives
    // 24, which dataTypeOfBits widens to 32.
    int pixelBits = bits;
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)
      pixelBits = bits * (samples - extraCount);
    std::uint32_t width = 0;
    TiffTags::imageWidth(tif, width);
    // A width beyond the int range would turn negative in the cast, so it is given a row size of 0
    // instead.
    const int rowBytes = width > 0x7FFFFFFF ? 0
                                            : rowBytesForDataType(static_cast<int>(width),
                                                                  dataTypeOfBits(pixelBits));
    // The product is taken modulo 2^32 and read as a signed number, so a
    // missing RowsPerStrip (all bits set) gives a negative size.
    stripBytes = static_cast<std::int32_t>(static_cast<std::uint32_t>(rowBytes) * rows);
  }

  // Reduced-resolution images are normally skipped; identify lets them count only in its second
  // pass.
  if (!allowReduced) {
    std::uint32_t subfile = 0;
    TiffTags::newSubfileType(tif, subfile);
    if (subfile & FILETYPE_REDUCEDIMAGE) return 0;
    if (subfile == 0xFFFFFFFFu) {
      std::uint16_t old = 0;
      if (TiffTags::u16(tif, TIFFTAG_OSUBFILETYPE, old, false) && old == OFILETYPE_REDUCEDIMAGE)
        return 0;
    }
  }

  // Depths of 2 to 7 bits are taken only for a single sample with no extras.
  if (bits >= 2 && bits <= 7 && (samples > 1 || extraCount > 0)) return 0;
  // These are the TIFF codes for the two grey polarities, RGB, palette, separated inks and YCbCr.
  // Code 4, the transparency mask, is refused along with everything above 6.
  switch (photometric) {
    case 0: case 1: case 2: case 3: case 5: case 6: break;
    default: return 0;
  }
  bool accepted = false;
  // Single samples may be unsigned up to 16 bits, signed with 16 or 32, or 32-bit float. Three or
  // four samples in colour must be 8-bit unsigned. What is left must be grey: 16-bit RGB reaches
  // the last branch and fails there on its photometric value.
  if (samples == 1) {
    accepted = (bits <= 16 && sampleFormat == SAMPLEFORMAT_UINT) ||
               (bits == 16 && sampleFormat == SAMPLEFORMAT_INT) ||
               (bits == 32 && (sampleFormat == SAMPLEFORMAT_IEEEFP ||
                               sampleFormat == SAMPLEFORMAT_INT));
  } else if ((samples == 3 || samples == 4) && photometric >= 2 && bits == 8 &&
             sampleFormat == SAMPLEFORMAT_UINT) {
    accepted = true;
  } else {
    accepted = samples >= 2 && (bits == 8 || bits == 16) && sampleFormat == SAMPLEFORMAT_UINT &&
               photometric <= 1;
  }
  if (!accepted) return 0;
  // Tiles are held to a narrower set than strips: 16-bit grey passes the tests above, but is
  // refused here when tiled.
  if (tiled && (bits == 16 || sampleFormat == SAMPLEFORMAT_IEEEFP || (bits >= 2 && bits <= 7)))
    return 0;

  // The sample count includes extra samples, so 8-bit grey with one extra sample gives 2 frames.
  int frames = 1;
  if (photometric <= 1 && samples > 1 && (bits == 8 || bits == 16)) frames = samples;

  // A negative strip size never gets in here: 100-byte rows with RowsPerStrip at all ones come out
  // as -100. Beyond the limit, only RGB that is uncompressed or PackBits, and 1-bit data that is
  // uncompressed or CCITT-coded, still count.
  if (!tiled && stripBytes > kLargeStripBytes) {
    if (photometric == PHOTOMETRIC_RGB &&
        (compression == COMPRESSION_NONE || compression == COMPRESSION_PACKBITS))
      return 1;
    if (bits == 1 && compression >= COMPRESSION_NONE && compression <= COMPRESSION_CCITTFAX4)
      return 1;
    return 0;
  }
  return frames;
}

namespace {
// One folder for the whole process, set and read by codecs on any thread.
struct CsvFolder {
  std::mutex lock;
  Oxel::StringBuffer folder;
};
// A function-local static is built once on first use, even when several threads arrive together,
// so the lock exists before anyone takes it.
CsvFolder& csvFolder() {
  static CsvFolder setting;
  return setting;
}
}  // namespace

// The result is copied before the guard is destroyed; returning a reference would let callers read
// the folder outside the lock.
Oxel::StringBuffer geoTiffCsvFolderSetting() {
  CsvFolder& setting = csvFolder();
  std::lock_guard<std::mutex> hold(setting.lock);
  return setting.folder;
}

void setGeoTiffCsvFolderSetting(const Oxel::StringBuffer& folder) {
  CsvFolder& setting = csvFolder();
  std::lock_guard<std::mutex> hold(setting.lock);
  setting.folder = folder;
}

// Any positive mode allows LZW, but only exactly 2 turns GeoTIFF on. Mode 3 therefore behaves as
// mode 1, and getGeoTiffMode reports it as 1.
TiffFormatCodec::TiffFormatCodec(int mode) : lzwAllowed_(mode > 0), geoTiffMode_(mode == 2) {
  silenceTiffHandlers();
  ensureGeoTiffTagsRegistered();
}

TiffFormatCodec::~TiffFormatCodec() = default;

int TiffFormatCodec::getVersion(int& major, int& minor, int& build) {
  return codecVersionFromRecord(kVersionRecord, major, minor, build);
}

void TiffFormatCodec::getApiVersion(int& major, int& minor) {
  const TiffFormatCodecApiVersion& version = TiffFormatCodecApiVersion::instance();
  major = version.getApiMajor();
  minor = version.getApiMinor();
}

int TiffFormatCodec::getCapabilities() { return CodecCapabilitiesRead | CodecCapabilitiesWrite; }

bool TiffFormatCodec::canCreateFile(const Oxel::FileSpecifier& file) {
  return canCreateFileExclusively(file);
}

bool TiffFormatCodec::hasWeakSignature() { return false; }

bool TiffFormatCodec::referencesOtherFiles() { return false; }

bool TiffFormatCodec::getReservedFlag() { return false; }

bool TiffFormatCodec::supportsFeature(int feature) { return feature >= 0 && feature <= 6; }

// Built-in kinds are accepted by range, which relies on the order of the enumerators. A custom
// kind needs a name that matches one of the ids 2 to 15 except 13; ids 0, 1, 13 and 16 can be
// named by getCustomPropertyName but are not matched here.
bool TiffFormatCodec::supportsProperty(int kind, const Oxel::StringBuffer* name) {
  if (kind >= PropertyKindCompression && kind <= PropertyKindTransparency) return true;
  if (kind != PropertyKindCustom || !name) return false;
  for (int id = 2; id <= 15; ++id) {
    if (id == 13) continue;
    if (isTiffCustomPropertyName(id, *name)) return true;
  }
  return false;
}

int TiffFormatCodec::getExtensionCount() { return 2; }

// Index 1 selects the second extension; every other index, even one out of range, gives the first.
bool TiffFormatCodec::getExtension(int index, Oxel::StringBuffer& out) {
  return loadCodecString(index == 1 ? kSecondExtensionString : kExtensionString, out);
}

bool TiffFormatCodec::getName(Oxel::StringBuffer& out) { return loadCodecString(kNameString, out); }

bool TiffFormatCodec::getDescription(Oxel::StringBuffer& out) {
  return loadCodecString(kDescriptionString, out);
}

void TiffFormatCodec::getCreditText(Oxel::StringBuffer& out) {
  loadCodecString(kCreditString, out);
}

IdentifyResult TiffFormatCodec::identify(const Oxel::FileSpecifier& file, RelatedFileResolver*) {
  if (file.getKind() != FileSpecifierPath || file.getName().getLength() <= 1)
    return IdentifyResultNotThisFormat;
  const std::u16string path = nameText(file.getName());
  if (path.empty()) return IdentifyResultNotThisFormat;
  // The handle is closed at a single place after both passes, so the loops leave with break; a
  // return added in between would leak it.
  TIFF* tif = XTIFFOpen(path.c_str(), "r");
  if (!tif) return IdentifyResultNotThisFormat;

  int total = 0;
  bool sawBandFile = false;
  // One forward walk per pass; each directory is current when it is counted.
  for (int d = 0;; ++d) {
    bool bandFile = false;
    const int frames = countDirectoryFrames(tif, d, false, lzwAllowed_, bandFile);
    total += frames;
    if (frames == 0 && bandFile) {
      sawBandFile = true;
      break;
    }
    // Failure here means either the last directory or one that cannot be read. Both end the walk
    // and keep the frames counted so far.
    if (TIFFReadDirectory(tif) != 1) break;
  }
  // The second pass runs only when the first found nothing, so a file made up solely of reduced
  // images is still recognised. The first walk left the handle at its last directory, hence the
  // return to directory 0.
  if (total == 0 && !sawBandFile && TIFFSetDirectory(tif, 0) == 1) {
    for (int d = 0;; ++d) {
      bool bandFile = false;
      total += countDirectoryFrames(tif, d, true, lzwAllowed_, bandFile);
      sawBandFile = sawBandFile || bandFile;
      if (TIFFReadDirectory(tif) != 1) break;
    }
  }
  TIFFClose(tif);
  // A band-list directory overrules frames counted before it. Otherwise a file that opened but
  // gave no frame is an unsupported variant, such as an LZW-only file when LZW is not allowed.
  if (sawBandFile) return IdentifyResultNotThisFormat;
  return total >= 1 ? IdentifyResultThisFormat : IdentifyResultUnsupportedVariant;
}

bool TiffFormatCodec::canWrite(const Oxel::DataModel& model, int width, int height) {
  if (width < 1 || width > 0x7FFFFFFE || height < 1 || height > 0x7FFFFFFE) return false;
  for (const WriteModel& m : kWriteModels)
    if (model.getDataModelType() == m.model && model.getDataType() == m.dataType &&
        model.getSampleFormat() == m.sampleFormat)
      return true;
  return false;
}

Oxel::ReadImageFileInterface* TiffFormatCodec::openReadFile(const Oxel::FileSpecifier& file,
                                                            RelatedFileResolver* resolver) {
  // The guard frees the correlations if the TiffReadFile constructor throws. It lets go only after
  // construction has succeeded, when the read file holds the pointer.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      Oxel::makeReadCorrelations(this, file, resolver));
  auto* readFile = new TiffReadFile(this, file, correlations.get());
  correlations.release();
  return readFile;
}

Oxel::ReadImageFileInterface* TiffFormatCodec::openReadFileNoResolver(
    const Oxel::FileSpecifier& file) {
  return openReadFile(file, nullptr);
}

Oxel::WriteImageFileInterface* TiffFormatCodec::createWriteFile() { return new TiffWriteFile(this); }

Oxel::ReadImageFileInterface* TiffFormatCodec::reopenReadFile(
    Oxel::ReadImageFileInterface& other) {
  return reopenReadFileByName(*this, other);
}

// A null stream gives a null result, so callers must check it before use.
Oxel::ReadImageFileInterface* TiffFormatCodec::openReadFile(Oxel::DataStreamInterface* stream) {
  if (!stream) return nullptr;
  return new TiffReadFile(this, stream);
}

Oxel::WriteImageFileInterface* TiffFormatCodec::createWriteFile(Oxel::DataStreamInterface*) {
  return nullptr;
}

// For an id out of range, out is left untouched.
bool TiffFormatCodec::getCustomPropertyName(int id, Oxel::StringBuffer& out) {
  if (id < 0 || id > 16) return false;
  getTiffCustomPropertyName(id, out);
  return true;
}

int TiffFormatCodec::getGeoTiffMode() const { return geoTiffMode_ ? 2 : lzwAllowed_ ? 1 : 0; }

void TiffFormatCodec::getPrivateTagName(int tag, Oxel::StringBuffer& out) {
  formatPrivateTagName(tag, out);
}

void TiffFormatCodec::getGeoTiffCsvFolder(Oxel::StringBuffer& out) {
  out = geoTiffCsvFolderSetting();
}
