/*
 * Takes an image's placement from the control points in a text side file. The constructor looks
 * for the file and read parses it, turns the points into a placement and stores that. The
 * conversion uses the row count and the pixel size held at that moment, so both must be set before
 * read.
 */
#include "codecs/native/georef/FormatCodecTabCorrelation.h"

#include <vector>

#include "codecs/native/georef/CorrelationPlacement.h"
#include "codecs/native/georef/CorrelationStrings.h"
#include "codecs/native/georef/TabControlPoints.h"
#include "oxel/CodecStrings.h"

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
  valid_ = false;
  std::vector<char> text;
  // The lower limit of 0 lets an empty file through to the parser.
  if (!readSideFileText(0, kMaxTabFileBytes, text)) return;
  TabControlPoints points;
  CorrelationPlacement placement;
  // Points and placement stay local until both steps succeed, so a failed read keeps the held
  // placement but leaves the object invalid.
  const CorrelationPlacement held = heldPlacement();
  if (!points.parse(text.data()) ||
      !points.toPlacement(rows_, held.pixelSizeX, held.pixelSizeY, placement))
    return;
  takePlacement(placement);
  valid_ = true;
}

void FormatCodecTabCorrelation::write() {}
