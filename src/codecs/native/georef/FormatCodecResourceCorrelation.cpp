/*
 * Reads and writes the placement and foreground colour of an image in a small binary side file of
 * one of two layouts. read decodes the file header and branches on its layout number, while write
 * picks the layout from the bit depth and builds the whole file in one buffer before creating it.
 * The valid flag ties the steps together: finding the file or calling a placement setter raises
 * it, read does nothing without it, and read raises it again only after full success. The image
 * size must be set before either call, since layout 1 uses the row and column counts both ways.
 */
#include "codecs/native/georef/FormatCodecResourceCorrelation.h"

#include <cmath>
#include <cstring>

#include "codecs/native/georef/CorrelationPlacement.h"
#include "codecs/native/georef/CorrelationStrings.h"
#include "codecs/native/georef/HeaderRecordScrambling.h"
#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/RecordDirectoryEntry.h"
#include "codecs/native/georef/RecordLayouts.h"
#include "codecs/native/georef/ResourceFileHeader.h"
#include "oxel/CodecStrings.h"
#include "oxel/Exceptions.h"
#include "oxel/Vector2d.h"
#include "platform/BinaryFile.h"
#include "platform/LittleEndian.h"

namespace {

constexpr std::uint16_t kHeaderRecordKind = 258;
constexpr int kHeaderRecordLayout = 2;
// The offsets have to agree with the encoded sizes: layout 1 puts its single directory entry at 40
// and the record right behind it at 56.
constexpr std::uint32_t kDirectoryOffset = 40;
constexpr std::uint32_t kRecordOffset = 56;
constexpr std::uint32_t kTagListOffset = 44;
constexpr std::uint16_t kTagCount = 8;
// Two bytes of count and eight entries of 12 bytes make 98, so the doubles start at 44 + 98 = 142
// and the file ends at 142 + 32 = 174.
constexpr std::size_t kTagListBytes = 2 + kTagCount * ResourceTagEntry::kBytes;
constexpr std::uint32_t kFirstDoubleOffset = kTagListOffset + kTagListBytes;  // 142
constexpr std::size_t kLayout1Bytes =
    ResourceFileHeader::kBytes + RecordDirectoryEntry::kBytes + RasterHeaderRecord::kBytes;
constexpr std::size_t kLayout2Bytes = kFirstDoubleOffset + 4 * 8;  // 174

// Tag 328 holds the colour's alpha byte: non-zero for an opaque colour
// (read back as alpha 255), zero for a transparent one.
constexpr std::uint16_t kTags[kTagCount] = {286, 287, 326, 327, 328, 329, 330, 331};

}  // namespace

FormatCodecResourceCorrelation::FormatCodecResourceCorrelation(Oxel::ImageFormatCodec* codec,
                                                               const Oxel::FileSpecifier& image,
                                                               RelatedFileResolver* resolver)
    : codec_(codec), resolver_(resolver) {
  initialise();
  // Only the value 4 makes the last argument of toPlacement true when a record is applied; any
  // other mode passes false.
  orientationMode_ = 4;
  locateCompanion(codec_, image, resolver_, u".res");
}

// No file is searched for here. The object turns valid once a placement setter is called.
FormatCodecResourceCorrelation::FormatCodecResourceCorrelation(const Oxel::FileSpecifier& image) {
  initialise();
  valid_ = false;
  nameForNewImage(image, u".res");
}

// The codec and resolver pointers are copied as they are. Neither the source nor the copy owns or
// deletes what they point to.
FormatCodecResourceCorrelation::FormatCodecResourceCorrelation(
    const FormatCodecResourceCorrelation& other) = default;

FormatCodecResourceCorrelation::~FormatCodecResourceCorrelation() = default;

FormatCodecResourceCorrelation* FormatCodecResourceCorrelation::clone() const {
  return new FormatCodecResourceCorrelation(*this);
}

void FormatCodecResourceCorrelation::initialise() {
  loadCodecString(CorrelationStringResourceName, name_);
  loadCodecString(CorrelationStringResourceDescription, description_);
  foreground_ = PixelValue(PixelTypeData1);
  foreground_.clear();
}

// Callers come through this override and the four below. read and write call the base class
// setters by qualified name instead, so a read that fails halfway does not mark the object valid.
void FormatCodecResourceCorrelation::setOrigin(const Point3d& origin) {
  FormatCodecCorrelation::setOrigin(origin);
  valid_ = true;
}

void FormatCodecResourceCorrelation::setScale(const Oxel::Vector2d& scale) {
  FormatCodecCorrelation::setScale(scale);
  valid_ = true;
}

void FormatCodecResourceCorrelation::setRotation(double rotation) {
  FormatCodecCorrelation::setRotation(rotation);
  valid_ = true;
}

void FormatCodecResourceCorrelation::setPixelSize(const Oxel::Vector2d& pixelSize) {
  FormatCodecCorrelation::setPixelSize(pixelSize);
  valid_ = true;
}

void FormatCodecResourceCorrelation::setUnits(int units) {
  FormatCodecCorrelation::setUnits(units);
  valid_ = true;
}

// The colour is copied out even when the answer is false, so the answer tells about the
// correlation and not about out.
bool FormatCodecResourceCorrelation::getForegroundColor(PixelValue& out) const {
  out = foreground_;
  return isValid();
}

// The bit depth must be set first, because at its starting value of 0 no colour is accepted.
// Images of 2 to 7 bits accept none either: at 4 bits both tests fail and the old colour stays.
bool FormatCodecResourceCorrelation::setForegroundColor(PixelValue color) {
  const bool indexForBitonal =
      bitsPerPixel_ == 1 && (color.tag == PixelTypeBitonal || color.tag == PixelTypePalette);
  const bool rgbForDeep = bitsPerPixel_ >= 8 && color.tag == PixelTypeRgb;
  if (!indexForBitonal && !rgbForDeep) return false;
  foreground_ = color;
  return true;
}

void FormatCodecResourceCorrelation::applyHeaderRecord(const RasterHeaderRecord& record) {
  foreground_ = PixelValue(PixelTypePalette);
  foreground_.clear();
  // Only the low byte of the index is kept, so 259 would become 3. write stores this same byte
  // back into the record.
  foreground_.value[0] = static_cast<std::uint8_t>(record.georeference.foregroundIndex & 0xFF);
  takePlacement(record.georeference.toPlacement(rows_, columns_, orientationMode_ == 4));
  // The record's origin lies at height 0.
  Point3d origin;
  // takePlacement leaves z as it was, so z is cleared separately. Reading the origin back first
  // keeps the x and y just taken.
  getOrigin(origin);
  origin.z = 0.0;
  FormatCodecCorrelation::setOrigin(origin);
}

void FormatCodecResourceCorrelation::read() {
  if (!isValid()) return;
  // Cleared before the first step that can fail, so each early return leaves the object invalid
  // and a repeated read does nothing.
  valid_ = false;
  Platform::BinaryFile file;
  if (!file.openForReading(sideFilePath())) return;
  std::uint8_t bytes[ResourceFileHeader::kBytes];
  ResourceFileHeader header;
  if (file.readAt(0, bytes, sizeof bytes) != sizeof bytes ||
      !ResourceFileHeader::decode(bytes, header))
    return;
  bool read = false;
  // A layout number other than 1 or 2 runs neither reader and counts as a failed read.
  if (header.layout == 1)
    read = readDirectoryLayout(file, header);
  else if (header.layout == 2)
    read = readTaggedLayout(file, header);
  valid_ = read;
}

bool FormatCodecResourceCorrelation::readDirectoryLayout(Platform::BinaryFile& file,
                                                         const ResourceFileHeader& header) {
  bool applied = false;
  // Entries of other kinds are skipped. If several header records are present, each is applied in
  // turn and the last one stays; with none, the answer is false.
  for (int i = 0; i < header.entryCount; ++i) {
    std::uint8_t entryBytes[RecordDirectoryEntry::kBytes];
    // Both terms are widened to 64 bits before the arithmetic, so a large offset or entry number
    // cannot wrap around.
    const std::int64_t at = static_cast<std::int64_t>(header.offset) +
                            static_cast<std::int64_t>(RecordDirectoryEntry::kBytes) * i;
    if (file.readAt(at, entryBytes, sizeof entryBytes) != sizeof entryBytes) return false;
    const RecordDirectoryEntry entry = RecordDirectoryEntry::decode(entryBytes);
    if (entry.recordKind != kHeaderRecordKind) continue;
    std::uint8_t record[RasterHeaderRecord::kBytes];
    if (file.readAt(entry.offset, record, sizeof record) != sizeof record) return false;
    // The order matters: scrambling is the outermost step when a record is written, so it is
    // undone first. Then the fields are swapped if the entry's mark is anything but the
    // little-endian one, and only then can the bytes be decoded.
    unscrambleHeaderRecord(record);
    if (entry.byteOrder != RecordDirectoryEntry::kLittleEndianMark)
      swapRecordByLayout(record, sizeof record, kHeaderRecordLayout);
    const RasterHeaderRecord decoded = RasterHeaderRecord::decode(record);
    // A record whose numbers, or the placement they give, are not finite is damaged.
    if (!decoded.georeference.isFinite() ||
        !decoded.georeference.toPlacement(rows_, columns_, orientationMode_ == 4).isFinite())
      return false;
    applyHeaderRecord(decoded);
    applied = true;
  }
  return applied;
}

bool FormatCodecResourceCorrelation::readTaggedLayout(Platform::BinaryFile& file,
                                                      const ResourceFileHeader& header) {
  // This layout stores no rotation, so one held from earlier must not survive beside the new
  // origin and scale.
  FormatCodecCorrelation::setRotation(0.0);
  std::uint8_t list[kTagListBytes];
  if (file.readAt(header.offset, list, sizeof list) != sizeof list) return false;
  // The count must be exactly eight because the entries are used by position, in the order of
  // kTags: four offsets of doubles, the alpha value, then three colour bytes.
  if (LittleEndian::loadU16(list) != kTagCount) return false;
  ResourceTagEntry entries[kTagCount];
  for (std::size_t i = 0; i < kTagCount; ++i)
    entries[i] = ResourceTagEntry::decode(list + 2 + i * ResourceTagEntry::kBytes);
  double values[4];
  for (int i = 0; i < 4; ++i) {
    std::uint8_t bytes[8];
    // The entry's value is a position in the file, not the number itself. In files written here
    // the four positions are 142, 150, 158 and 166.
    if (file.readAt(entries[i].value, bytes, sizeof bytes) != sizeof bytes) return false;
    values[i] = LittleEndian::loadF64(bytes);
    if (!std::isfinite(values[i])) return false;
  }
  Point3d origin;
  // The current origin is fetched first so that its z stays; the file gives only x and y.
  getOrigin(origin);
  origin.x = values[0];
  origin.y = values[1];
  FormatCodecCorrelation::setOrigin(origin);
  FormatCodecCorrelation::setScale(Oxel::Vector2d(values[2], values[3]));
  // Any non-zero alpha entry becomes 255, so a stored 1 reads back as fully opaque.
  const RgbaColor color(static_cast<int>(entries[5].value & 0xFF),
                        static_cast<int>(entries[6].value & 0xFF),
                        static_cast<int>(entries[7].value & 0xFF), entries[4].value != 0 ? 255 : 0);
  foreground_ = PixelValue(PixelTypeRgb);
  foreground_.clear();
  foreground_.setWord32(color.value);
  return true;
}

void FormatCodecResourceCorrelation::write() {
  // Nothing can be written without a layout; an existing file stays as it is.
  if (bitsPerPixel_ <= 0) Oxel::raise<Oxel::FileIOException>("Write file error", 5);

  // Sized for the longer layout and zeroed, so bytes that no encoder fills are written as zeros.
  std::uint8_t bytes[kLayout1Bytes > kLayout2Bytes ? kLayout1Bytes : kLayout2Bytes] = {};
  std::size_t length = 0;
  const CorrelationPlacement held = heldPlacement();
  // Only a depth of exactly 1 takes the record layout; every greater depth takes the tagged one.
  if (bitsPerPixel_ == 1) {
    ResourceFileHeader header;
    header.layout = 1;
    header.entryCount = 1;
    header.offset = kDirectoryOffset;
    header.entrySize = RecordDirectoryEntry::kBytes;
    header.encode(bytes);
    RecordDirectoryEntry entry;
    entry.recordKind = kHeaderRecordKind;
    entry.recordCount = 1;
    entry.offset = kRecordOffset;
    entry.byteSize = RasterHeaderRecord::kBytes;
    entry.encode(bytes + kDirectoryOffset);

    Oxel::Vector2d pixelSize;
    getPixelSize(pixelSize);
    // The resolution below is the reciprocal of the pixel size: 0.5 gives 2, and 0 would give
    // infinity, which the reader rejects. The replacement of 1 is also stored in the object, so
    // write can change the pixel size it holds.
    if (pixelSize.x == 0.0) {
      pixelSize.x = 1.0;
      FormatCodecCorrelation::setPixelSize(pixelSize);
    }
    RasterHeaderRecord record;
    record.rows = static_cast<std::uint16_t>(rows_);
    record.columns = static_cast<std::uint16_t>(columns_);
    record.georeference.originX = held.originX;
    record.georeference.originY = held.originY;
    record.georeference.scale = held.scaleX;
    record.georeference.resolution = 1.0 / pixelSize.x;
    record.georeference.rotationDegrees = 0.0;
    record.georeference.foregroundIndex = foreground_.value[0];
    std::uint8_t* recordBytes = bytes + kRecordOffset;
    record.encode(recordBytes);
    // Scrambled in place after encoding, to match the reader, which unscrambles before it decodes.
    scrambleHeaderRecord(recordBytes);
    length = kLayout1Bytes;
  } else {
    ResourceFileHeader header;
    header.layout = 2;
    header.entryCount = 0;
    header.offset = kTagListOffset;
    header.entrySize = 0;
    header.encode(bytes);  // the four bytes at 40 stay zero
    std::uint8_t* list = bytes + kTagListOffset;
    LittleEndian::storeU16(list, kTagCount);
    // Listed in the order of kTags: the offsets 142, 150, 158 and 166 of the doubles, then the
    // alpha byte, then the first three colour bytes. The reader relies on these positions.
    const std::uint32_t values[kTagCount] = {
        kFirstDoubleOffset,      kFirstDoubleOffset + 8, kFirstDoubleOffset + 16,
        kFirstDoubleOffset + 24, foreground_.value[3],   foreground_.value[0],
        foreground_.value[1],    foreground_.value[2]};
    for (std::size_t i = 0; i < kTagCount; ++i) {
      ResourceTagEntry entry;
      entry.tag = kTags[i];
      // The first four entries point at doubles, the alpha entry is a long, and the last three are
      // bytes.
      entry.type = i < 4   ? ResourceTagEntry::kTypeDouble
                   : i == 4 ? ResourceTagEntry::kTypeLong
                            : ResourceTagEntry::kTypeByte;
      entry.count = 1;
      entry.value = values[i];
      entry.encode(list + 2 + i * ResourceTagEntry::kBytes);
    }
    const double doubles[4] = {held.originX, held.originY, held.scaleX, held.scaleY};
    // The order of origin x, origin y, scale x and scale y is the one in which the reader assigns
    // its four values.
    for (int i = 0; i < 4; ++i) LittleEndian::storeF64(bytes + kFirstDoubleOffset + 8 * i, doubles[i]);
    length = kLayout2Bytes;
  }

  Platform::BinaryFile file;
  if (!file.openForWriting(sideFilePath()))
    Oxel::raise<Oxel::FileIOException>("File Create Error", 5);
  const bool written = file.write(bytes, length);
  // Closed before the removal below, since some systems refuse to delete a file that is still
  // open.
  file.close();
  if (!written) {
    // A partly written file must not stay, or a later search could find it beside the image and
    // take it for a usable one.
    Platform::BinaryFile::remove(sideFilePath());
    Oxel::raise<Oxel::FileIOException>("Write file error", 5);
  }
}
