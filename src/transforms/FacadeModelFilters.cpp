/*
 * Adapts the rows at the end of a chain, either by raising them to a target model or by rewriting
 * their pixels. PromoteDataModel chooses in its constructor how to connect its input and then
 * passes the rows on. The two converters connect their input, prepare a table or a key list and
 * call finish with the outcome; convertRow later fetches the input's row into the caller's buffer
 * and changes it in place, so no second row buffer is needed.
 */
#include "transforms/FacadeModelFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxel/ColorModels.h"
#include "oxel/Geometry.h"

namespace OxelFilters {

using namespace Oxel;

PromoteDataModel::PromoteDataModel(RowProviderInterface* input, const DataModel& target) {
  // addInputAs may change this pointer, even to null, so the code below works with added, not
  // input.
  RowProviderInterface* added = input;
  if (addInputAs(added, target)) {
    valid_ = true;
    Size size{};
    added->getSize(size);
    initWithModel(size, target);
    return;
  }
  // Refused as the target: the input (when a converter did not take it
  // down with it) is connected as it is.
  if (added && addInput(added)) {
    valid_ = true;
    Size size{};
    added->getSize(size);
    init(size);
    return;
  }
  delete added;
  initWithModel(Size{}, target);
}

PromoteDataModel::~PromoteDataModel() = default;

void PromoteDataModel::getNextRow(DataBuffer& out) {
  if (!valid_) return;
  RowProviderInterface* input = getInput(0);
  // The input writes straight into out, so the buffer has to hold the longer of both row lengths.
  const int needed = std::max(getRowBytes(), input->getRowBytes());
  if (out.getSize() < needed) out.resize(needed);
  input->getNextRow(out);
}

int PromoteDataModel::getRowsRemaining() const {
  return valid_ ? getInput(0)->getRowsRemaining() : 0;
}

bool PromoteDataModel::isValid() const { return valid_ && ImageFilter::isValid(); }

ConvertGrayToPaletted::ConvertGrayToPaletted(RowProviderInterface* input, std::uint8_t low,
                                             std::uint8_t high, const std::uint8_t* firstColor,
                                             const std::uint8_t* secondColor, int entries)
    : entries_(entries), low_(low), high_(high) {
  const RgbGrayModel gray;
  const DataModel* model = connect(input, &gray);
  const bool usable = model && model->getDataModelType() == DataModelTypeGray &&
                      model->getDataType() == DataType8Bit && entries >= 1 && entries <= 256 &&
                      high >= low && firstColor && secondColor;
  if (!usable) {
    entries_ = 1;
    finish(RgbPaletteModel(1), false, false);
    return;
  }
  RgbaColor palette[256];
  for (int i = 0; i < entries; ++i) {
    int channel[3];
    for (int c = 0; c < 3; ++c) {
      // The + 1 spreads a rising channel over equal steps: from 0 to 255 with 4 entries the step
      // is 64, giving 0, 64, 128 and 192. The last entry is then overwritten with the second
      // colour itself, so both ends are exact.
      const double step = (secondColor[c] - firstColor[c] + 1) / static_cast<double>(entries);
      channel[c] = firstColor[c] + static_cast<int>(i * step);
    }
    palette[i] = RgbaColor(channel[0], channel[1], channel[2], 255);
  }
  palette[entries - 1] = RgbaColor(secondColor[0], secondColor[1], secondColor[2], secondColor[3]);

  // With low 0, high 255 and 4 entries q is 1/64: level 63 gives entry 0, level 64 entry 1 and
  // level 255 entry 3. The + 1 keeps level high below entries and avoids a division by zero when
  // low equals high.
  const double q = entries / static_cast<double>(high - low + 1);
  for (int v = 0; v < 256; ++v) {
    if (v < low)
      table_[v] = 0;
    else if (v <= high)
      table_[v] = static_cast<std::uint8_t>(static_cast<int>((v - low) * q));
    else
      table_[v] = static_cast<std::uint8_t>(entries - 1);
  }
  finish(RgbPaletteModel(entries, palette), true, false);
}

ConvertGrayToPaletted::~ConvertGrayToPaletted() = default;

// Works on the table as it stands, so a second call starts from the result of the first, and a
// call between rows affects just the rows still to come.
void ConvertGrayToPaletted::setFillIndex(int fill, int replacement) {
  if (fill < 0 || fill >= entries_ || replacement < 0 || replacement >= entries_) return;
  fill_ = fill;
  replacement_ = replacement;
  for (int v = 0; v < low_; ++v) table_[v] = static_cast<std::uint8_t>(fill);
  for (int v = low_; v <= high_; ++v)
    if (table_[v] == fill) table_[v] = static_cast<std::uint8_t>(replacement);
}

void ConvertGrayToPaletted::convertRow(DataBuffer& out) {
  RowProviderInterface& input = source();
  input.getNextRow(out);
  std::uint8_t* row = out.getData();
  const auto mapSpan = [&](int from, int to) {
    for (int x = from; x < to; ++x) row[x] = table_[row[x]];
  };
  if (!input.hasRuns()) {
    mapSpan(0, width_);
    return;
  }
  // Inside the runs the levels are mapped; everything else is fill.
  const auto fill = static_cast<std::uint8_t>(fill_);
  // First pixel not yet written. Starting no run before it keeps overlapping runs from mapping a
  // pixel twice, which would take a palette index for a gray level. In a row of 10 with one run at
  // 3 of length 4, pixels 0 to 2 and 7 to 9 become fill.
  int done = 0;
  const int count = input.getRunCount();
  for (int r = 0; r < count; ++r) {
    int start = 0;
    int length = 0;
    if (!input.getNextRun(start, length)) break;
    const int from = std::clamp(start, done, width_);
    const int to = std::clamp(static_cast<int>(std::min<long long>(
                                  static_cast<long long>(start) + length, width_)),
                              from, width_);
    std::memset(row + done, fill, static_cast<std::size_t>(from - done));
    mapSpan(from, to);
    done = to;
  }
  std::memset(row + done, fill, static_cast<std::size_t>(width_ - done));
}

void ConvertGrayToPaletted::translatePixelValue(PixelValue& value) {
  const std::uint8_t index = table_[value.value[0]];
  std::memset(value.value, 0, sizeof value.value);
  value.value[0] = index;
  value.tag = PixelTypePalette;
}

RgbaTransparency::RgbaTransparency(RowProviderInterface* input, int keyCount,
                                   const std::uint32_t* keys) {
  if (keyCount > 0 && keys) {
    keys_ = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(keyCount));
    for (int i = 0; i < keyCount; ++i) keys_[i] = keys[i] & 0x00FFFFFFu;
    keyCount_ = keyCount;
  }
  const RgbModel rgb32;
  const DataModel* model = connect(input, &rgb32);
  finish(rgb32, model && model->getDataType() == DataType32Bit, false);
}

RgbaTransparency::~RgbaTransparency() = default;

void RgbaTransparency::convertRow(DataBuffer& out) {
  source().getNextRow(out);
  std::uint8_t* row = out.getData();
  for (int x = 0; x < width_; ++x) {
    std::uint8_t* pixel = row + 4 * x;
    // Byte 0 goes to the low end, as in the stored keys, whose top byte was cleared; the pixel's
    // old alpha takes no part. Without keys the searched range is empty, so the result is 255.
    const std::uint32_t rgb = pixel[0] | pixel[1] << 8 | static_cast<std::uint32_t>(pixel[2]) << 16;
    pixel[3] = std::find(keys_.get(), keys_.get() + keyCount_, rgb) != keys_.get() + keyCount_
                   ? 0
                   : 255;
  }
}

}  // namespace OxelFilters
