/*
 * Derives an image's placement from its .tab side file. Construction loads the names and locates
 * the companion; read() then parses the control points and converts them to a placement. write()
 * leaves the file system untouched.
 */
#include "codecs/native/FormatCodecTabCorrelation.h"

#include <vector>

#include "codecs/native/CorrelationPlacement.h"
#include "codecs/native/CorrelationStrings.h"
#include "codecs/native/TabControlPoints.h"
#include "oxel/CodecStrings.h"
#include "platform/BinaryFile.h"

namespace {

// Larger files are not parsed.
constexpr std::int64_t kMaxTabFileBytes = 0xFFFFF;

}  // namespace

FormatCodecTabCorrelation::FormatCodecTabCorrelation(Oxel::ImageFormatCodec* codec,
                                                     const Oxel::FileSpecifier& image,
                                                     RelatedFileResolver* resolver)
    : codec_(codec), resolver_(resolver) {
  loadCodecString(CorrelationStringTabName, name_);
  loadCodecString(CorrelationStringTabDescription, description_);
  extension_ = utf16Name(u".tab");
  locateCompanion(codec_, image, resolver_, u".tab");
}

FormatCodecTabCorrelation::FormatCodecTabCorrelation(const FormatCodecTabCorrelation& other) =
    default;

FormatCodecTabCorrelation::~FormatCodecTabCorrelation() = default;

FormatCodecTabCorrelation* FormatCodecTabCorrelation::clone() const {
  return new FormatCodecTabCorrelation(*this);
}

void FormatCodecTabCorrelation::read() {
  if (!isValid()) return;
  // Cleared first, so that every early return below leaves the correlation invalid; only a
  // complete read sets it again.
  valid_ = false;
  Platform::BinaryFile file;
  if (!file.openForReading(sideFilePath())) return;
  const std::int64_t size = file.size();
  if (size < 0 || size > kMaxTabFileBytes) return;
  // The extra zero byte ends the text, since parse gets a pointer without a length.
  std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
  if (file.readAt(0, text.data(), static_cast<std::size_t>(size)) !=
      static_cast<std::size_t>(size))
    return;
  file.close();
  TabControlPoints points;
  CorrelationPlacement placement;
  // The pixel sizes held before the read go into the conversion. The placement is taken over only
  // after both steps succeed, so a failed read keeps the old one.
  const CorrelationPlacement held = heldPlacement();
  if (!points.parse(text.data()) ||
      !points.toPlacement(rows_, held.pixelSizeX, held.pixelSizeY, placement))
    return;
  takePlacement(placement);
  valid_ = true;
}

void FormatCodecTabCorrelation::write() {}
